/*
 * Checks three tempo rules of a loop against tables of inputs and answers: the tempo to warp to,
 * whether an existing render is out of date, and the double- or half-time reading nearest the
 * host. The rules share one convention: a tempo of 0 means unwarped, so a render tempo of 0 is up
 * to date just where the first rule gives 0. No audio is involved, and each row stands alone.
 */
#include "library/LoopTempoRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

// The limits 0.5 and 2 on file tempo over host tempo are included: 64 / 128 still warps, 63.9 /
// 128 = 0.499 does not. A refusal is 0 and an accepted answer is the host tempo itself, so the
// doubles can be compared exactly.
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

// The tolerance is relative to the target: 120.03 is 0.03 / 120 = 0.00025 off and kept, 120.05 is
// 0.0004 off and rendered again.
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

TEST (FoldLoopTempo, readsTheLoopInDoubleOrHalfTimeNearestTheHost)
{
    struct Case { double fileBpm; int bars; double hostBpm; bool known; double bpm; int foldedBars; };
    const Case cases[] = {
        { 97.0, 2, 200.0, true, 194.0, 4 },
        { 124.0, 2, 128.0, true, 124.0, 2 },     // already nearest
        { 160.0, 2, 60.0, true, 80.0, 1 },
        { 160.0, 1, 60.0, true, 160.0, 1 },      // half a bar is no loop length
        { 160.0, 4, 40.0, true, 40.0, 1 },       // two octaves
        { 70.0, 4, 200.0, true, 280.0, 16 },     // 280 is nearer 200 than 140 is
        { 97.0, 2, 200.0, false, 97.0, 2 },      // no host tempo
        { 0.0, 2, 200.0, true, 0.0, 2 },
        { 97.0, 0, 200.0, true, 97.0, 0 },
        { nan, 2, 200.0, true, nan, 2 },
        { 97.0, 2, inf, true, 97.0, 2 },
    };
    for (const auto& c : cases)
    {
        const auto reading = foldLoopTempo (c.fileBpm, c.bars, c.hostBpm, c.known);
        // NaN equals nothing, itself included, so this is how an expected NaN is recognised and
        // then looked for in the reading.
        if (c.bpm != c.bpm)
            EXPECT_NE (reading.bpm, reading.bpm);
        else
            EXPECT_DOUBLE_EQ (reading.bpm, c.bpm) << c.fileBpm << " x" << c.bars << " at " << c.hostBpm;
        EXPECT_EQ (reading.bars, c.foldedBars) << c.fileBpm << " x" << c.bars << " at " << c.hostBpm;
    }

    EXPECT_EQ (playedLoopBars (2, 97.0, 200.0), 4);
    EXPECT_EQ (playedLoopBars (2, 97.0, 0.0), 2);    // not warped: its own bars
    EXPECT_EQ (playedLoopBars (2, 97.0, nan), 2);
}
