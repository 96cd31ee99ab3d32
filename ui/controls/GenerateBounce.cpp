/*
 * Plays a timed squash, strike and blink on five springs. kick only rewinds the clock and re-arms
 * the strike; the motion itself happens in advance, which picks spring targets from the time since
 * the kick. isMoving stays true until the clocks have run out and the springs are at rest.
 */
#include "ui/controls/GenerateBounce.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
constexpr float restPos = 0.004f;
constexpr float restVel = 0.032f;

bool atRest (const Spring& s) noexcept
{
    return std::abs (s.pos) < restPos && std::abs (s.vel) < restVel;
}
} // namespace

GenerateBounce::GenerateBounce()
    : GenerateBounce ([] { return juce::Random::getSystemRandom().nextFloat(); })
{
}

GenerateBounce::GenerateBounce (RandomSource source) : random (std::move (source)) {}

void GenerateBounce::kick (float newStrength) noexcept
{
    clock = 0.0f;
    strength = std::isfinite (newStrength) ? newStrength : 1.0f;
    struck = false;
}

void GenerateBounce::advance (float dt)
{
    dt = sanitiseAnimationStep (dt);
    clock += dt;
    blinkTimer += dt;
    sparkClock += dt;
    blinkClock += dt;

    if (blinkTimer >= nextBlink)
    {
        blinkTimer = blinkClock = 0.0f;
        const float r = random ? random() : 0.5f;
        // A draw of 0.1 gives the quick 0.28 s gap; 0.5 gives 2.4 + 1.8 = 4.2 s.
        nextBlink = r < 0.22f ? 0.28f : 2.4f + 3.6f * r;   // now and then a quick second blink
    }

    const float c = clock, s = strength;
    advanceSpring (s0, c < 0.1f ? -0.3f * s : (c < 0.3f ? 1.0f : 0.0f), 1500.0f, 46.0f, dt);

    if (c < 0.1f)
        advanceSpring (s2, -s, 1100.0f, 48.0f, dt);
    else
        advanceSpring (s2, c < 0.21f ? 0.28f : 0.0f, 2600.0f, 52.0f, dt);

    // Testing for "at or past" with a flag fires the impulses once per kick, even when a long step
    // jumps over strikeTime.
    if (! struck && c >= strikeTime)
    {
        struck = true;
        sparkClock = 0.0f;
        s4.vel += 11.0f * s;
        s1.vel += 7.0f * s;
        s3.vel += 9.0f * s;
    }

    advanceSpring (s4, 0.0f, 420.0f, 15.0f, dt);
    advanceSpring (s1, 0.0f, 380.0f, 13.0f, dt);
    advanceSpring (s3, 0.0f, 340.0f, 12.0f, dt);

    // Clears the tiny remainder that a decaying spring would otherwise carry on.
    if (c > settleTime && atRest (s0) && atRest (s2))
        s0 = s2 = Spring {};
}

bool GenerateBounce::isMoving() const noexcept
{
    const bool settled = clock >= settleTime && blinkClock >= blinkDuration && sparkClock >= sparkDuration
                         && atRest (s0) && atRest (s1) && atRest (s2) && atRest (s3) && atRest (s4);
    return ! settled;
}
