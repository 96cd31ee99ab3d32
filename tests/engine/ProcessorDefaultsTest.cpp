#include "engine/VantrelAudioProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorDefaults, firstSnapshotShowsLaneDefaults)
{
    VantrelAudioProcessor processor;
    const auto* s = processor.getPublishedSnapshot();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (s->lanes[0].steps[4], 1);
}
