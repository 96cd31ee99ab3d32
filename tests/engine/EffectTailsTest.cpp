/*
 * Renders installed samples through a RenderTestProcessor and checks what delay, reverb and pump
 * do around the end of a voice and under a jumping transport. One test feeds a short one-shot into
 * a reverb and reads both the rendered left channel and the lane's meters. The other loads the
 * lanes with loops and effects first, then calls processBlock directly while it rewrites the tempo
 * and play state in the run's play head before each block.
 */
#include "RenderHarness.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate48 = 48000.0;

FxSlot switchedOn (int module)
{
    auto slot = defaultFxSlot (module);
    slot.on = true;
    return slot;
}

// Clamps the end to the vector's size, so a window past the rendered audio sums to 0 and fails an
// EXPECT_GT instead of reading out of bounds.
double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return e;
}
} // namespace

TEST (EffectTails, reverbRingsOnForItsTailAfterTheVoiceStopsThenTheLaneGoesQuiet)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // A one-shot without SEQ plays once when the transport starts: 0.1 s of noise.
    p.installPreparedSampleForTesting (3, makeSample (4800, 1, rate48, false, [] (int, int i) {
        return 0.5f * (float) std::sin (i * 0.37) * (float) std::sin (i * 0.011);
    }));
    p.changeLane (3, [] (LaneState& l) {
        l.volume = 1.0f;
        l.fxSlots[fxReverb] = switchedOn (fxReverb);
        l.fxSlots[fxReverb].p[reverbDecay] = 0.5f;   // tail 1.3 x 0.5 + 0.3 = 0.95 s
    });

    run.samples (40 * 512, 512);
    EXPECT_GT (energy (run.left, 10000, 40 * 512), 1.0e-6);   // the voice ended at 4800
    EXPECT_GT (p.meters.laneRms[3].load(), 0.0f);

    // The last voice block ends at 5120; 0.95 s later the lane stops and meters nothing.
    run.samples (60 * 512, 512);
    const size_t end = 5120 + (size_t) (0.95 * rate48) + 512;
    EXPECT_GT (energy (run.left, 40000, 45000), 0.0);
    for (size_t i = end; i < run.left.size(); ++i)
        ASSERT_EQ (run.left[i], 0.0f) << i;
    EXPECT_EQ (p.meters.laneRms[3].load(), 0.0f);
    // Zeroed by hand so that a non-zero peak afterwards can come only from the four blocks
    // rendered next.
    p.meters.lanePeak[3].store (0.0f);
    run.samples (4 * 512, 512);
    EXPECT_EQ (p.meters.lanePeak[3].load(), 0.0f);
}

TEST (EffectTails, everyTimeEffectAndPumpRunWithoutAllocatingThroughHostileTransport)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    for (int lane = 0; lane < laneCount; ++lane)
    {
        p.installPreparedSampleForTesting (lane, makeSample (48000, 2, rate48, true, [lane] (int c, int i) {
            return 0.9f * (float) std::sin (0.001 * (lane + 1) * i + c) * (i % 4000 < 300 ? 1.0f : 0.1f);
        }));
        p.changeLane (lane, [lane] (LaneState& l) {
            l.fxSlots[fxDelay] = switchedOn (fxDelay);
            l.fxSlots[fxDelay].p[delayFeedback] = 95.0f;
            l.fxSlots[fxDelay].p[delayPingPong] = (float) (lane % 2);
            l.fxSlots[fxReverb] = switchedOn (fxReverb);
            // Varies shape and source by lane: lane 0 takes source -1, lane 1 takes 4, and lane 7
            // wraps round to 0.
            l.pump = PumpSettings { true, 0.8f, 0.3f, lane % 8, lane == 0 ? -1 : (lane + 3) % 10 };
        });
    }

    juce::Random random (29);
    std::vector<juce::AudioBuffer<float>> buffers;
    // The buffers are built before counting starts, so their own allocations stay out of the
    // total.
    for (const int n : { 1, 37, 512, 5000, 65536 })
        buffers.emplace_back (2, n);
    juce::MidiBuffer midi;

    size_t allocations = 0;
    for (int block = 0; block < 40; ++block)
    {
        auto& buffer = buffers[(size_t) random.nextInt ((int) buffers.size())];
        run.head.bpm = block % 7 == 0 ? 1000.0 : 20.0 + random.nextDouble() * 380.0;
        // Blocks 5, 16, 27 and 38 are rendered with the transport stopped.
        run.head.playing = block % 11 != 5;
        {
            // The counter lives in its own scope around processBlock, which keeps the assertions
            // below from adding to the count.
            const ScopedAllocationCounter counter;
            p.processBlock (buffer, midi);
            allocations += counter.allocations();
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block;
        if (run.head.playing)
            run.head.advance (buffer.getNumSamples());
    }
    EXPECT_EQ (allocations, 0u);
}
