#include "library/LoopBarChoice.h"

#include "library/OnsetDetection.h"

const LoopBarChoiceSettings loopBarChoiceSettings {
    6,              // min onsets
    { 1, 2, 4 },    // beats, eighths, sixteenths
    0.3,            // min coherence gain
};

namespace
{
/** How closely the hits follow the grid of a tempo, summed over the compared grid levels. */
double gridCoherence (const std::vector<Onset>& onsets, double bpm)
{
    double sum = 0.0;
    for (const auto division : loopBarChoiceSettings.beatDivisions)
        sum += phaseCoherence (onsets, 60.0 / bpm / division);
    return sum;
}
} // namespace

BarFit confirmLoopBars (const BarFit& fit, double durationSec, double preferredBpm, std::string_view lowerCaseName,
                        const std::vector<float>& mono, double sampleRate)
{
    if (fit.fromName || isPowerOfTwoBarCount (fit.bars) || nameStatesBarCount (lowerCaseName, fit.bars))
        return fit;

    const auto evenFit = fitPowerOfTwoBars (durationSec, preferredBpm);
    const auto onsets = detectOnsetsPrecise (mono.data(), (int) mono.size(), sampleRate);

    if ((int) onsets.size() >= loopBarChoiceSettings.minOnsets
        && gridCoherence (onsets, fit.bpm) >= gridCoherence (onsets, evenFit.bpm) + loopBarChoiceSettings.minCoherenceGain)
        return fit;

    return evenFit;
}
