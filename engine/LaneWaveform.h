#pragma once

#include "engine/LaneDefaults.h"

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

/** The editor's copy of one lane's display data: the clip's overview, fades, trims and where its
    voice plays. Defaults describe an empty lane. */
struct LaneWaveform
{
    juce::String name;
    std::array<float, overviewColumns> overviewMin {}, overviewMax {};
    int32_t frames = 0;
    float fadeIn = 0.0f, fadeOut = 0.0f;
    double playPosition = -1.0;   // 0..1 of the clip while the lane plays
    float trimStart = 0.0f, trimEnd = 1.0f;
};
