#pragma once

#include "ui/controls/Spring.h"

#include <functional>

/** Squash, stretch, strike, spark and blink of the two illustrated plates, kicked by the GENERATE
    buttons. A plain value object: the editor advances it and paints from its fields. */
class GenerateBounce
{
public:
    /** Uniform numbers in [0, 1) for the blink gaps; the framework's shared generator by default. */
    using RandomSource = std::function<float()>;

    GenerateBounce();
    explicit GenerateBounce (RandomSource random);

    /** GENERATE ALL kicks with 1.0, a row's GENERATE with 0.55. */
    void kick (float strength) noexcept;
    /** dt in seconds; clamped to 0..0.1, non-finite treated as 0. Allocates nothing. */
    void advance (float dt);
    bool isMoving() const noexcept;

    Spring s0;  // the GENERATE plate's press
    Spring s1;  // its head wobble
    Spring s2;  // the hammer swing
    Spring s3;  // the hammer figure's body wobble
    Spring s4;  // kicked with the strike, not drawn
    float clock = 99.0f;        // since the last kick
    float strength = 1.0f;
    float sparkClock = 99.0f;   // since the strike
    // Starts true: a bounce that was never kicked must not strike (and spark) on its first advance.
    bool struck = true;
    float blinkClock = 99.0f;   // since the last blink began
    float nextBlink = 2.2f;     // seconds between blinks
    float blinkTimer = 0.0f;

    static constexpr float strikeTime = 0.17f;
    static constexpr float settleTime = 1.4f;
    static constexpr float sparkDuration = 0.5f;
    static constexpr float blinkDuration = 0.3f;

private:
    RandomSource random;
};
