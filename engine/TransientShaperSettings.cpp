/*
 * Forces a lane's shaper settings into range in one pass, where each clamped crossover sets the
 * lower bound of the next.
 */
#include "engine/TransientShaperSettings.h"

namespace
{
// NaN fails the first comparison and so yields lo; a leading v < lo test would let it through.
float clampAbove (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

constexpr float crossoverSpacing = 1.25f;
constexpr float crossoverFloor = 40.0f;
// Each ceiling exceeds 1.25 times the one before (10000 < 12000, 15000 < 18000), so the rising
// floor stays below it.
constexpr float crossoverCeilings[3] = { 8000.0f, 12000.0f, 18000.0f };
} // namespace

TransientShaperSettings sanitizeTransientShaperSettings (const TransientShaperSettings& in) noexcept
{
    TransientShaperSettings out = in;
    float floor = crossoverFloor;
    for (int i = 0; i < 3; ++i)
    {
        // The spacing is applied before the ceiling, so a high first crossover pushes the others up.
        out.x[i] = clampAbove (in.x[i], floor, crossoverCeilings[i]);
        // Inputs 8000, 1200, 5000 come out as 8000, 10000, 12500.
        floor = crossoverSpacing * out.x[i];
    }
    for (int k = 0; k < 4; ++k)
    {
        out.a[k] = clampAbove (in.a[k], -1.0f, 1.0f);
        out.s[k] = clampAbove (in.s[k], -1.0f, 1.0f);
    }
    out.sens = clampAbove (in.sens, 0.0f, 1.0f);
    out.len = clampAbove (in.len, 2.0f, 60.0f);
    out.mix = clampAbove (in.mix, 0.0f, 1.0f);
    out.out = clampAbove (in.out, -12.0f, 12.0f);
    out.shape = clampAbove (in.shape, 0.0f, 1.0f);
    out.ceil = clampAbove (in.ceil, -12.0f, 0.0f);
    return out;
}
