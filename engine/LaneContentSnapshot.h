#pragma once

#include "engine/EditOp.h"

#include <juce_core/juce_core.h>
#include <array>

/** One entry of a lane's content history: the lane's audio, edit state and sample facts. */
struct LaneContentSnapshot
{
    SharedAudioBuffer playBuffer, sourceBuffer, prepared, flipSource, flipResult;
    juce::AudioBuffer<float> clipboard;
    std::vector<EditUndoEntry> editUndo, editRedo;
    std::vector<EditOp> editOps;
    int32_t activeOps = 0;
    int32_t clipCount = -1;
    int32_t flipSrc = -1;
    double clipA = 0.0, clipB = 0.0;
    std::vector<float> cuts;
    float slip = 0.0f;
    double sampleRate = 44100.0;
    float fadeIn = 0.0f, fadeOut = 0.0f, trimStart = 0.0f, trimEnd = 1.0f;
    std::array<float, 512> overviewMin {}, overviewMax {};
    bool isLoop = false, keyKnown = false, centsKnown = false, detectedMinor = false;
    int32_t loopBars = 1;
    int32_t detectedRoot = 0;
    double fileBpm = 0.0;
    double detectedCents = 0.0;
    double renderSemitones = 0.0, renderBpm = 0.0;
    float renderSwing = 0.0f;
    juce::String name, samplePath;
    int32_t preparedCategory = -1, preparedSubtype = 0;
    /** When the entry went onto a history list, in pushes across the instance: older is smaller. */
    uint64_t pushOrder = 0;
};
