/*
 * Installs a prepared sample on lane 3 and reads it back through the name, path, info and hold
 * accessors, then repeats the calls with lane numbers outside the range, which must read as empty
 * or false.
 */
#include "engine/RenderHarness.h"

#include <gtest/gtest.h>

TEST (LaneSampleAccessors, readTheLaneAndGiveDefaultsForBadLanes)
{
    RenderTestProcessor processor;
    // The 96000 frames at 48000 Hz are what make lengthSeconds come out as 2.0 below.
    auto sample = makeDc (96000, 0.5f, 48000.0);
    sample.isLoop = true;
    sample.bars = 2;
    sample.bpm = 120.0;
    sample.fileName = "groove.wav";
    processor.installPreparedSampleForTesting (3, sample);
    processor.changeLane (3, [] (LaneState& l) { l.samplePath = "/packs/a/groove.wav"; });

    EXPECT_EQ (processor.getLaneSampleName (3), "groove.wav");
    EXPECT_EQ (processor.getLaneSamplePath (3), "/packs/a/groove.wav");
    const auto info = processor.getLaneInfo (3);
    EXPECT_TRUE (info.hasSample);
    EXPECT_TRUE (info.isLoop);
    EXPECT_EQ (info.loopBars, 2);
    EXPECT_DOUBLE_EQ (info.fileBpm, 120.0);
    EXPECT_DOUBLE_EQ (info.lengthSeconds, 2.0);
    EXPECT_FALSE (processor.getLaneInfo (4).hasSample);

    processor.setLaneHold (6, true);
    EXPECT_TRUE (processor.isLaneHeld (6));
    processor.setLaneHold (6, false);
    EXPECT_FALSE (processor.isLaneHeld (6));

    // Lanes run from 0 to 8, so 9 is the first number past the end.
    for (int bad : { -1, 9, 1 << 30 })
    {
        processor.setLaneHold (bad, true);
        EXPECT_FALSE (processor.isLaneHeld (bad));
        EXPECT_TRUE (processor.getLaneSamplePath (bad).isEmpty());
        EXPECT_TRUE (processor.getLaneSampleName (bad).isEmpty());
        EXPECT_FALSE (processor.getLaneInfo (bad).hasSample);
    }
}
