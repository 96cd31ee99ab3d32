/*
 * Checks when lanes start, restart and fall silent as the transport moves. Most tests install a
 * sample in a RenderTestProcessor, drive it through RenderRun in blocks, and read the recorded
 * onsets or the left channel. Constant samples make that output an on/off marker, while a ramp
 * reveals the playback position. The last two tests hand a self-built snapshot and clock straight
 * to BlockRenderer, because triggers, current step and start beat cannot be heard in the output.
 */
#include "RenderHarness.h"
#include "engine/BlockRenderer.h"
#include "engine/GrooveTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// At 120 BPM this rate gives 24000 samples per beat and 6000 per sixteenth step, so the expected
// offsets are whole numbers.
constexpr double rate48 = 48000.0;

// A loop whose left channel is its frame index over its length: the output reads as the position.
VantrelAudioProcessor::PreparedSample rampLoop (int frames)
{
    // With 96000 frames an output of 0.25 means frame 24000. The ramp stays below 1, so a wrap
    // shows as a drop to 0.
    return makeSample (frames, 1, rate48, true, [frames] (int, int i) { return (float) i / (float) frames; });
}
} // namespace

TEST (Sequencer, freeOneShotPlaysOnceAtTransportStartAndAgainAfterAJump)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 3, makeDc (1000, 0.5f));
    // This runs past two beats, enough to show that the sample does not start again by itself.
    run.samples (50000, 500);
    EXPECT_EQ (run.onsets(), (std::vector<int> { 0 }));

    // Playback had reached 50000 / 24000 = 2.08 beats, so beat 10 is a discontinuity. Onsets keep
    // counting from the start of the run, hence 50000 below.
    run.head.ppqPosition = 10.0;   // the host jumps
    run.samples (20000, 500);
    EXPECT_EQ (run.onsets(), (std::vector<int> { 0, 50000 }));
}

TEST (Sequencer, hostJumpForgetsTheLastStepSoTheStepAtTheNewPositionFires)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    // A sample of 100 frames ends long before the jump at 1000, leaving silence in which the
    // second onset can be seen.
    installSample (p, 0, makeDc (100, 1.0f), [] (LaneState& l) { l.steps.fill (0); l.steps[0] = 1; });
    p.setSequencer (0, true);
    run.samples (1000, 500);
    // Back to the same step index: without the jump rule it would count as already played.
    run.head.ppqPosition = 0.0;
    run.samples (1000, 500);
    EXPECT_EQ (run.onsets(), (std::vector<int> { 0, 1000 }));
}

TEST (Sequencer, repeatRestartsAOneShotEveryCycle)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 4, makeDc (1000, 0.5f), [] (LaneState& l) { l.repeatEnabled = true; l.repeatCycleBeats = 2; });
    // A cycle of two beats is 48000 samples, or 93.75 blocks of 512, so restarts have to land
    // inside a block and not only at its start.
    run.samples (96000 * 2, 512);
    EXPECT_EQ (run.onsets(), (std::vector<int> { 0, 48000, 96000, 144000 }));
}

TEST (Sequencer, loopWithSeqSoundsOnlyOnItsSteps)
{
    RenderTestProcessor p;
    RenderRun run (p, rate48, 512);
    installSample (p, 8, makeSample (96000, 1, rate48, true, [] (int, int) { return 0.5f; }),
             [] (LaneState& l) { l.steps.fill (0); l.steps[1] = l.steps[2] = l.steps[8] = 1; });
    p.setSequencer (8, true);
    run.samples (96000, 500);

    for (int i = 0; i < 96000; i += 250)
    {
        // The loop covers 16 steps of 6000 samples. Sampling every 250 hits each step boundary, so
        // the gate must open and close on the exact sample, without a fade.
        const int step = i / 6000;
        const bool on = step == 1 || step == 2 || step == 8;
        ASSERT_EQ (run.left[(size_t) i], on ? 0.5f : 0.0f) << "sample " << i;
    }
}

TEST (Sequencer, repeatedLoopAndTrimsMapTheBeatOntoTheRegion)
{
    struct Case { bool repeat; int cycle; float trimStart, trimEnd; };
    // At beat 3 the first case wraps to beat 1 of 4, an output of 0.25. The second plays a
    // two-beat region from frame 24000, so beat 3 is halfway through it: frame 48000, an output of
    // 0.5.
    for (const auto c : { Case { true, 2, 0.0f, 1.0f }, Case { false, 4, 0.25f, 0.75f } })
    {
        constexpr int frames = 96000;
        RenderTestProcessor p;
        RenderRun run (p, rate48, 512);
        installSample (p, 8, rampLoop (frames), [&] (LaneState& l) {
            l.repeatEnabled = c.repeat;
            l.repeatCycleBeats = c.cycle;
            l.trimStart = c.trimStart;
            l.trimEnd = c.trimEnd;
        });
        run.samples (4 * 24000, 512);

        const double span = c.trimEnd - c.trimStart, regionBeats = 4.0 * span;
        for (int i = 0; i < 4 * 24000; i += 100)
        {
            const double beat = i / 24000.0;
            // The outer cycle wraps first, then the trimmed region. Without repeat the 8 never
            // takes effect, since only four beats are rendered.
            const double r = std::fmod (std::fmod (beat, (double) (c.repeat ? c.cycle : 8)), regionBeats);
            const double position = frames * c.trimStart + r / regionBeats * span * frames;
            ASSERT_NEAR (run.left[(size_t) i], position / frames, 1.0e-4) << "sample " << i;
        }
    }
}

TEST (Sequencer, mutedSequencedKickStillFeedsThePumpTriggerLists)
{
    std::array<LaneVoice, laneCount> voices;
    TransportState transport;
    BlockRenderer renderer (voices, transport);

    EngineSnapshot snapshot;
    auto& kick = snapshot.lanes[0];
    kick.sample = makeDc (100, 1.0f).buffer;
    kick.frames = 100;
    kick.sequencerEnabled = true;
    kick.mute = true;
    kick.effectiveCategory = 0;
    kick.steps[0] = kick.steps[4] = 1;

    BlockClock clock;
    clock.bpm = 120.0;
    clock.playing = true;
    clock.positionValid = true;
    clock.sampleRate = rate48;
    // Each lane has two channels in the work buffer. The 30000 samples cover steps 0 to 4, so both
    // active steps fall within one block.
    juce::AudioBuffer<float> work (2 * laneCount, 30000);
    const auto& block = renderer.render (snapshot, clock, {}, work, 30000, true);

    EXPECT_TRUE (block.kickAvailable);
    EXPECT_FALSE (block.laneActive[0]);   // muted: no sound, no level
    ASSERT_EQ (block.triggers.counts[0], 2);
    EXPECT_EQ (block.triggers.offsets[0][1], 24000);
    // The lane's own list and the automatic kick list both receive the two steps.
    ASSERT_EQ (block.triggers.counts[TriggerLists::autoKickList], 2);
    EXPECT_EQ (block.currentStep, 4);
}

TEST (Sequencer, structureChangeRestartsTheFreeRunningGridOfAHostWithoutPosition)
{
    std::array<LaneVoice, laneCount> voices;
    TransportState transport;
    BlockRenderer renderer (voices, transport);
    EngineSnapshot snapshot;
    BlockClock clock;
    clock.bpm = 120.0;
    clock.playing = true;
    clock.sampleRate = rate48;
    juce::AudioBuffer<float> work (2 * laneCount, 12000);

    renderer.render (snapshot, clock, {}, work, 12000, true);
    // The first render only advances the free-running position: 12000 samples are half a beat.
    EXPECT_DOUBLE_EQ (renderer.render (snapshot, clock, {}, work, 12000, true).startBeat, 0.5);
    // Without this change the third block would start at beat 1.0.
    snapshot.structureCounter = 1;
    EXPECT_DOUBLE_EQ (renderer.render (snapshot, clock, {}, work, 12000, true).startBeat, 0.0);
}
