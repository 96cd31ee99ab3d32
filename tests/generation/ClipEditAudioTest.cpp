/*
 * Exercises clip edits while audio is being rendered. One test stays on a single thread and counts
 * allocations around each block as a slip moves the loop. The other runs edits, tempo changes with
 * re-render requests and processBlock on separate threads, then replays the lane's edit log on its
 * current source and compares the result with what the lane plays.
 */
#include "engine/RenderHarness.h"
#include "generation/ClipEditTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/PackSample.h"

#include <gtest/gtest.h>

#include <thread>

using namespace clipfixtures;

namespace
{
VantrelAudioProcessor::PreparedSample loopSample (int frames, juce::int64 seed)
{
    return packSample (noiseBuffer (frames, 2, seed), true, 2);
}
} // namespace

TEST (ClipEditAudio, processBlockAllocatesNothingWhileASlipPublishesEveryBlock)
{
    RenderTestProcessor p;
    RenderRun run (p, 44100.0, 512, 124.0);
    p.installPreparedSampleForTesting (8, loopSample (170710, 1));
    run.samples (4096, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    p.beginSlip (8);
    for (int b = 0; b < 120; ++b)
    {
        // The slip comes before the counter is created, so only what processBlock allocates is
        // added up. The offset grows by 1/2400 per block and ends at 119/2400, just under 0.05.
        p.slipTo (8, (float) b / 2400.0f);
        const ScopedAllocationCounter counter;
        p.processBlock (block, midi);
        allocations += counter.allocations();
        run.head.advance (512);
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (block.getMagnitude (0, 512), 0.0f) << "the slipped loop plays";
}

// Meant for the ThreadSanitizer build: clip commands on the message thread, blocks on the audio
// thread and loop re-renders on the generation worker, all at once.
TEST (ClipEditAudio, editsRunBesideTheAudioThreadAndTheReRender)
{
    RenderTestProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.installPreparedSampleForTesting (8, loopSample (60000, 2));
    p.installPreparedSampleForTesting (6, loopSample (60000, 3));
    p.hostTempoKnown = true;

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
            p.processBlock (block, midi);
    });
    std::thread tempo ([&] {
        for (int i = 0; i < 8 && ! stop.load(); ++i)
        {
            p.hostBpm = i % 2 == 0 ? 110.0 : 130.0;
            p.requestReRender();
            std::this_thread::sleep_for (std::chrono::milliseconds (40));
        }
    });

    juce::Random random (5);
    for (int i = 0; i < 200; ++i)
    {
        const int lane = random.nextBool() ? 8 : 6;
        const float a = random.nextFloat(), b = random.nextFloat();
        switch (random.nextInt (6))
        {
            case 0: p.editClip (lane, random.nextInt (9), a, b, random.nextFloat()); break;
            case 1: p.setRangeGain (lane, a, b, -6.0f); break;
            case 2: p.beginSlip (lane); p.slipTo (lane, a - 0.5f); break;
            // 14 - lane picks the other of the two lanes: 14 - 8 = 6 and 14 - 6 = 8.
            case 3: p.mixRangeIntoLane (14 - lane, lane, a, b); break;
            case 4: p.flipLane (lane); break;
            default: p.undoClipEdit (lane, random.nextBool()); break;
        }
    }
    // Joining the tempo thread before setting stop lets its eight changes run to the end, with
    // blocks still being processed beside them.
    tempo.join();
    stop = true;
    audio.join();

    p.changeLane (8, [] (LaneState& l) {
        auto replayed = l;
        replayed.replayEditLog (l.sourceBuffer);
        EXPECT_TRUE (sameAudio (*replayed.playBuffer, *l.playBuffer)) << "the edits and the re-renders agree";
    });
}
