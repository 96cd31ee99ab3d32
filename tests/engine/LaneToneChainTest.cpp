/*
 * Renders lane 3, and in the last test all the lanes, through the tone stages and judges the audio
 * and meters that come out. Neutral settings must not alter a single sample, meters must clear
 * once the shaper is off, and broken input must not outlive its block. The last test changes
 * settings from a second thread while blocks are being rendered.
 */
#include "RenderHarness.h"
#include "ToneFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double rate48 = 48000.0;

// The fixed seed gives the same noise on each call, which is what allows two separate renders to
// be compared for exact equality. When a shape is given, its value replaces the noise instead of
// scaling it.
VantrelAudioProcessor::PreparedSample noiseLoop (int frames, const std::function<float (int)>& shape = {})
{
    juce::Random random (7);
    return makeSample (frames, 2, rate48, true, [&] (int, int i) {
        const float v = 0.4f * (random.nextFloat() * 2.0f - 1.0f);
        return shape ? shape (i) : v;
    });
}

// Uses a fresh processor each time, so no filter or voice state carries over between renders. The
// sample is installed before setUp runs, and setUp must address lane 3 to have an effect on the
// result. The left channel alone is returned.
std::vector<float> renderLane (const std::function<void (RenderTestProcessor&)>& setUp, int samples = 8192)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 3, noiseLoop (96000));
    setUp (p);
    run.samples (samples, 512);
    return run.left;
}
} // namespace

TEST (LaneToneChain, neutralShaperAndFlatEqLeaveTheLaneBitIdentical)
{
    const auto plain = renderLane ([] (RenderTestProcessor&) {});
    const auto neutral = renderLane ([] (RenderTestProcessor& p) {
        auto s = p.getLaneTransientShaper (3);
        s.on = true;
        p.setLaneTransientShaper (3, s);
        // The EQ is flat because each band in each set is switched off, while the EQ itself is on.
        // The processing path is thus enabled but has nothing to do.
        for (int set = 0; set < eqBandSetCount; ++set)
            for (int b = 0; b < eqBandsPerSet; ++b)
            {
                auto band = p.getLaneEqBandSet (3, set)[(size_t) b];
                band.on = false;
                p.setLaneEqBand (3, b, band, set);
            }
        p.setLaneEqEnabled (3, true);
    });
    EXPECT_EQ (plain, neutral);
    // Proves that the equality above means something: with the stages really working, the same
    // render does differ.
    const auto shaped = renderLane ([] (RenderTestProcessor& p) { p.changeLane (3, enableEveryToneStage); });
    EXPECT_NE (plain, shaped);
}

TEST (LaneToneChain, shaperMetersComeAliveAndClearWhenItStops)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // A loud burst of 200 frames opens each stretch of 12000 and the rest is quiet. The first
    // burst starts at frame 0, so the 4096 rendered samples are enough to reach one.
    installSample (p, 3, noiseLoop (96000, [] (int i) { return (i % 12000) < 200 ? 1.0f : 0.05f; }));
    TransientShaperSettings s;
    s.on = true;
    s.clip = true;
    s.a[0] = 1.0f;
    p.setLaneTransientShaper (3, s);
    run.samples (4096, 512);
    EXPECT_GT (p.meters.shaperClipMeter[3].load(), 0.0f);
    EXPECT_NE (p.meters.shaperBandMeter[3][0].load(), 0.0f);

    s.on = false;
    p.setLaneTransientShaper (3, s);
    // One block has to be enough to bring the meters to exactly zero, with no gradual fall.
    run.samples (512, 512);
    EXPECT_EQ (p.meters.shaperClipMeter[3].load(), 0.0f);
    EXPECT_EQ (p.meters.shaperBandMeter[3][0].load(), 0.0f);
}

TEST (LaneToneChain, brokenSamplesAreSilencedAndNothingLatches)
{
    // The last value is finite, so an isfinite test would let it through. The limit of 100 below
    // catches it, and NaN fails that comparison too.
    for (float poison : { NAN, INFINITY, -1.0e30f })
    {
        RenderTestProcessor p;
        RenderRun run (p, rate48, 256);
        // When the loop plays from its start, the ten bad frames from 1000 to 1009 lie within one
        // 256-sample block, 768 to 1023. That is why at least 256 zeros are expected.
        p.installPreparedSampleForTesting (3, noiseLoop (96000, [poison] (int i) {
            return i >= 1000 && i < 1010 ? poison : 0.3f * (float) std::sin (i * 0.05);
        }));
        p.changeLane (3, [] (LaneState& l) {
            l.volume = 1.0f;
            enableEveryToneStage (l);
            l.transientShaper.clip = false;   // the clipper alone would tame a huge but finite sample
            // Reverb and delay hold on to past samples, so a bad value that got into them would
            // come back in later blocks.
            l.fxSlots[fxReverb].on = true;
            l.fxSlots[fxDelay].on = true;
        });
        run.samples (8192, 256);
        for (size_t i = 0; i < run.left.size(); ++i)
            ASSERT_TRUE (std::abs (run.left[i]) < 100.0f && std::abs (run.right[i]) < 100.0f) << poison << " at " << i;
        EXPECT_GE (std::count (run.left.begin(), run.left.end(), 0.0f), 256) << "the broken block is silent";
        EXPECT_NE (run.left.back(), 0.0f) << "the lane sounds again afterwards";
        EXPECT_TRUE (std::isfinite (p.meters.outputRms[0].load()));
        EXPECT_TRUE (std::isfinite (p.meters.shaperClipMeter[3].load()));
    }
}

TEST (LaneToneChain, settersOnAnotherThreadDuringRendering)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 256);
    for (int m = 0; m < laneCount; ++m)
        p.installPreparedSampleForTesting (m, noiseLoop (24000));

    std::atomic<bool> done { false };
    std::thread editor ([&] {
        juce::Random random (3);
        for (int i = 0; i < 400; ++i)
        {
            const int lane = random.nextInt (laneCount);
            TransientShaperSettings s;
            s.on = random.nextBool();
            s.clip = random.nextBool();
            s.a[random.nextInt (4)] = random.nextFloat() * 2.0f - 1.0f;
            p.setLaneTransientShaper (lane, s);
            p.setLaneEqEnabled (lane, random.nextBool());
            p.setLaneEqBand (lane, random.nextInt (8), { 50.0f + random.nextFloat() * 15000.0f, random.nextFloat() * 30.0f - 15.0f, 1.0f, random.nextInt (6), random.nextInt (3), 0, true }, random.nextInt (5));
            p.setLaneEqOutput (lane, random.nextFloat() * 10.0f - 5.0f, random.nextBool());
        }
        done = true;
    });
    // This thread plays the part of the audio thread and keeps rendering until the editor thread
    // has made its 400 rounds of changes. How the two interleave varies from run to run, so the
    // output is checked for finite values and not for exact ones.
    while (! done)
        run.block (256);
    editor.join();
    for (float v : run.left)
        ASSERT_TRUE (std::isfinite (v));
}
