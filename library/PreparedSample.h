#pragma once

#include "engine/LaneDefaults.h"
#include "engine/SharedAudioBuffer.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** What a lane asks of its sample: cuts, levels and key detection follow the category. */
struct SampleRole
{
    int32_t category = -1, subtype = 0;
};

/** A decoded, trimmed sample with its analysis; never changed once handed out. */
struct PreparedSample
{
    SharedAudioBuffer buffer = std::make_shared<juce::AudioBuffer<float>>();
    std::array<float, overviewColumns> overviewMin {}, overviewMax {};
    double sampleRate = 44100.0;
    bool isLoop = false;
    int32_t bars = 1;
    double bpm = 0.0;
    bool keyValid = false;
    bool keyIsRootNote = false;
    bool keyMinor = false;
    int32_t keyPitchClass = 0;
    double keyCents = 0.0;
    double keyConfidence = 0.0;
    juce::String fileName;
    juce::File file;
    SampleRole role;   // the category and subtype it was prepared for
};

using SharedPreparedSample = std::shared_ptr<const PreparedSample>;
