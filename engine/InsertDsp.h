#pragma once

#include <cmath>

/** Small pieces of arithmetic shared by the insert effect stages. */
namespace insertDsp
{
constexpr double pi = 3.14159265358979323846;

/** A rational tanh: x (x^2 + 27) / (9 x^2 + 27), clamped to +-1 only beyond +-4. */
inline double softClipRational (double x) noexcept
{
    if (x < -4.0)
        return -1.0;
    if (x > 4.0)
        return 1.0;
    const double x2 = x * x;
    return x * (x2 + 27.0) / (9.0 * x2 + 27.0);
}

/** Filter memories this small are dropped, so decaying states never reach denormals. */
inline double flushTiny (double v) noexcept { return std::abs (v) < 1.0e-20 ? 0.0 : v; }
inline float flushTiny (float v) noexcept { return std::abs (v) < 1.0e-20f ? 0.0f : v; }

/** One-pole coefficient of a time constant: exp(-1 / (seconds x rate)). */
inline double timeConstantCoefficient (double seconds, double rate) noexcept { return std::exp (-1.0 / (seconds * rate)); }

/** Rounds a parameter value to a choice index, halves away from zero. */
inline int choiceIndex (float value) noexcept { return (int) std::lround (value); }
} // namespace insertDsp
