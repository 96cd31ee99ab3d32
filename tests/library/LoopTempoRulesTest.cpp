#include "library/LoopTempoRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (WarpTargetBpm, followsAKnownHostWithinAFactorOfTwo)
{
    struct Case { double fileBpm, hostBpm; bool known; double expected; };
    const Case cases[] = {
        { 124.0, 128.0, true, 128.0 },
        { 64.0, 128.0, true, 128.0 },    // ratio 0.5
        { 256.0, 128.0, true, 128.0 },   // ratio 2
        { 63.9, 128.0, true, 0.0 },
        { 256.1, 128.0, true, 0.0 },
        { 124.0, 128.0, false, 0.0 },    // host tempo not reported yet
        { 0.0, 128.0, true, 0.0 },       // the loop has no tempo
        { -120.0, 128.0, true, 0.0 },
        { 124.0, 0.0, true, 0.0 },
        { nan, 128.0, true, 0.0 },
        { 124.0, nan, true, 0.0 },
        { inf, 128.0, true, 0.0 },
        { 124.0, inf, true, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (warpTargetBpm (c.fileBpm, c.hostBpm, c.known), c.expected) << c.fileBpm << " " << c.hostBpm << " " << c.known;
}

TEST (LoopNeedsRerender, comparesTheRenderTempoWithWhatWarpingWouldGive)
{
    struct Case { double fileBpm, hostBpm; bool known; double renderBpm; bool expected; };
    const Case cases[] = {
        { 124.0, 128.0, false, 0.0, false },     // not warped, and it need not be
        { 124.0, 128.0, false, 128.0, true },    // warped, but the host tempo is gone
        { 124.0, 120.0, true, 120.03, false },   // 0.00025: close enough
        { 124.0, 120.0, true, 120.05, true },
        { 124.0, 120.0, true, 119.95, true },
        { 124.0, 120.0, true, 120.0, false },
        { 124.0, 120.0, true, 0.0, true },       // never warped
        { 124.0, 120.0, true, -5.0, true },
        { 124.0, 300.0, true, 0.0, false },      // out of range: stays unwarped
        { 124.0, 300.0, true, 300.0, true },
        { 0.0, 120.0, true, 0.0, false },
        { 124.0, 120.0, true, nan, true },       // an unreadable render tempo counts as none
        { 124.0, 120.0, false, nan, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (loopNeedsRerender (c.fileBpm, c.hostBpm, c.known, c.renderBpm), c.expected)
            << c.fileBpm << " " << c.hostBpm << " " << c.known << " " << c.renderBpm;
}
