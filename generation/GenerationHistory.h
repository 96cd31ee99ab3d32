#pragma once

#include "engine/LaneState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** What one lane played before a generation: its file, pattern and tuning. */
struct GenerationLaneState
{
    juce::String samplePath;
    std::array<uint8_t, maxSteps> steps {};
    std::array<uint8_t, maxSteps> stepVel = LaneState::filledSteps (100);
    std::array<uint8_t, maxSteps> stepDelay {};
    int32_t patternLength = 16;
    int32_t semitones = 0;
    int32_t targetRoot = -1;
    bool searchLoop = true;
    bool unlocked = true;
};

/** One generation history step: the nine lanes and the groove settings. */
struct GenerationSnapshot
{
    std::array<GenerationLaneState, laneCount> lanes {};
    int32_t grooveStyle = 0;
    int32_t stepCount = 32;
    float swing = 0.0f;
    bool fills = false;
};

/** The most steps each of the undo and redo lists keeps. */
constexpr size_t generationHistoryLimit = 30;

/** The history entry of one lane. */
GenerationLaneState captureGenerationLane (const LaneState& lane);

/** Appends a step to a history list, dropping its oldest steps beyond the limit. */
void pushGenerationStep (std::vector<GenerationSnapshot>& list, GenerationSnapshot step);
