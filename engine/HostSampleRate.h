#pragma once

/** Host sample rates the engine runs at. A host may report anything; every rate-sized buffer,
    filter and timing rule reads the sanitised rate only. */
namespace HostSampleRate
{
constexpr double fallback = 44100.0;   // before any good rate was reported
constexpr double lowest = 1000.0;      // no host runs outside this range; beyond it a rate can
constexpr double highest = 1.0e6;      // only be a fault and would size buffers absurdly
} // namespace HostSampleRate

/** The rate to run at when the host reports `requested`: the request itself when it is a finite
    rate within the accepted range, else the last good rate (itself checked, 44100 when it is not). */
double sanitizeSampleRate (double requested, double lastGood) noexcept;
