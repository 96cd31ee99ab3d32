#include "generation/GenerationHistory.h"
#include "generation/LaneContentHistory.h"

#include <gtest/gtest.h>

namespace
{
SharedAudioBuffer bufferOf (int frames)
{
    return std::make_shared<juce::AudioBuffer<float>> (1, frames);
}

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
    EXPECT_EQ (s.playBuffer, lane.playBuffer);
    EXPECT_EQ (s.samplePath, lane.samplePath);
    EXPECT_EQ (s.loopBars, 2);
    EXPECT_FLOAT_EQ (s.trimEnd, 0.75f);
    EXPECT_EQ (s.cuts, lane.cuts);
    EXPECT_EQ (s.clipboard.getNumSamples(), 10);
    EXPECT_NE (s.clipboard.getReadPointer (0), lane.clipboard.getReadPointer (0)) << "the clipboard is copied";
    ASSERT_EQ (s.editUndo.size(), 6u);
    EXPECT_EQ (s.editUndo.front().editId, 3);
    EXPECT_EQ (s.editUndo.back().editId, 8);
    EXPECT_EQ (s.editRedo.size(), 1u);
}

TEST (LaneContentHistory, pushesKeepEightAndEmptyRedo)
{
    auto lane = laneWithContent (1000, "/packs/a/first.wav");
    lane.contentRedo.push_back ({});
    for (int i = 0; i < 11; ++i)
    {
        pushLaneContentHistory (lane);
        lane.samplePath = "/packs/a/loop" + juce::String (i) + ".wav";
    }
    ASSERT_EQ (lane.contentUndo.size(), laneContentHistoryLimit);
    EXPECT_EQ (lane.contentUndo.front().samplePath, "/packs/a/loop2.wav");
    EXPECT_EQ (lane.contentUndo.back().samplePath, "/packs/a/loop9.wav");
    EXPECT_TRUE (lane.contentRedo.empty());
}

TEST (GenerationHistory, stepsAreBoundedOldestFirst)
{
    std::vector<GenerationSnapshot> list;
    for (int i = 0; i < 31; ++i)
    {
        GenerationSnapshot step;
        step.grooveStyle = i;
        pushGenerationStep (list, step);
    }
    ASSERT_EQ (list.size(), generationHistoryLimit);
    EXPECT_EQ (list.front().grooveStyle, 1) << "the first state is lost";
    EXPECT_EQ (list.back().grooveStyle, 30);
}

TEST (GenerationHistory, aLaneEntryHoldsFilePatternAndTuning)
{
    auto lane = laneWithContent (100, "/packs/a/bass.wav");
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
    EXPECT_FALSE (s.unlocked);
}
