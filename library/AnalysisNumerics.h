#pragma once

#include <cmath>
#include <cstdint>

/** Small numeric guards shared by the analysis functions, which read hostile audio and headers. */
namespace AnalysisNumerics
{
/** A sample that is NaN or infinite counts as missing, i.e. silence. */
inline double finiteOrZero (double x) noexcept
{
    return std::isfinite (x) ? x : 0.0;
}

/** Truncation towards zero into 64 bits without undefined behaviour for huge or non-finite values. */
inline int64_t truncToInt64 (double x) noexcept
{
    constexpr double limit = 4.0e18;
    if (! (x == x))
        return 0;
    if (x >= limit)
        return (int64_t) limit;
    if (x <= -limit)
        return -(int64_t) limit;
    return (int64_t) x;
}

/** Nearest integer, halves away from zero, as a double (exact for every representable integer). */
inline double roundHalfAway (double x) noexcept
{
    return std::round (x);
}

/** True for a finite sample rate at or above the given floor; NaN never passes. */
inline bool isRateAtLeast (double sampleRate, double floorHz) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= floorHz;
}

/** Remainder into 0..11 for any integer, negative ones included. */
inline int pitchClassOf (int64_t note) noexcept
{
    return (int) (((note % 12) + 12) % 12);
}
} // namespace AnalysisNumerics
