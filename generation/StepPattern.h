#pragma once

#include "engine/LaneDefaults.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** A lane's step pattern: 16 or 32 sixteenth-note steps with velocities and micro-delays. Entries
    at `length` and above stay off, at velocity 100 and delay 0. */
struct StepPattern
{
    int32_t length = 16;
    std::array<bool, maxSteps> steps {};
    std::array<uint8_t, maxSteps> stepVel = filled (100);
    std::array<uint8_t, maxSteps> stepDelay {};   // in 1/480 of a beat

    static std::array<uint8_t, maxSteps> filled (uint8_t value)
    {
        std::array<uint8_t, maxSteps> a;
        a.fill (value);
        return a;
    }
};

/** What a pattern is drawn for: lane type (parent category 0..9), groove style 0..3, the lane's
    density and whether the groove adds fills. */
struct StepPatternRequest
{
    int32_t type = -1;
    int32_t style = 0;
    float density = 0.0f;
    bool fills = false;
};

/** The generator's rule functions, writing into one pattern and drawing from one random source
    (one nextFloat per chance and per jitter). */
class StepPatternRules
{
public:
    StepPatternRules (StepPattern& patternToWrite, juce::Random& randomSource) noexcept
        : pattern (patternToWrite), random (randomSource) {}

    /** True when a fresh draw lies below p. */
    bool chance (float p) noexcept;

    /** v moved by up to a either way: v + trunc(a x (2r - 1)). */
    int jitter (int v, int a) noexcept;

    static int clampVelocity (int v) noexcept;

    /** Turns step i on with the velocity (clamped) and delay (at most 3); ignored outside the length. */
    void setStep (int i, int velocity, int delay) noexcept;

private:
    StepPattern& pattern;
    juce::Random& random;
};

/** The share of drawn pattern lengths that come out at 16 steps rather than 32. */
constexpr float shortPatternChance = 0.35f;

/** Draws a pattern by the rules of the request's lane type and style; an unknown type yields an
    all-off pattern (its length still drawn). Touches nothing but its result and `random`. */
StepPattern generateStepPattern (const StepPatternRequest& request, juce::Random& random);

/** The OPEN HAT rule: rewrites every step below the length into off-beat open hats, with rare
    pick-ups before the beat whose chance grows with the lane's raw density. */
void applyOpenHatRule (StepPattern& pattern, float rawDensity, juce::Random& random);
