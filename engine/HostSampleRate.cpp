/*
 * Picks the first acceptable rate among the request, the last good rate and the fixed fallback;
 * NaN and infinities are never acceptable.
 */
#include "engine/HostSampleRate.h"

#include <cmath>

namespace
{
bool acceptable (double rate) noexcept
{
    return std::isfinite (rate) && rate >= HostSampleRate::lowest && rate <= HostSampleRate::highest;
}
} // namespace

double sanitizeSampleRate (double requested, double lastGood) noexcept
{
    if (acceptable (requested))
        return requested;
    return acceptable (lastGood) ? lastGood : HostSampleRate::fallback;
}
