#pragma once

#include "engine/LaneDefaults.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

using WaveOverviewColumns = std::array<float, overviewColumns>;

/** Per-column minimum and maximum over all channels, the 512 columns splitting the frames evenly.
    Both start at 0, so min <= 0 <= max; a buffer without frames gives zeros. */
void computeWaveOverview (const juce::AudioBuffer<float>& buffer, WaveOverviewColumns& min, WaveOverviewColumns& max);
