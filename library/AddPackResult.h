#pragma once

#include "engine/LaneDefaults.h"

#include <juce_core/juce_core.h>
#include <array>

/** What adding a pack and generating from it left behind: library size and the lanes' sample names. */
struct AddPackResult
{
    int32_t fileCount = 0;
    int32_t namedLanes = 0;
    std::array<juce::String, laneCount> laneNames;
};
