/*
 * Maps fader travel to decibels in two pieces that meet at 0 dB: a straight 48 dB per unit above
 * 0.75 and a power curve below, where 0.375 gives about -19.8 dB. gainToPosition inverts the curve
 * with exponent 0.625, which is 1 / 1.6.
 */
#include "ui/controls/FaderLaw.h"

#include <algorithm>
#include <cmath>

namespace FaderLaw
{
float positionToDecibels (float position) noexcept
{
    const float x = std::isfinite (position) ? std::clamp (position, 0.0f, 1.0f) : 0.0f;
    if (x >= 0.75f)
        return (x - 0.75f) * 48.0f;
    return -60.0f * std::pow (1.0f - x / 0.75f, 1.6f);
}

float positionToGain (float position) noexcept
{
    // The negated comparison also turns NaN into silence.
    if (! (position >= 0.004f))
        return 0.0f;
    const float d = positionToDecibels (position);
    return d > -100.0f ? std::clamp (std::pow (10.0f, d * 0.05f), 0.0f, 4.0f) : 0.0f;
}

float gainToPosition (float gain) noexcept
{
    if (! std::isfinite (gain) || gain <= 0.0009f)
        return 0.0f;
    float d = std::max (20.0f * std::log10 (gain), -100.0f);
    if (d < -60.0f)
        return 0.0f;
    d = std::min (d, 12.0f);
    if (d >= 0.0f)
        return 0.75f + d * 0.25f / 12.0f;
    return 0.75f * (1.0f - std::pow (d / -60.0f, 0.625f));
}
} // namespace FaderLaw
