/*
 * Finds where a sound begins in two passes: one measures the peak of the opening stretch, the
 * other looks for the first frame whose level reaches a threshold derived from that peak.
 */
#include "library/AttackDetection.h"

#include "library/AnalysisNumerics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace AnalysisNumerics;

const AttackSettings attackSettings { 1.5, 1.0e-4f, 0.02f, 0.0015f, 0.0004 };

namespace
{
/** A sample count from seconds, limited to what the buffer holds. */
int64_t framesWithin (double sampleRate, double seconds, int numSamples)
{
    // The clamp keeps both scans inside the buffer, even for an absurd or NaN rate.
    return std::clamp<int64_t> (truncToInt64 (sampleRate * seconds), 0, numSamples);
}

float magnitude (float x) noexcept
{
    return std::isfinite (x) ? std::abs (x) : 0.0f;
}
} // namespace

int findAttackStart (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                     double windowSec)
{
    const auto& cfg = attackSettings;

    if (channels == nullptr || numChannels < 1 || numSamples < 2)
        return 0;

    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return 0;

    const auto peakFrames = framesWithin (sampleRate, cfg.peakSeconds, numSamples);
    float peak = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        for (int64_t i = 0; i < peakFrames; ++i)
            peak = std::max (peak, magnitude (channels[c][i]));

    if (peak < cfg.silentPeak)
        return 0;

    // A peak of 0.5 gives 0.01; under 0.075 the fixed minimum takes over.
    const auto threshold = std::max (cfg.thresholdOfPeak * peak, cfg.minThreshold);
    const auto window = framesWithin (sampleRate, windowSec, numSamples);

    // Frames form the outer loop so that the earliest crossing in any channel wins. At 48000 Hz
    // the lead is 19 samples.
    for (int64_t i = 0; i < window; ++i)
        for (int c = 0; c < numChannels; ++c)
            if (magnitude (channels[c][i]) >= threshold)
                return (int) std::max<int64_t> (i - truncToInt64 (sampleRate * cfg.leadSeconds), 0);

    return 0;
}
