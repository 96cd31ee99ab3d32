// The demo groove, with every lane stage in use, must sound the same sample for sample through
// the host's blocks and in an offline export: both are pinned by a hash of their samples.

#include "generation/DemoPackProcessor.h"
#include "support/ScriptedPlayHead.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** FNV-1a over the bit patterns of the samples. */
uint64_t hashSamples (const float* samples, int count, uint64_t hash = 14695981039346656037ull)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, samples + i, sizeof bits);
        for (int b = 0; b < 4; ++b)
        {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

uint64_t hashBuffer (const juce::AudioBuffer<float>& buffer)
{
    uint64_t hash = hashSamples (buffer.getReadPointer (0), buffer.getNumSamples());
    return hashSamples (buffer.getReadPointer (1), buffer.getNumSamples(), hash);
}

juce::String hex (uint64_t value)
{
    return "0x" + juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
}

/** Every lane stage switched on somewhere: shaper, EQ with an output gain, each insert, a pump
    on the kick, DELAY and REVERB; the kick's hits held back and softened on some steps. */
void useEveryStage (GeneratingProcessor& processor)
{
    TransientShaperSettings shaper;
    shaper.on = true;
    shaper.a[1] = 0.6f;
    shaper.s[2] = -0.4f;
    shaper.clip = true;
    processor.setLaneTransientShaper (0, shaper);

    processor.setLaneEqEnabled (1, true);
    processor.setLaneEqBandValues (1, 1, 900.0f, 6.0f, 1.5f, 0);
    processor.setLaneEqOutput (1, -3.0f, true);

    auto on = [] (int module, std::initializer_list<std::pair<int, float>> values) {
        auto slot = defaultFxSlot (module);
        slot.on = true;
        for (const auto& [index, value] : values)
            slot.p[(size_t) index] = value;
        return slot;
    };
    processor.setLaneFxSlot (2, fxFilter, on (fxFilter, {}));
    processor.setLaneFxSlot (2, fxSaturator, on (fxSaturator, {}));
    processor.setLaneFxSlot (3, fxCompressor, on (fxCompressor, {}));
    processor.setLaneFxSlot (4, fxStereo, on (fxStereo, {}));
    processor.setLaneFxSlot (6, fxDelay, on (fxDelay, {}));
    processor.setLaneFxSlot (7, fxReverb, on (fxReverb, {}));
    processor.setLaneFxSlot (7, fxDelay, on (fxDelay, {}));

    PumpSettings pump;
    pump.on = true;
    pump.depth = 0.7f;
    pump.release = 0.4f;
    pump.shape = 2;
    pump.source = -1;
    processor.setLanePump (5, pump);
    pump.source = 9;
    processor.setLanePump (8, pump);

    processor.changeLane (0, [] (LaneState& l) {
        l.stepDelay[4] = 40;
        l.stepDelay[12] = 90;
        l.stepVel[8] = 60;
    });
}

/** Two bars through processBlock in blocks of uneven length, at the pack's tempo. */
juce::AudioBuffer<float> renderLive (GeneratingProcessor& processor)
{
    constexpr double rate = 44100.0;
    ScriptedPlayHead head;
    head.sampleRate = rate;
    head.bpm = 124.0;
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, 1024);

    const int total = (int) std::lround (8.0 * 60.0 / head.bpm * rate);
    juce::AudioBuffer<float> out (2, total);
    const int blocks[] = { 512, 1024, 37, 256, 999 };
    juce::MidiBuffer midi;
    for (int done = 0, b = 0; done < total; ++b)
    {
        const int n = std::min (blocks[b % 5], total - done);
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, done, block, ch, 0, n);
        head.advance (n);
        done += n;
    }
    processor.setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (DemoGrooveHash, LiveRenderAndOfflineExportKeepTheirPinnedSamples)
{
    GeneratingProcessor processor (3);
    ASSERT_TRUE (processor.indexed);
    processor.setSwing (0.35f);
    ASSERT_TRUE (processor.run (-1));
    useEveryStage (processor);
    ASSERT_TRUE (processor.waitUntilIdle());

    const auto live = renderLive (processor);
    juce::AudioBuffer<float> exported;
    ASSERT_TRUE (processor.renderOffline (-1, false, exported, nullptr, nullptr, nullptr));

    ASSERT_GT (live.getMagnitude (0, live.getNumSamples()), 0.05f);
    ASSERT_GT (exported.getMagnitude (0, exported.getNumSamples()), 0.05f);

    const uint64_t liveHash = hashBuffer (live), exportHash = hashBuffer (exported);
    EXPECT_EQ (hex (liveHash), "0x78b888990b80f6ba") << "the live render's hash is now " << hex (liveHash);
    EXPECT_EQ (hex (exportHash), "0xe9e2286a8d9e70a2") << "the offline export's hash is now " << hex (exportHash);
}
