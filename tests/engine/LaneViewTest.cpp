/*
 * Builds LaneView objects from LaneState values and checks what is derived on the way: pitch,
 * category and frame count. It also covers the counter and default volume helpers.
 */
#include "engine/LaneView.h"

#include <gtest/gtest.h>

TEST (LaneView, pitchAndCategoryFollowTheLaneKind)
{
    struct Case { bool isLoop; int semitones; double autoTranspose; double pitch; };
    // A one-shot adds both values, 2 - 1.5 = 0.5, while a loop ignores autoTranspose and stays at
    // 2.
    const Case cases[] = { { false, 2, -1.5, 0.5 }, { true, 2, -1.5, 2.0 }, { false, -12, 0.0, -12.0 } };
    for (const auto& c : cases)
    {
        LaneState lane;
        lane.isLoop = c.isLoop;
        lane.semitones = c.semitones;
        lane.autoTranspose = c.autoTranspose;
        EXPECT_DOUBLE_EQ (LaneView::fromLane (lane, 3).pitch, c.pitch);
    }

    LaneState lane;
    EXPECT_EQ (LaneView::fromLane (lane, 4).effectiveCategory, 4);
    // Category 0 is a real choice and must not be taken for "unset", which falls back to the lane
    // index.
    lane.category = 0;
    EXPECT_EQ (LaneView::fromLane (lane, 4).effectiveCategory, 0);
}

TEST (LaneView, viewSharesTheLaneBufferAndCountsFrames)
{
    LaneState lane;
    EXPECT_EQ (LaneView::fromLane (lane, 0).frames, 0);

    lane.playBuffer = std::make_shared<juce::AudioBuffer<float>> (2, 1234);
    const auto view = LaneView::fromLane (lane, 0);
    EXPECT_EQ (view.frames, 1234);
    EXPECT_EQ (view.sample.get(), lane.playBuffer.get());
}

TEST (LaneDefaults, counterWrapsAndVolumesFollowTheDbTable)
{
    // Wrapping must be deliberate, since overflowing a signed integer with a plain increment is
    // undefined in C++.
    int32_t counter = std::numeric_limits<int32_t>::max();
    bumpCounter (counter);
    EXPECT_EQ (counter, std::numeric_limits<int32_t>::min());

    // KICK, CLAP, HI-HAT, PERC 1, PERC 2, BASS, SYNTH, VOCAL, TOP LOOP.
    const double expectedDb[laneCount] = { -10, -15, -15, -18, -18, -13, -20, -15, -16 };
    for (int lane = 0; lane < laneCount; ++lane)
        EXPECT_NEAR (defaultLaneVolume (lane), std::pow (10.0, expectedDb[lane] / 20.0), 1e-6) << lane;
    // Lanes outside the range take the volume of the nearest end.
    EXPECT_FLOAT_EQ (defaultLaneVolume (-3), defaultLaneVolume (0));
    EXPECT_FLOAT_EQ (defaultLaneVolume (42), defaultLaneVolume (8));
}
