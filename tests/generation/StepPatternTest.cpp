/*
 * Checks the seeded step pattern generator, the rules it writes steps with, and the functions that
 * put a pattern into a lane. Rates and fixed hits go through observe, which draws many patterns
 * from one seeded generator and tallies per step how often it sounds and with which velocities and
 * delays. Tests of exact equality instead run two generators from equal seeds, so a difference in
 * the draws taken shows up as well. The results depend on the order of draws, so an added or
 * removed draw in the generator shifts what these seeds produce.
 */
#include "generation/LanePattern.h"
#include "generation/StepPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace
{
// What many seeded draws of one request produced, step by step.
struct Observed
{
    // Counts only the patterns observe kept. At 0, always and never both hold and share is not a
    // number, so a wanted length has to turn up among the draws.
    int patterns = 0;
    std::array<int, maxSteps> onCount {};
    std::array<std::set<int>, maxSteps> velocities;
    std::array<std::set<int>, maxSteps> delays;

    bool always (int i) const { return onCount[(size_t) i] == patterns; }
    bool sometimes (int i) const { return onCount[(size_t) i] > 0 && onCount[(size_t) i] < patterns; }
    bool never (int i) const { return onCount[(size_t) i] == 0; }
    double share (int i) const { return onCount[(size_t) i] / (double) patterns; }
};

Observed observe (StepPatternRequest request, int runs, int wantedLength = 0, juce::int64 seed = 1234)
{
    juce::Random random (seed);
    Observed o;
    for (int run = 0; run < runs; ++run)
    {
        const auto p = generateStepPattern (request, random);
        // A skipped pattern has still used its draws, so the filter does not change the patterns
        // that follow. With wantedLength 0 both lengths count, and each short pattern lowers the
        // share of the steps from 16 up.
        if (wantedLength != 0 && p.length != wantedLength)
            continue;
        ++o.patterns;
        for (int i = 0; i < p.length; ++i)
            if (p.steps[(size_t) i])
            {
                ++o.onCount[(size_t) i];
                o.velocities[(size_t) i].insert (p.stepVel[(size_t) i]);
                o.delays[(size_t) i].insert (p.stepDelay[(size_t) i]);
            }
    }
    return o;
}

StepPatternRequest request (int type, int style, float density = 0.0f, bool fills = false)
{
    StepPatternRequest r;
    r.type = type;
    r.style = style;
    r.density = density;
    r.fills = fills;
    return r;
}

// Compares the arrays in full, so what lies past length has to match as well.
bool samePattern (const StepPattern& a, const StepPattern& b)
{
    return a.length == b.length && a.steps == b.steps && a.stepVel == b.stepVel && a.stepDelay == b.stepDelay;
}
} // namespace

//==============================================================================
TEST (StepPatternRules, drawClampAndWrite)
{
    StepPattern pattern;
    juce::Random random (5);
    StepPatternRules rules (pattern, random);

    for (int k = 0; k < 200; ++k)
    {
        EXPECT_FALSE (rules.chance (0.0f));
        EXPECT_TRUE (rules.chance (1.0f));
        // The upper end is excluded: 46 - 10 = 36 may come, 46 + 10 = 56 may not.
        const int v = rules.jitter (46, 10);
        EXPECT_GE (v, 36);
        EXPECT_LE (v, 55);
    }

    for (auto [v, expected] : std::vector<std::pair<int, int>> { { -5, 1 }, { 1, 1 }, { 2, 2 }, { 127, 127 }, { 128, 127 } })
        EXPECT_EQ (StepPatternRules::clampVelocity (v), expected) << v;

    // Steps outside the pattern are dropped, while the values of a valid step are clamped:
    // velocity 300 becomes 127 and delay 9 becomes 3. The count below shows that nothing else was
    // switched on.
    rules.setStep (-1, 90, 0);
    rules.setStep (16, 90, 0);   // beyond the 16-step length
    rules.setStep (5, 300, 9);
    EXPECT_EQ (std::count (pattern.steps.begin(), pattern.steps.end(), true), 1);
    EXPECT_TRUE (pattern.steps[5]);
    EXPECT_EQ (pattern.stepVel[5], 127);
    EXPECT_EQ (pattern.stepDelay[5], 3);
}

TEST (StepPatternGenerator, firstBarHitsAtDensityZero)
{
    // Per lane type and style, over many draws at density 0 without fills: the steps of the first
    // bar that are always on (with their velocity) and those that are sometimes on; every other
    // step never sounds.
    struct Row
    {
        int type, style;
        std::map<int, int> always;
        std::set<int> sometimes;
    };
    const std::set<int> odd { 1, 3, 5, 7, 9, 11, 13, 15 };
    // Rows read as type, style, fixed steps with their velocities, possible steps: type 1 style 3
    // has 108 on 4 and 12, and may sound on 7, 10 and 15. Patterns of both lengths are pooled, so
    // a step that sounds in only one of the lengths belongs with the possible ones.
    const std::vector<Row> table {
        { 0, 0, { { 0, 118 }, { 4, 112 }, { 8, 112 }, { 12, 112 } }, {} },
        { 0, 3, { { 0, 118 }, { 4, 112 }, { 8, 112 }, { 12, 112 } }, {} },
        { 1, 0, { { 4, 108 }, { 12, 108 } }, { 15 } },
        { 1, 1, { { 4, 108 }, { 12, 108 } }, { 15 } },
        { 1, 2, { { 4, 108 }, { 12, 108 } }, { 15 } },
        { 1, 3, { { 4, 108 }, { 12, 108 } }, { 7, 10, 15 } },
        { 2, 0, { { 2, 104 }, { 6, 96 }, { 10, 104 }, { 14, 96 } }, odd },
        { 2, 1, { { 2, 104 }, { 6, 96 }, { 10, 104 }, { 14, 96 } }, odd },
        { 2, 2, { { 2, 104 }, { 6, 96 }, { 10, 104 }, { 14, 96 } }, odd },
        { 2, 3, { { 2, 110 }, { 6, 102 }, { 10, 110 }, { 14, 102 } }, odd },
        { 3, 0, { { 3, 92 }, { 11, 86 } }, { 1, 5, 7, 9, 13, 14, 15 } },
        { 3, 1, { { 3, 92 }, { 6, 86 }, { 11, 86 }, { 14, 86 } }, { 1, 5, 7, 9, 13, 15 } },
        { 3, 2, { { 3, 92 }, { 7, 86 }, { 11, 86 } }, { 1, 5, 9, 13, 14, 15 } },
        { 3, 3, { { 3, 92 }, { 6, 86 }, { 11, 86 }, { 14, 86 } }, { 1, 5, 7, 9, 13, 15 } },
        { 4, 0, { { 3, 88 }, { 15, 80 } }, { 1, 5, 7, 9, 10, 11, 13 } },
        { 4, 1, { { 5, 88 }, { 9, 88 }, { 15, 80 } }, { 1, 3, 7, 10, 11, 13 } },
        { 4, 2, { { 3, 88 }, { 7, 88 }, { 15, 80 } }, { 1, 5, 9, 10, 11, 13 } },
        { 4, 3, { { 1, 88 }, { 9, 88 }, { 12, 88 }, { 15, 80 } }, { 3, 5, 7, 10, 11, 13 } },
        { 5, 0, { { 2, 108 }, { 6, 100 }, { 10, 104 } }, { 14, 15 } },
        { 5, 1, { { 2, 108 }, { 6, 100 }, { 10, 106 }, { 14, 98 } }, { 5, 11 } },
        { 5, 2, { { 0, 102 }, { 6, 100 }, { 10, 104 } }, { 3, 14 } },
        { 5, 3, { { 2, 110 }, { 6, 102 }, { 10, 106 }, { 14, 98 } }, { 3, 7, 11, 15 } },
        { 6, 0, { { 2, 98 }, { 10, 96 } }, { 5, 13 } },
        { 6, 1, { { 2, 98 }, { 10, 96 } }, { 6, 13 } },
        { 6, 2, { { 2, 96 }, { 6, 88 }, { 10, 96 }, { 14, 88 } }, {} },
        { 6, 3, { { 2, 100 }, { 10, 98 } }, { 3, 6, 11, 13 } },
        { 7, 0, { { 0, 100 } }, {} },
        { 7, 3, { { 0, 100 } }, { 6, 10 } },
        { 8, 1, {}, { 0, 15 } },
        { 9, 2, { { 0, 100 } }, {} },
    };

    for (const auto& row : table)
    {
        // A possible step must both sound and stay silent at least once in 400 draws; the fixed
        // seed keeps that from varying between runs.
        const auto o = observe (request (row.type, row.style), 400);
        for (int i = 0; i < 16; ++i)
        {
            SCOPED_TRACE (testing::Message() << "type " << row.type << " style " << row.style << " step " << i);
            if (row.always.count (i) != 0)
            {
                EXPECT_TRUE (o.always (i));
                EXPECT_EQ (o.velocities[(size_t) i], std::set<int> { row.always.at (i) });
            }
            else if (row.sometimes.count (i) != 0)
                EXPECT_TRUE (o.sometimes (i));
            else
                EXPECT_TRUE (o.never (i));
        }
    }
}

TEST (StepPatternGenerator, secondBarRulesAndFills)
{
    // Fills end CLAP and HI-HAT patterns (always 32 steps) with fixed hits that replace ghosts.
    const auto clap = observe (request (1, 0, 1.0f, true), 300);
    EXPECT_TRUE (clap.never (29));
    EXPECT_TRUE (clap.always (30) && clap.always (31));
    EXPECT_EQ (clap.velocities[31], std::set<int> { 100 });
    EXPECT_EQ (clap.delays[31], std::set<int> { 0 });
    const auto clapStyle2 = observe (request (1, 2, 0.0f, true), 300);
    EXPECT_EQ (clapStyle2.velocities[29], std::set<int> { 70 });
    EXPECT_TRUE (clapStyle2.always (29));

    const auto hats = observe (request (2, 0, 1.0f, true), 300);
    for (auto [step, velocity] : std::vector<std::pair<int, int>> { { 28, 56 }, { 29, 68 }, { 30, 96 }, { 31, 92 } })
    {
        EXPECT_TRUE (hats.always (step)) << step;
        EXPECT_EQ (hats.velocities[(size_t) step], std::set<int> { velocity }) << step;
    }

    // Two-bar patterns of the other types, density 0, no fills.
    const auto perc = observe (request (3, 0), 600, 32);
    EXPECT_TRUE (perc.sometimes (31));   // the pick-up comes whatever the fills flag says
    // Other velocities may occur on 31 as well, so 80 only has to be among them.
    EXPECT_TRUE (perc.velocities[31].count (80) == 1);

    const auto bass = observe (request (5, 0), 600, 32);
    EXPECT_TRUE (bass.always (6));
    // The hit of step 6 returns in the second bar at 6 + 16 = 22 or, shifted, at 23, so each of
    // the two sounds in some patterns but not in all.
    EXPECT_TRUE (bass.sometimes (22) && bass.sometimes (23));   // the shift, though style 0 has no rule at 7
    EXPECT_EQ (bass.velocities[23], std::set<int> { 92 });

    const auto vocal = observe (request (7, 0), 600, 32);
    for (int i = 1; i < 32; ++i)
        EXPECT_TRUE (vocal.never (i)) << i;   // step 24's chance is 0 at density 0

    const auto fx = observe (request (8, 0), 600, 32);
    EXPECT_TRUE (fx.always (31));
    EXPECT_TRUE (fx.sometimes (0));
    EXPECT_TRUE (fx.never (15));
    EXPECT_EQ (fx.velocities[0], std::set<int> { 110 });

    const auto topLoop = observe (request (9, 0), 300, 32);
    // Step 0 is not copied to the second bar: 16, its counterpart, stays silent.
    EXPECT_TRUE (topLoop.always (0));
    EXPECT_TRUE (topLoop.never (16));
}

TEST (StepPatternGenerator, chancesComeAtTheirRates)
{
    struct Case
    {
        const char* what;
        StepPatternRequest request;
        std::vector<int> steps;   // steps whose on-share is measured together
        double expected;
        // 0 pools both lengths; 32 is for second-bar steps of types whose length may be 16, where
        // short patterns would lower the share.
        int wantedLength;
    };
    const std::vector<Case> cases {
        { "clap ghost, style 3, full density", request (1, 3, 1.0f), { 7, 23 }, 0.35, 0 },
        { "hat ghosts, style 0, half density", request (2, 0, 0.5f), { 1, 3, 5, 7, 9, 11, 13, 15 }, 0.475, 0 },
        { "hat late ghosts, style 3, density 0", request (2, 3, 0.0f), { 3, 7, 11, 15 }, 0.62, 0 },
        { "bass shift onto step 23, style 0", request (5, 0, 0.0f), { 23 }, 0.30, 32 },
        { "vocal step 24, styles 0..2, density 0.6", request (7, 1, 0.6f), { 24 }, 0.21, 32 },
    };
    for (const auto& c : cases)
    {
        const auto o = observe (c.request, 4000, c.wantedLength, 99);
        double share = 0.0;
        for (int s : c.steps)
            share += o.share (s);
        share /= (double) c.steps.size();
        // One step at rate 0.35 over 4000 draws has a standard deviation near 0.0075, so 0.03
        // allows about four of them.
        EXPECT_NEAR (share, c.expected, 0.03) << c.what;
    }

    juce::Random random (3);
    int shortPatterns = 0;
    for (int k = 0; k < 4000; ++k)
        shortPatterns += generateStepPattern (request (6, 0), random).length == 16 ? 1 : 0;
    EXPECT_NEAR (shortPatterns / 4000.0, shortPatternChance, 0.03);
}

TEST (StepPatternGenerator, densityOutsideItsRangeActsAsTheNearestEnd)
{
    // NaN has no nearest end and fails every ordered comparison, so its meaning is pinned here to
    // 0.
    for (auto [given, meant] : std::vector<std::pair<float, float>> {
             { 5.0f, 1.0f }, { -2.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } })
        for (int type = 0; type < 10; ++type)
        {
            // Equal seeds make the check strict: a density that led to one draw more or less would
            // change the steps after it.
            juce::Random a (42), b (42);
            EXPECT_TRUE (samePattern (generateStepPattern (request (type, 3, given, true), a),
                                      generateStepPattern (request (type, 3, meant, true), b)))
                << "type " << type << " density " << given;
        }
}

TEST (StepPatternGenerator, unknownTypesGiveSilentPatternsAfterTheLengthDraw)
{
    for (int type : { -1, 10, 15, 1000 })
    {
        juce::Random random (8), reference (8);
        const auto p = generateStepPattern (request (type, 0, 1.0f, true), random);
        EXPECT_TRUE (p.length == 16 || p.length == 32);
        EXPECT_EQ (std::count (p.steps.begin(), p.steps.end(), true), 0) << type;
        reference.nextFloat();
        EXPECT_EQ (random.nextFloat(), reference.nextFloat()) << type;   // exactly one draw taken
    }
}

TEST (StepPatternGenerator, everyPatternKeepsItsInvariants)
{
    juce::Random random (2024);
    for (int k = 0; k < 5000; ++k)
    {
        // The upper ends are excluded, so type runs from -1 to 11 and style from -2 to 5; density
        // runs from -0.3 to just under 1.3. Separate statements fix the order of these draws,
        // which as arguments of one call would be up to the compiler.
        const int type = random.nextInt ({ -1, 12 });
        const int style = random.nextInt ({ -2, 6 });
        const float density = random.nextFloat() * 1.6f - 0.3f;
        const auto p = generateStepPattern (request (type, style, density, random.nextBool()), random);

        ASSERT_TRUE (p.length == 16 || p.length == 32);
        if (type == 0)
        {
            ASSERT_EQ (p.length, 16);
        }
        if (type == 1 || type == 2)
        {
            ASSERT_EQ (p.length, 32);
        }
        for (int i = 0; i < maxSteps; ++i)
        {
            const auto s = (size_t) i;
            // Entries past the length must stay off at velocity 100 and delay 0, because
            // samePattern and the lane test compare whole arrays.
            if (i >= p.length)
            {
                ASSERT_FALSE (p.steps[s]);
                ASSERT_EQ (p.stepVel[s], 100);
                ASSERT_EQ (p.stepDelay[s], 0);
            }
            ASSERT_GE (p.stepVel[s], 1);
            ASSERT_LE (p.stepVel[s], 127);
            ASSERT_LE (p.stepDelay[s], 3);
        }
    }
}

//==============================================================================
TEST (LanePattern, writesTheDrawnPatternIntoTheLane)
{
    LaneState lane;
    lane.category = -1;   // lane 4 then draws a PERC 2 pattern
    lane.density = 0.0f;
    // Filling the lane first lets an entry that the write skips show up as a leftover 1 or 3.
    lane.steps.fill (1);
    lane.stepDelay.fill (3);

    juce::Random random (17), reference (17);
    writeGeneratedPattern (lane, 4, 2, false, random);
    const auto expected = generateStepPattern (request (4, 2), reference);

    EXPECT_EQ (lane.patternLength, expected.length);
    for (size_t i = 0; i < (size_t) maxSteps; ++i)
    {
        EXPECT_EQ (lane.steps[i] != 0, expected.steps[i]) << i;
        EXPECT_EQ (lane.stepVel[i], expected.stepVel[i]) << i;
        EXPECT_EQ (lane.stepDelay[i], expected.stepDelay[i]) << i;
    }
}

TEST (LanePattern, openHatLanesPlayOffBeats)
{
    LaneState lane;
    lane.category = 2;
    lane.subtype = 11;
    lane.density = 1.0f;

    juce::Random random (77);
    int offBeats = 0, offBeatSlots = 0, pickUps = 0, pickUpSlots = 0;
    for (int k = 0; k < 2000; ++k)
    {
        // k % 4 runs through styles 0 to 3, and density 1 with fills on is the busiest request;
        // the open hat rules have to hold for all of them.
        writeGeneratedPattern (lane, 2, k % 4, true, random);
        ASSERT_EQ (lane.patternLength, 32);
        for (int i = 0; i < 32; ++i)
        {
            const auto s = (size_t) i;
            ASSERT_EQ (lane.stepDelay[s], 0);
            ASSERT_TRUE (lane.steps[s] == 0 || i % 4 >= 2) << "no open hat on the beat or just after it";
            if (i % 4 == 2)
            {
                ++offBeatSlots;
                offBeats += lane.steps[s];
                if (lane.steps[s] != 0)
                {
                    // Steps 2, 10, 18 and 26 are the stronger off-beats at 104; 6, 14, 22 and 30
                    // get 94.
                    ASSERT_EQ (lane.stepVel[s], i % 8 == 2 ? 104 : 94);
                }
            }
            if (i % 4 == 3)
            {
                ++pickUpSlots;
                pickUps += lane.steps[s];
                if (lane.steps[s] != 0)
                {
                    ASSERT_EQ (lane.stepVel[s], 62);
                }
            }
        }
    }
    // 2000 patterns with 8 slots each give 16000 samples per rate, a standard deviation near
    // 0.002, so 0.01 leaves room for about four.
    EXPECT_NEAR (offBeats / (double) offBeatSlots, 0.92, 0.01);
    EXPECT_NEAR (pickUps / (double) pickUpSlots, 0.10, 0.01);
}

TEST (LanePattern, kickRuleKeepsFourOnTheFloor)
{
    juce::Random random (1);

    // A generated kick pattern already is four on the floor: nothing changes, 118 on step 0 stays.
    LaneState kick;
    writeGeneratedPattern (kick, 0, 1, true, random);
    // False means the lane was left alone. A reset would write 112 everywhere and lose the accent
    // of 118 on step 0.
    EXPECT_FALSE (applyKickRule (kick, 0));
    EXPECT_EQ (kick.stepVel[0], 118);

    // A kick lane that carries the OPEN HAT sub-type draws open hats, then is reset.
    LaneState openHatKick;
    // Category 0 makes lane 3 a kick lane: an explicit category outranks the lane index.
    openHatKick.category = 0;
    openHatKick.subtype = 11;
    writeGeneratedPattern (openHatKick, 3, 0, false, random);
    EXPECT_TRUE (applyKickRule (openHatKick, 3));
    EXPECT_EQ (openHatKick.patternLength, 16);
    for (size_t i = 0; i < (size_t) maxSteps; ++i)
    {
        // The reset covers all maxSteps entries, not just the 16 in use.
        EXPECT_EQ (openHatKick.steps[i], i % 4 == 0 ? 1 : 0) << i;
        EXPECT_EQ (openHatKick.stepVel[i], 112) << i;
        EXPECT_EQ (openHatKick.stepDelay[i], 0) << i;
    }

    // Four on the floor at 32 steps is not the rule's pattern; other lanes are never touched.
    LaneState longKick;
    longKick.patternLength = 32;
    // The hits are right for one bar, but at 32 steps the second bar would be silent.
    for (size_t i = 0; i < 16; i += 4)
        longKick.steps[i] = 1;
    EXPECT_TRUE (applyKickRule (longKick, 0));
    EXPECT_EQ (longKick.patternLength, 16);

    LaneState clap;
    clap.steps[3] = 1;
    EXPECT_FALSE (applyKickRule (clap, 1));
    // Lane 0 is a kick lane by its index, and category 5 takes it out of the rule.
    clap.category = 5;
    EXPECT_FALSE (applyKickRule (clap, 0));
    EXPECT_EQ (clap.steps[3], 1);
}
