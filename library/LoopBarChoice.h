#pragma once

#include "library/BarFitting.h"

#include <string_view>
#include <vector>

/** How much better the hits must follow an odd bar count's grid before that count stands. */
struct LoopBarChoiceSettings
{
    int minOnsets;
    std::array<int, 3> beatDivisions;   // the grid levels compared: beats, eighths, sixteenths
    double minCoherenceGain;            // summed over the levels
};

extern const LoopBarChoiceSettings loopBarChoiceSettings;

/**
    Confirms a loop's bar fit. A fit by length alone to 3, 6 or 12 bars stands only when the name
    states that bar count, or when the loop's hits follow its beat grid clearly better than the
    grid of the power-of-two fit of the same length; otherwise that power-of-two fit is taken. A
    4-bar loop at 140 BPM is then no longer read as 3 bars at 105 because the host runs at 100.
    Fits from the name are returned unchanged.
*/
BarFit confirmLoopBars (const BarFit& fit, double durationSec, double preferredBpm, std::string_view lowerCaseName,
                        const std::vector<float>& mono, double sampleRate);
