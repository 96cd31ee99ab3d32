/*
 * Pins down the automatic transposition of a lane in two table-driven tests. The first checks the
 * whole-semitone distance between two keys on its own. The second sets up a lane with a target and
 * a detected key, runs the update on it and reads the shift it stores. That stored shift combines
 * the key distance with a correction in cents, and comes out as zero when the lane is not melodic
 * or a key is absent.
 */
#include "library/LaneAutoTranspose.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int bassLane = 5, hatLane = 2;

LaneState melodicLane (int targetRoot, bool targetMinor, int root, bool minor)
{
    LaneState lane;
    // Category 6 counts as melodic, so a lane built here takes a shift until a test changes its
    // category.
    lane.category = 6;
    lane.targetRoot = targetRoot;
    lane.targetMinor = targetMinor;
    lane.keyKnown = true;
    lane.detectedRoot = root;
    lane.detectedMinor = minor;
    return lane;
}
} // namespace

TEST (KeyShift, MovesThroughTheRelativeMinor)
{
    struct Row { const char* what; int targetRoot; bool targetMinor; int root; bool minor; int expected; };
    // Unlike modes are compared through the relative major: D minor (2) counts as F (5), so a C
    // major sample moves up 5. The distance is then folded to the shorter way round, so 7 becomes
    // -5, while a tie of 6 is always returned as +6.
    const Row rows[] = {
        { "C major target, A minor sample", 0, false, 9, true, 0 },
        { "D minor target, C major sample", 2, true, 0, false, 5 },
        { "seven up goes five down", 7, false, 0, false, -5 },
        { "six up stays up", 6, true, 0, true, 6 },
        { "six down goes up", 0, true, 6, true, 6 },
        { "one down", 11, false, 0, false, -1 },
        { "same key", 4, true, 4, true, 0 },
        { "roots beyond 11 wrap", 14, true, 24, true, 2 },
        { "negative detected root wraps", 0, true, -3, true, 3 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (keyShiftSemitones (row.targetRoot, row.targetMinor, row.root, row.minor), row.expected) << row.what;
}

TEST (LaneAutoTranspose, FollowsCategoryTargetAndKey)
{
    struct Row { const char* what; LaneState lane; int laneIndex; double expected; };
    std::vector<Row> rows;

    rows.push_back ({ "D minor target, C major sample", melodicLane (2, true, 0, false), 0, 5.0 });

    // A minor already fits C major, so the key part is 0 and only the cents show: 30 cents sharp
    // gives -0.3 semitones.
    auto sharp = melodicLane (0, false, 9, true);
    sharp.centsKnown = true;
    sharp.detectedCents = 30.0;
    rows.push_back ({ "root note 30 cents sharp", sharp, 0, -0.3 });

    auto farSharp = sharp;
    farSharp.detectedCents = 80.0;
    rows.push_back ({ "cents clamped to 50", farSharp, 0, -0.5 });

    auto brokenCents = sharp;
    brokenCents.detectedCents = std::numeric_limits<double>::quiet_NaN();
    rows.push_back ({ "non-finite cents ignored", brokenCents, 0, 0.0 });

    auto centsUnknown = sharp;
    centsUnknown.centsKnown = false;
    rows.push_back ({ "cents only for a root note", centsUnknown, 0, 0.0 });

    auto noTarget = melodicLane (-1, false, 0, false);
    rows.push_back ({ "no target key", noTarget, 0, 0.0 });

    auto noKey = melodicLane (2, true, 0, false);
    noKey.keyKnown = false;
    rows.push_back ({ "no valid key", noKey, 0, 0.0 });

    for (int category : { 0, 4, 8, 9, 13 })
    {
        auto drum = melodicLane (2, true, 0, false);
        drum.category = category;
        rows.push_back ({ "not melodic", drum, 0, 0.0 });
    }

    // A category of -1 leaves the choice to the lane index, so the same lane shifts by 5 at the
    // bass index and by nothing at the hat index.
    auto ownBass = melodicLane (2, true, 0, false);
    ownBass.category = -1;
    rows.push_back ({ "category from the bass lane", ownBass, bassLane, 5.0 });
    rows.push_back ({ "category from the hat lane", ownBass, hatLane, 0.0 });

    for (auto& row : rows)
    {
        // Starting from 99 proves that the update writes its result even where that result is 0.
        row.lane.autoTranspose = 99.0;
        updateLaneAutoTranspose (row.lane, row.laneIndex);
        EXPECT_DOUBLE_EQ (row.lane.autoTranspose, row.expected) << row.what;
    }
}
