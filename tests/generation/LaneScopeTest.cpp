/*
 * Checks how a lane relates to the packs the user has selected, and what is cleared or kept when a
 * lane is emptied. Both tests use giveSample to put a silent buffer, a path and a name into a lane
 * through changeLane, then ask the probe for the result. No sample file is written to disk, so the
 * scope answers rest on paths and on the rows handed to setLibrary.
 */
#include "generation/GenerationTestSupport.h"
#include "support/LogReader.h"

#include <gtest/gtest.h>

namespace
{
void giveSample (GenerationProbe& processor, int lane, const juce::File& file)
{
    processor.changeLane (lane, [&file] (LaneState& l) {
        l.playBuffer = l.sourceBuffer = std::make_shared<juce::AudioBuffer<float>> (2, 4410);
        l.samplePath = file.getFullPathName();
        l.name = file.getFileName();
        l.isLoop = true;
    });
}
} // namespace

TEST (LaneScope, aLaneIsOutsideOnlyWhenItsFileBelongsToAnUnselectedPack)
{
    GenerationProbe processor;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto packA = home.getChildFile ("scope/A"), packB = home.getChildFile ("scope/B");
    const auto rowInA = packA.getChildFile ("kick_loop.wav"), rowInB = packB.getChildFile ("kick_loop.wav");
    const auto unindexedInB = packB.getChildFile ("new/clap_loop.wav");
    const auto elsewhere = home.getChildFile ("elsewhere/bass_loop.wav");

    // The last argument selects packs by their index in the first list: empty here, and { 0 }
    // further down, which selects packA alone.
    processor.setLibrary ({ packA, packB }, { { rowInA, 0, 0, true }, { rowInB, 0, 1, true } }, {});
    giveSample (processor, 0, rowInB);
    EXPECT_FALSE (processor.outsideScope (0)) << "no pack selected: everything is inside";

    processor.setLibrary ({ packA, packB }, { { rowInA, 0, 0, true }, { rowInB, 0, 1, true } }, { 0 });
    // The third file has no row in the library but lies under packB, so its folder alone must put
    // it outside. The fourth belongs to neither pack and must stay inside.
    const struct { juce::File file; bool outside; } cases[] = {
        { rowInA, false }, { rowInB, true }, { unindexedInB, true }, { elsewhere, false },
    };
    for (const auto& c : cases)
    {
        giveSample (processor, 0, c.file);
        EXPECT_EQ (processor.outsideScope (0), c.outside) << c.file.getFullPathName();
    }

    processor.changeLane (0, [] (LaneState& l) { l.playBuffer.reset(); });
    EXPECT_FALSE (processor.outsideScope (0)) << "an empty lane is never outside";
    // Lanes run from 0 to 8, so 9 is one past the last and must simply give false.
    EXPECT_FALSE (processor.outsideScope (9));
}

TEST (LaneScope, emptyingALaneKeepsItsContentInHistoryAndItsPattern)
{
    GenerationProbe processor;
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("p/bass_loop.wav");
    giveSample (processor, 5, file);
    // Moves the fields away from their empty values, so that a field which the emptying skips
    // shows up below.
    processor.changeLane (5, [] (LaneState& l) {
        l.steps[7] = 1;
        l.semitones = 3;
        l.editOps.push_back ({});
        l.activeOps = 1;
        l.cuts = { 0.5f };
        l.trimStart = 0.2f;
        l.overviewMax.fill (0.5f);
        l.contentRedo.push_back ({});
    });
    const auto before = processor.laneCopy (5);

    processor.empty (5);
    const auto after = processor.laneCopy (5);
    EXPECT_EQ (after.playBuffer, nullptr);
    EXPECT_EQ (after.sourceBuffer, nullptr);
    EXPECT_TRUE (after.samplePath.isEmpty());
    EXPECT_TRUE (after.name.isEmpty());
    EXPECT_FALSE (after.isLoop);
    EXPECT_TRUE (after.editOps.empty());
    EXPECT_EQ (after.activeOps, 0);
    EXPECT_TRUE (after.cuts.empty());
    EXPECT_FLOAT_EQ (after.trimStart, 0.0f);
    EXPECT_FLOAT_EQ (after.overviewMax[10], 0.0f);
    EXPECT_EQ (after.steps, before.steps) << "the pattern stays";
    EXPECT_EQ (after.semitones, 3) << "the tuning stays";
    // Only a change is required of the two counters, not a particular value.
    EXPECT_NE (after.restartCounter, before.restartCounter);
    EXPECT_NE (after.renderSerial, before.renderSerial);
    // Emptying must push one undo entry with the old sample and drop the redo entry added above.
    ASSERT_EQ (after.contentUndo.size(), 1u);
    EXPECT_EQ (after.contentUndo.back().samplePath, file.getFullPathName());
    EXPECT_TRUE (after.contentRedo.empty());

    const auto lines = readLogLines();
    EXPECT_GE (findLogLine (lines, "lane 5 emptied: the selected pack(s) have nothing for it"), 0);
}
