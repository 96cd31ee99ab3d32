/*
 * Checks the two undo memories: one per lane for its audio content, and one for whole generations.
 * Content steps are captured before a change and share their audio buffers by pointer, so memory
 * is counted per distinct buffer, not per step. Limits apply to the number of steps, to the bytes
 * of one lane and to the bytes of several lanes together; the oldest steps go first, but a lane's
 * newest step stays even when it exceeds the byte budget.
 */
#include "generation/GenerationHistory.h"
#include "generation/LaneContentHistory.h"

#include <gtest/gtest.h>

namespace
{
SharedAudioBuffer bufferOf (int frames)
{
    return std::make_shared<juce::AudioBuffer<float>> (1, frames);
}

// Builds a lane with every kind of content the capture has to carry. Played and source audio are
// the same buffer, so they count once in the byte totals.
LaneState laneWithContent (int frames, const juce::String& path)
{
    LaneState lane;
    lane.playBuffer = lane.sourceBuffer = bufferOf (frames);
    lane.samplePath = path;
    lane.name = juce::File (path).getFileName();
    lane.isLoop = true;
    lane.loopBars = 2;
    lane.fileBpm = 124.0;
    lane.trimEnd = 0.75f;
    lane.cuts = { 0.25f, 0.5f };
    lane.clipboard.setSize (2, 10);
    // Nine steps with ids 0 to 8, three more than a capture keeps.
    for (int i = 0; i < 9; ++i)
        lane.editUndo.push_back ({ bufferOf (i + 1), {}, 0.0f, i, i });
    lane.editRedo.push_back ({ bufferOf (3), {}, 0.0f, 100, 0 });
    return lane;
}
} // namespace

TEST (LaneContentHistory, captureKeepsTheContentAndTheNewestSixEditSteps)
{
    const auto lane = laneWithContent (1000, "/packs/a/loop.wav");
    const auto s = captureLaneContent (lane);
    // Compares pointers: the captured step shares the lane's audio instead of copying it.
    EXPECT_EQ (s.playBuffer, lane.playBuffer);
    EXPECT_EQ (s.samplePath, lane.samplePath);
    EXPECT_EQ (s.loopBars, 2);
    EXPECT_FLOAT_EQ (s.trimEnd, 0.75f);
    EXPECT_EQ (s.cuts, lane.cuts);
    EXPECT_EQ (s.clipboard.getNumSamples(), 10);
    EXPECT_NE (s.clipboard.getReadPointer (0), lane.clipboard.getReadPointer (0)) << "the clipboard is copied";
    ASSERT_EQ (s.editUndo.size(), 6u);
    // Of ids 0 to 8 the newest six stay, so the list begins at 9 - 6 = 3.
    EXPECT_EQ (s.editUndo.front().editId, 3);
    EXPECT_EQ (s.editUndo.back().editId, 8);
    EXPECT_EQ (s.editRedo.size(), 1u);
}

TEST (LaneContentHistory, pushesKeepEightAndEmptyRedo)
{
    auto lane = laneWithContent (1000, "/packs/a/first.wav");
    // A leftover redo step, there to show that a new push discards it.
    lane.contentRedo.push_back ({});
    for (int i = 0; i < 11; ++i)
    {
        // The push stores the state before the path changes, so 11 pushes record first.wav and
        // loop0 to loop9, never loop10. Dropping the oldest three leaves loop2 to loop9.
        pushLaneContentHistory (lane);
        lane.samplePath = "/packs/a/loop" + juce::String (i) + ".wav";
    }
    ASSERT_EQ (lane.contentUndo.size(), MemoryBudget::laneContentUndoSteps);
    EXPECT_EQ (lane.contentUndo.front().samplePath, "/packs/a/loop2.wav");
    EXPECT_EQ (lane.contentUndo.back().samplePath, "/packs/a/loop9.wav");
    EXPECT_TRUE (lane.contentRedo.empty());
}

TEST (LaneContentHistory, longLoopsKeepFewerStepsAndBuffersSharedAreCountedOnce)
{
    // Stereo loops of 40 s at 44.1 kHz: about 14 MB each.
    const int frames = 40 * 44100;
    const auto stereo = [] (int n) { return std::make_shared<juce::AudioBuffer<float>> (2, n); };
    auto lane = laneWithContent (1000, "/packs/long/first.wav");
    // The edit steps hold buffers of their own, which the arithmetic below does not include.
    lane.editUndo.clear();
    lane.editRedo.clear();
    const auto sharedPrepared = stereo (frames);
    for (int i = 0; i < 6; ++i)
    {
        // A fresh buffer each round, as a new render would be, while the prepared loop stays the
        // same object.
        lane.playBuffer = lane.sourceBuffer = stereo (frames);
        lane.prepared = sharedPrepared;
        lane.samplePath = "/packs/long/loop" + juce::String (i) + ".wav";
        pushLaneContentHistory (lane);
    }
    // One prepared loop shared by all, plus one render per entry, within the budget.
    const size_t entryBytes = (size_t) frames * 2 * sizeof (float);
    // The division gives how many such buffers fit, rounded down; one place goes to the shared
    // prepared loop. If five fitted, four steps would stay. An entry is 1,764,000 frames * 2
    // channels * 4 bytes = 14,112,000 bytes.
    EXPECT_EQ (lane.contentUndo.size(), MemoryBudget::laneContentUndoBytes / entryBytes - 1);
    EXPECT_LE (laneContentHistoryBytesHeld (lane.contentUndo), MemoryBudget::laneContentUndoBytes);
    EXPECT_EQ (lane.contentUndo.back().samplePath, "/packs/long/loop5.wav");

    lane.playBuffer = lane.sourceBuffer = stereo (4 * frames);   // larger than the budget alone
    pushLaneContentHistory (lane);
    ASSERT_EQ (lane.contentUndo.size(), 1u) << "the newest step stays";
    EXPECT_EQ (lane.contentUndo.back().playBuffer->getNumSamples(), 4 * frames);
}

TEST (LaneContentHistory, anInstanceBudgetDropsTheOldestStepsAcrossLanesAndKeepsEachLanesNewest)
{
    // Three lanes of 1000-frame mono entries (4000 bytes each); the drum lane's steps all share one
    // prepared loop, counted once.
    const size_t entryBytes = 1000 * sizeof (float);
    std::array<LaneState, 3> lanes;
    const auto sharedPrepared = bufferOf (1000);
    const auto push = [&] (size_t l, const juce::String& path) {
        lanes[l].playBuffer = lanes[l].sourceBuffer = bufferOf (1000);
        // Only lane 0 has a prepared loop, the same one in each step, so it adds a single buffer
        // to the total.
        lanes[l].prepared = l == 0 ? sharedPrepared : SharedAudioBuffer();
        lanes[l].samplePath = path;
        pushLaneContentHistory (lanes[l]);
    };
    push (2, "/packs/a/held.wav");   // a lane that then stays unchanged: its step is the oldest
    // The lanes take turns, so their steps interleave by age: lane 0 round 0, lane 1 round 0, lane
    // 0 round 1 and so on.
    for (int round = 0; round < 3; ++round)
        for (size_t l = 0; l < 2; ++l)
            push (l, "/packs/a/lane" + juce::String ((int) l) + "-" + juce::String (round) + ".wav");
    // Lane 0 holds three renders and the prepared loop, lane 1 three renders, lane 2 one: 4 + 3 +
    // 1 = 8 buffers, or 32,000 bytes.
    EXPECT_EQ (contentHistoryBytesHeld (lanes.data(), lanes.size()), 8 * entryBytes);

    // Two buffers have to go. The step of lane 2 is the oldest but its only one, so it is passed
    // over and round 0 of lanes 0 and 1 is dropped. The prepared loop stays counted, since later
    // steps of lane 0 still use it.
    trimContentHistories (lanes.data(), lanes.size(), 6 * entryBytes);
    for (size_t l = 0; l < 2; ++l)
    {
        ASSERT_EQ (lanes[l].contentUndo.size(), 2u) << "each lane's first round went, oldest first";
        EXPECT_EQ (lanes[l].contentUndo.front().samplePath, "/packs/a/lane" + juce::String ((int) l) + "-1.wav");
    }
    EXPECT_EQ (lanes[2].contentUndo.size(), 1u) << "a lane's only step stays, however old";
    EXPECT_LE (contentHistoryBytesHeld (lanes.data(), lanes.size()), 6 * entryBytes);

    // A budget of zero cannot be met: three renders and the prepared loop remain, 16,000 bytes.
    // Callers cannot take the budget as a hard ceiling.
    trimContentHistories (lanes.data(), lanes.size(), 0);
    for (const auto& lane : lanes)
        ASSERT_EQ (lane.contentUndo.size(), 1u) << "the newest step stays whatever the budget";
    EXPECT_EQ (lanes[0].contentUndo.back().samplePath, "/packs/a/lane0-2.wav");
    EXPECT_EQ (lanes[1].contentUndo.back().samplePath, "/packs/a/lane1-2.wav");
}

TEST (GenerationHistory, stepsAreBoundedOldestFirst)
{
    std::vector<GenerationSnapshot> list;
    for (int i = 0; i < 31; ++i)
    {
        GenerationSnapshot step;
        // Serves as a running number to tell the steps apart, not as a real style.
        step.grooveStyle = i;
        pushGenerationStep (list, step);
    }
    // Pushing 0 to 30 makes 31 steps, one over the limit, so only step 0 drops out and 1 to 30
    // remain.
    ASSERT_EQ (list.size(), generationHistoryLimit);
    EXPECT_EQ (list.front().grooveStyle, 1) << "the first state is lost";
    EXPECT_EQ (list.back().grooveStyle, 30);
}

TEST (GenerationHistory, aLaneEntryHoldsFilePatternAndTuning)
{
    auto lane = laneWithContent (100, "/packs/a/bass.wav");
    // One step carries a hit, a velocity and a delay, so a capture that missed one of the three
    // arrays would show.
    lane.steps[3] = 1;
    lane.stepVel[3] = 90;
    lane.stepDelay[3] = 12;
    lane.patternLength = 32;
    lane.semitones = -2;
    lane.targetRoot = 4;
    lane.searchLoop = false;
    lane.hold = true;
    const auto s = captureGenerationLane (lane);
    EXPECT_EQ (s.samplePath, "/packs/a/bass.wav");
    EXPECT_EQ (s.steps, lane.steps);
    EXPECT_EQ (s.stepVel, lane.stepVel);
    EXPECT_EQ (s.stepDelay, lane.stepDelay);
    EXPECT_EQ (s.patternLength, 32);
    EXPECT_EQ (s.semitones, -2);
    EXPECT_EQ (s.targetRoot, 4);
    EXPECT_FALSE (s.searchLoop);
    // The entry stores the opposite sense of the lane's flag: a lane on HOLD is captured as not
    // unlocked.
    EXPECT_FALSE (s.unlocked);
}
