/*
 * Checks that GrooveSettings clamps out-of-range values and keeps the old value when given NaN or
 * an infinity.
 */
#include "engine/GrooveSettings.h"

#include <gtest/gtest.h>

#include <limits>

TEST (GrooveSettings, settersClampAndIgnoreNonFiniteNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GrooveSettings s;

    // One input goes to both setters, whose limits differ: 9 becomes 1 for swing and 4 for gain.
    // Both are put back to 0.3 and 1.5 after each case, so that an ignored value can be told from
    // a clamped one.
    struct FloatCase { float given, swing, gain; };
    s.setSwing (0.3f);
    s.setMasterGain (1.5f);
    for (const auto c : { FloatCase { nan, 0.3f, 1.5f }, FloatCase { inf, 0.3f, 1.5f }, FloatCase { -inf, 0.3f, 1.5f },
                          FloatCase { -0.5f, 0.0f, 0.0f }, FloatCase { 9.0f, 1.0f, 4.0f }, FloatCase { 0.7f, 0.7f, 0.7f } })
    {
        s.setSwing (c.given);
        s.setMasterGain (c.given);
        EXPECT_EQ (s.swing(), c.swing) << c.given;
        EXPECT_EQ (s.masterGain(), c.gain) << c.given;
        s.setSwing (0.3f);
        s.setMasterGain (1.5f);
    }

    struct IntCase { int given, steps, quantize, style; };
    for (const auto c : { IntCase { -3, 1, 0, 0 }, IntCase { 2, 2, 2, 2 }, IntCase { 16, 16, 3, 3 }, IntCase { 1000, 32, 3, 3 } })
    {
        s.setStepCount (c.given);
        s.setGenerateQuantize (c.given);
        s.setGrooveStyle (c.given);
        EXPECT_EQ (s.stepCount(), c.steps) << c.given;
        EXPECT_EQ (s.generateQuantize(), c.quantize) << c.given;
        EXPECT_EQ (s.grooveStyle(), c.style) << c.given;
    }

    // SYNC cycles through its four choices.
    s.setGenerateQuantize (2);
    // Starting from 2, the choice moves up to 3 and then wraps to 0.
    for (const int expected : { 3, 0, 1, 2 })
    {
        s.cycleGenerateQuantize();
        EXPECT_EQ (s.generateQuantize(), expected);
    }
}
