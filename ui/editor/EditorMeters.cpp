/*
 * Turns raw engine levels into the values the meters draw. Levels pass through sanitiseLevel,
 * become decibels where the master needs them, and are then smoothed against the previous tick's
 * values kept in Master and RowActivity. Fall rates and countdowns are per call, so they depend on
 * how often update runs.
 */
#include "ui/editor/EditorMeters.h"

#include <algorithm>
#include <cmath>

namespace EditorMeters
{
namespace
{
float decibelsFloored (float value, float floor) noexcept
{
    return value > 0.0f ? std::max (20.0f * std::log10 (value), floor) : floor;
}

// Maps -40 dB to 0 and 0 dB to 1, so -20 dB gives 0.5.
float meterScale (float dB) noexcept { return std::clamp ((dB + 40.0f) / 40.0f, 0.0f, 1.0f); }
} // namespace

float sanitiseLevel (float value) noexcept
{
    return std::isfinite (value) && value > 0.0f ? value : 0.0f;
}

double tickSeconds (double nowMs, double lastTickMs) noexcept
{
    // The negated comparison also catches a NaN last tick, which a plain <= 0 test would let
    // through.
    if (! (lastTickMs > 0.0) || ! std::isfinite (nowMs))
        return 0.033;
    return std::clamp ((nowMs - lastTickMs) * 0.001, 0.005, 0.1);
}

void Master::update (const std::array<float, 2>& rms, const std::array<float, 2>& peaks) noexcept
{
    bool clipped = false;
    float loudestDb = -100.0f;
    for (size_t k = 0; k < 2; ++k)
    {
        const float r = sanitiseLevel (rms[k]);
        const float q = sanitiseLevel (peaks[k]);
        const float t = meterScale (decibelsFloored (r, -80.0f));
        const float u = meterScale (decibelsFloored (q, -80.0f));
        // A rise is taken at once and a fall is limited: from 0.8 down to 0.5 the level first goes
        // to 0.74.
        level[k] = t >= level[k] ? t : std::max (level[k] - 0.06f, t);
        smooth[k] += (level[k] - smooth[k]) * 0.35f;
        peak[k] = u >= peak[k] ? u : std::max (peak[k] - 0.012f, u);
        loudestDb = std::max (loudestDb, decibelsFloored (q, -100.0f));
        clipped = clipped || q >= 1.0f;
    }
    if (clipped)
        clipTicks = clipHoldTicks;
    else if (clipTicks > 0)
        --clipTicks;
    // Nothing here lowers peakDb, so it holds the maximum until it is reset elsewhere.
    if (loudestDb >= peakDb)
        peakDb = loudestDb;
}

void RowActivity::update (int row, float level) noexcept
{
    if (row < 0 || row >= (int) pulse.size())
        return;
    const float L = sanitiseLevel (level);
    float& S = levelSmooth[(size_t) row];
    S += (L - S) * (L > S ? 0.68f : 0.22f);
    float& p = pulse[(size_t) row];
    p += (std::clamp (5.0f * S, 0.0f, 1.0f) - p) * 0.42f;
}

RingGlow RingGlow::forPulse (float pulse, int row, float glowPhase) noexcept
{
    // Written as a negation so a NaN pulse gives no ring.
    if (! (pulse >= smallestPulse))
        return {};
    const float alpha = 0.3f * pulse + 0.1f + 0.06f * (0.5f + 0.5f * std::sin ((float) row + glowPhase));
    return { std::isfinite (alpha) ? std::clamp (alpha, 0.0f, 1.0f) : 0.0f, pulseThickness * std::min (pulse, 1.0f) + restThickness };
}

bool RingGlow::differsVisiblyFrom (const RingGlow& other) const noexcept
{
    return shows() != other.shows() || std::abs (alpha - other.alpha) >= alphaStep
           || std::abs (thickness - other.thickness) >= thicknessStep;
}
} // namespace EditorMeters
