#pragma once

#include <algorithm>
#include <cmath>

/** The tempo range of offline renders and exports (narrower than live playback's). */
constexpr double exportMinimumBpm = 40.0;
constexpr double exportMaximumBpm = 240.0;
constexpr double exportFallbackBpm = 120.0;
constexpr double exportSampleRate = 44100.0;

/** A host tempo as renders and exports use it; one that is not a number exports at 120 BPM. */
inline double exportTempo (double bpm) noexcept
{
    return std::isfinite (bpm) ? std::clamp (bpm, exportMinimumBpm, exportMaximumBpm) : exportFallbackBpm;
}
