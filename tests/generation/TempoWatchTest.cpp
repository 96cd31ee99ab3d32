#include "generation/TempoWatch.h"

#include <gtest/gtest.h>

TEST (TempoWatch, firesOnceATempoOrSwingHeldForTwoFurtherChecks)
{
    struct Check { double bpm; float swing; bool fires; };
    const Check sequence[] = {
        { 124.0, 0.0f, false },   // new: remembered
        { 124.0, 0.0f, false },   // steady once
        { 124.0, 0.0f, true },    // steady twice: re-render for 124
        { 124.0, 0.0f, false },   // already rendered for it
        { 124.005, 0.002f, false }, // within the tolerances: still steady
        { 130.0, 0.0f, false },   // a change restarts the count
        { 131.0, 0.0f, false },   // still moving
        { 131.0, 0.0f, false },
        { 131.0, 0.0f, true },
        { 131.0, 0.3f, false },   // swing moves
        { 131.0, 0.3f, false },
        { 131.0, 0.3f, true },
        { 131.0, 0.3f, false },
    };
    TempoWatch watch;
    int step = 0;
    for (const auto& c : sequence)
        EXPECT_EQ (watch.check (c.bpm, c.swing), c.fires) << "check " << step++;
}

TEST (TempoWatch, aRampThatNeverSettlesNeverFires)
{
    TempoWatch watch;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE (watch.check (120.0 + i * 0.5, 0.0f));
    EXPECT_EQ (watch.stableChecks, 0);
}
