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

/** A one-shot at 48 kHz: a falling tone with a click, or (noisy) a clap-like burst. */
VantrelAudioProcessor::PreparedSample oneShot (bool noisy)
{
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 14400);
    uint32_t seed = 12345;
    for (int i = 0; i < 14400; ++i)
    {
        const double t = i / 48000.0;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double) (seed >> 8) / (double) (1u << 24) * 2.0 - 1.0;
        const double value = noisy ? noise * std::exp (-t * 30.0)
                                   : std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 90.0 * std::exp (-t * 40.0)) * t)
                                         * std::exp (-t * 9.0);
        s.buffer->setSample (0, i, (float) (0.8 * value));
        s.buffer->setSample (1, i, (float) (0.7 * value));
    }
    s.sampleRate = 48000.0;
    return s;
}

/** KICK and CLAP as step-sequenced one-shots: hits on swung steps, held back and softened on
    some, so the grid timing of both paths is in the sound. */
void sequenceOneShots (GeneratingProcessor& processor)
{
    for (int lane : { 0, 1 })
    {
        processor.installPreparedSampleForTesting (lane, oneShot (lane == 1));
        processor.setLaneSequencerEnabled (lane, true);
    }
    processor.changeLane (0, [] (LaneState& l) {
        l.stepDelay[4] = 40;
        l.stepDelay[12] = 90;
        l.stepVel[8] = 60;
    });
    processor.changeLane (1, [] (LaneState& l) {
        l.steps.fill (0);
        for (int k : { 3, 4, 7, 11, 12, 14, 19, 27, 29 })
            l.steps[(size_t) k] = 1;
        l.stepDelay[7] = 25;
        l.stepDelay[27] = 130;
        l.stepVel[11] = 45;
        l.stepVel[19] = 120;
    });
}

/** Every lane stage switched on somewhere: shaper, EQ with an output gain, each insert, a pump
    on the kick, the beats and the CLAP, DELAY and REVERB. */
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
    pump.source = 1;
    processor.setLanePump (2, pump);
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
    sequenceOneShots (processor);
    useEveryStage (processor);
    ASSERT_TRUE (processor.waitUntilIdle());

    const auto live = renderLive (processor);
    juce::AudioBuffer<float> exported;
    ASSERT_TRUE (processor.renderOffline (-1, false, exported, nullptr, nullptr, nullptr));

    ASSERT_GT (live.getMagnitude (0, live.getNumSamples()), 0.05f);
    ASSERT_GT (exported.getMagnitude (0, exported.getNumSamples()), 0.05f);

    const uint64_t liveHash = hashBuffer (live), exportHash = hashBuffer (exported);
    EXPECT_EQ (hex (liveHash), "0xbfb8e1ad2e73b3b0") << "the live render's hash is now " << hex (liveHash);
    EXPECT_EQ (hex (exportHash), "0xd3caabdc055fe2cc") << "the offline export's hash is now " << hex (exportHash);
}
