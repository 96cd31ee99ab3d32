// The sample loops built a second time for AVX give the baseline build's samples to the bit.
#include "InsertStageHarness.h"
#include "engine/AvxDispatch.h"
#include "engine/CompressorStage.h"
#include "engine/DelayStage.h"
#include "engine/FilterStage.h"
#include "engine/LaneEq.h"
#include "engine/ReverbStage.h"
#include "engine/SaturatorStage.h"
#include "engine/StereoStage.h"
#include "engine/TransientShaper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
constexpr double rate = 48000.0;

/** Noise in bursts loud enough to clip, so attacks, sustains, limiters and tails all take part. */
StereoSignal bursts()
{
    // Each render calls this again, so the comparison needs stereoNoise to return the same samples
    // every time.
    auto s = stereoNoise (24000, 1.6f);
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Index 7000 is 1000 into its period and stays loud; index 8000 is 2000 in and drops to a
        // twentieth.
        const float envelope = (i % 6000) < 1500 ? 1.0f : 0.05f;
        s.left[i] *= envelope;
        s.right[i] *= envelope;
    }
    return s;
}

/** Runs a stage's process over the signal in uneven blocks, which leave part-filled chunks. */
template <typename Process>
StereoSignal inBlocks (StereoSignal s, Process&& process)
{
    size_t start = 0;
    for (int block = 0; start < s.size(); ++block)
    {
        // A signal of 1000 samples runs as 512, 300 and the remaining 188. 300 is not a multiple
        // of the eight floats in an AVX register.
        const int n = (int) std::min ((size_t) (block % 2 == 0 ? 512 : 300), s.size() - start);
        process (s.left.data() + start, s.right.data() + start, n);
        start += (size_t) n;
    }
    return s;
}

StereoSignal shaped (bool mono)
{
    TransientShaperSettings settings;
    settings.on = settings.clip = true;
    settings.out = 6.0f;
    for (int k = 0; k < 4; ++k)
    {
        // The signs alternate, and a and s always oppose each other, so boosts and cuts both run
        // in one pass.
        settings.a[k] = k % 2 == 0 ? 0.8f : -0.6f;
        settings.s[k] = k % 2 == 0 ? -0.7f : 0.5f;
    }
    TransientShaper shaper;
    shaper.configure (settings, 1, rate);
    // In mono the stage gets no right channel. The right signal then stays as bursts() made it and
    // matches in both renders, so only the left one tests anything.
    return inBlocks (bursts(), [&] (float* l, float* r, int n) { shaper.process (l, mono ? nullptr : r, n); });
}

StereoSignal equalised()
{
    auto sets = defaultEqBandSets();
    for (auto& set : sets)
        for (auto& band : set)
        {
            // Every band in every set is switched on with a gain other than zero, so none is left
            // idle or flat.
            band.on = true;
            band.gainDb = 4.0f;
        }
    LaneEq eq;
    eq.prepare();
    eq.configure (sets, true, -2.0f, 1, rate);
    return inBlocks (bursts(), [&] (float* l, float* r, int n) { eq.process (l, r, n); });
}

/** Echoes 0.1 s apart, which the lines hold well before the signal ends, so both ways to read them run. */
StereoSignal delayed (bool pingPong)
{
    DelayStage delay;
    delay.prepare (rate);
    // With sync off the time is 100 ms, which is 4800 samples at this rate and longer than the
    // largest block of 512.
    const auto slot = slotWith (fxDelay, { { delaySync, 0.0f }, { delayTime, 100.0f }, { delayFeedback, 70.0f },
                                          { delayPingPong, pingPong ? 1.0f : 0.0f } });
    return inBlocks (bursts(), [&] (float* l, float* r, int n) { delay.process (l, r, n, slot, 124.0); });
}

template <typename Stage>
StereoSignal throughInsert (const FxSlot& slot)
{
    // A new stage for each call, so no filter memory or tail from one render reaches the next.
    // Fits stages whose process takes only the slot besides the audio; DelayStage needs one more
    // argument and has its own helper.
    Stage stage;
    stage.prepare (rate);
    return inBlocks (bursts(), [&] (float* l, float* r, int n) { stage.process (l, r, n, slot); });
}

/** Allows or forbids the AVX builds for its lifetime, then allows them again. */
struct AvxBuilds
{
    // The flag is shared, and the destructor sets it to true instead of the earlier value, so
    // these scopes must not be nested.
    explicit AvxBuilds (bool allowed) { avxBuildsAllowed = allowed; }
    ~AvxBuilds() { avxBuildsAllowed = true; }
};

StereoSignal renderWith (bool avx, const std::function<StereoSignal()>& render)
{
    // Lives until render has returned, so building, preparing and processing the stage all see the
    // same setting. The destructor also restores the flag if render throws.
    const AvxBuilds builds (avx);
    return render();
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Stricter than comparing floats: 0.0 and -0.0 differ here, while NaNs with equal bits match.
    // Sizes are compared first so that memcmp stays within both buffers.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

TEST (AvxBuilds, GiveTheBaselineSamplesToTheBit)
{
    // Without AVX there is no second build to run, and the comparison would prove nothing.
    if (! processorHasAvx())
        GTEST_SKIP() << "this processor runs only the baseline build";

    // Each entry pairs a name for the failure message with a function that makes its signal and
    // stage from scratch, so it can be run twice from the same start.
    std::vector<std::pair<std::string, std::function<StereoSignal()>>> stages {
        { "shaper, stereo", [] { return shaped (false); } },
        { "shaper, mono", [] { return shaped (true); } },
        { "EQ, every set", equalised },
        { "STEREO, limited", [] { return throughInsert<StereoStage> (slotWith (fxStereo, { { 0, 2.0f }, { 7, 1.0f } })); } },
        { "STEREO, unlimited",
          [] { return throughInsert<StereoStage> (slotWith (fxStereo, { { 1, 180.0f }, { 5, 0.0f } })); } },
        { "COMPRESSOR, hard knee",
          [] { return throughInsert<CompressorStage> (slotWith (fxCompressor, { { 0, -30.0f }, { 1, 8.0f }, { 4, 0.0f } })); } },
        { "COMPRESSOR, soft knee",
          [] { return throughInsert<CompressorStage> (slotWith (fxCompressor, { { 0, -24.0f }, { 4, 12.0f }, { 6, 60.0f } })); } },
        { "DELAY", [] { return delayed (false); } },
        { "DELAY, ping-pong", [] { return delayed (true); } },
        { "REVERB, filling and full", [] { return throughInsert<ReverbStage> (slotWith (fxReverb, { { 2, 40.0f } })); } },
    };
    for (int type = 0; type < 4; ++type)
        stages.emplace_back ("SATURATOR, TYPE " + std::to_string (type), [type] {
            // type is captured by value, because the function runs after this loop has ended.
            return throughInsert<SaturatorStage> (slotWith (fxSaturator, { { 0, (float) type }, { 1, 18.0f } }));
        });
    for (int type = 0; type < 6; ++type)
        stages.emplace_back ("FILTER, TYPE " + std::to_string (type), [type] {
            return throughInsert<FilterStage> (slotWith (fxFilter, { { 0, (float) type }, { 2, 60.0f }, { 3, 12.0f } }));
        });

    for (const auto& [name, render] : stages)
    {
        const auto avx = renderWith (true, render), baseline = renderWith (false, render);
        // EXPECT rather than ASSERT, so one run names every stage that differs.
        EXPECT_TRUE (sameBits (avx.left, baseline.left) && sameBits (avx.right, baseline.right)) << name;
    }
}
