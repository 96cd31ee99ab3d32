/*
 * Checks how random draws become a groove style, its fills and its swing, and how those reach the
 * groove settings and lane patterns. A draw is first parked in the generation protocol as the
 * pending style and fills; applying the settings then uses up the pending style, or draws one if
 * none is waiting. The processor has one seedable random source, so the number and order of draws
 * decide every later result, and reseeding must come right before the sequence being compared.
 */
#include "generation/GrooveStyle.h"
#include "generation/GenerationTestSupport.h"

#include <gtest/gtest.h>

TEST (GrooveStyle, drawsFallIntoTheStyleBands)
{
    // Each band includes its lower edge and excludes its upper one: 0.6999 is still style 3, 0.70
    // is already style 0. The widths are 0.70, 0.12, 0.10 and 0.08 for styles 3, 0, 1 and 2.
    const struct { float draw; int style; } cases[] = {
        { 0.0f, 3 }, { 0.6999f, 3 }, { 0.70f, 0 }, { 0.8199f, 0 }, { 0.82f, 1 },
        { 0.9199f, 1 }, { 0.92f, 2 }, { 0.9999f, 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (grooveStyleForDraw (c.draw), c.style) << c.draw;

    EXPECT_TRUE (grooveFillsForDraw (0.3999f));
    EXPECT_FALSE (grooveFillsForDraw (0.40f));
}

TEST (GrooveStyle, eachStyleHasItsSwing)
{
    // Styles outside 0 to 3 fall back to 0.22, the swing of style 0.
    const struct { int style; float swing; } cases[] = {
        { 0, 0.22f }, { 1, 0.18f }, { 2, 0.30f }, { 3, 0.27f }, { -1, 0.22f }, { 4, 0.22f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (grooveSwingForStyle (c.style), c.swing) << c.style;
}

TEST (GrooveStyle, seededDrawsRepeatAndFollowTheChances)
{
    GenerationProbe processor;
    auto drawSequence = [&processor] (juce::int64 seed)
    {
        // Reseeding at the start makes each call independent of the draws made before it.
        processor.seedGenerationRandomForTesting (seed);
        std::vector<std::pair<int, bool>> drawn;
        for (int i = 0; i < 20; ++i)
        {
            processor.drawGrooveStyle();
            drawn.emplace_back (processor.generationProtocol.pendingStyle(), processor.generationProtocol.pendingFills());
        }
        return drawn;
    };
    EXPECT_EQ (drawSequence (42), drawSequence (42));
    EXPECT_NE (drawSequence (42), drawSequence (43));

    // Two draws per pick, in order: style first, then fills.
    processor.seedGenerationRandomForTesting (7);
    // A second generator with the same seed predicts each draw. An extra, missing or swapped draw
    // in the pick would shift the two sequences against each other and fail from there on.
    juce::Random reference (7);
    for (int i = 0; i < 50; ++i)
    {
        processor.drawGrooveStyle();
        EXPECT_EQ (processor.generationProtocol.pendingStyle(), grooveStyleForDraw (reference.nextFloat()));
        EXPECT_EQ (processor.generationProtocol.pendingFills(), grooveFillsForDraw (reference.nextFloat()));
    }

    // Continues the sequence seeded with 7, so the counts are the same in each run. For a chance
    // of 0.70 over 20000 draws the standard deviation is about 0.003, well inside the tolerance of
    // 0.02.
    std::array<int, 4> counts {};
    int fills = 0;
    const int runs = 20000;
    for (int i = 0; i < runs; ++i)
    {
        processor.drawGrooveStyle();
        ++counts[(size_t) processor.generationProtocol.pendingStyle()];
        fills += processor.generationProtocol.pendingFills() ? 1 : 0;
    }
    EXPECT_NEAR (counts[3] / (double) runs, 0.70, 0.02);
    EXPECT_NEAR (counts[0] / (double) runs, 0.12, 0.015);
    EXPECT_NEAR (counts[1] / (double) runs, 0.10, 0.015);
    EXPECT_NEAR (counts[2] / (double) runs, 0.08, 0.015);
    EXPECT_NEAR (fills / (double) runs, 0.40, 0.02);
}

TEST (GrooveStyle, settingsTakeThePendingStyleAndKeepAUserSwing)
{
    GenerationProbe processor;
    // Starts at 16 so that the change to 32 made by applying the settings is visible.
    processor.grooveSettings.setStepCount (16);
    processor.generationProtocol.drawNext (2, true);
    processor.applyGrooveSettingsNow();
    EXPECT_EQ (processor.grooveSettings.grooveStyle(), 2);
    EXPECT_TRUE (processor.grooveSettings.grooveFills());
    EXPECT_TRUE (processor.generationProtocol.pendingFills()) << "the drawn fills stay until the next draw";
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), 0.30f);
    EXPECT_EQ (processor.grooveSettings.stepCount(), 32);
    // -1 means no style is waiting, so the same draw is not applied twice.
    EXPECT_EQ (processor.generationProtocol.pendingStyle(), -1);

    // Nothing drawn ahead: a style is drawn now.
    processor.grooveSettings.setSwingUser (true);
    processor.grooveSettings.setSwing (0.61f);
    processor.applyGrooveSettingsNow();
    // The draw is not seeded here, so only the range of the style can be checked.
    EXPECT_GE (processor.grooveSettings.grooveStyle(), 0);
    EXPECT_LE (processor.grooveSettings.grooveStyle(), 3);
    EXPECT_FLOAT_EQ (processor.grooveSettings.swing(), 0.61f);
    EXPECT_EQ (processor.generationProtocol.pendingStyle(), -1);
}

TEST (GrooveStyle, seededPatternDrawsRepeat)
{
    GenerationProbe processor;
    // Style and fills are fixed, so the seed is the only difference between the runs.
    processor.grooveSettings.setGrooveStyle (3);
    processor.grooveSettings.setGrooveFills (true);
    auto patternsOf = [&processor] (juce::int64 seed)
    {
        processor.seedGenerationRandomForTesting (seed);
        std::vector<std::array<uint8_t, maxSteps>> drawn;
        for (int lane = 0; lane < laneCount; ++lane)
        {
            // changeLane is used for its lock and for publishing the snapshot afterwards; the
            // pattern is written through the processor, not through the unused argument.
            processor.changeLane (lane, [&processor, lane] (LaneState&) { processor.generateLanePattern (lane); });
            const auto copy = processor.laneCopy (lane);
            drawn.push_back (copy.steps);
            drawn.push_back (copy.stepVel);
        }
        return drawn;
    };
    // The second call starts from lanes the first one filled, so equality also shows that the old
    // pattern does not influence the new one.
    EXPECT_EQ (patternsOf (11), patternsOf (11));
    EXPECT_NE (patternsOf (11), patternsOf (12));
}
