#pragma once

#include "engine/BlockRenderer.h"
#include "engine/EngineMeters.h"
#include "engine/LaneStageRunner.h"

#include <array>

/** What the lane chains need besides the snapshot and the voices' result. */
struct ChainInputs
{
    double sampleRate = 44100.0;
    double bpm = 128.0;
    float masterGain = 1.0f;
    const std::array<FxSlot, laneCount>* stereoSlots = nullptr;  // rebuilt from host parameters
    float* pumpGains = nullptr;                                   // nine lanes
    const float* const* triggerCurves = nullptr;                  // one per pump source
};

/**
    The second half of a block: every lane's work channels run through its stages (see
    LaneStageRunner); each lane is metered and summed into
    the output, which then takes the master gain and is metered. Audio thread only, except
    prepare().
*/
class LaneSignalChain
{
public:
    /** Resets every lane's stages for a rate (when preparing for playback). */
    void prepare (double sampleRate);

    /** Processes one block of n samples (the voices' result length) into the output channels,
        which the caller has cleared. */
    void process (const EngineSnapshot& snapshot, const BlockVoiceResult& voices, juce::AudioBuffer<float>& work,
                  float* const* output, int outputChannels, const ChainInputs& inputs, EngineMeters& meters) noexcept;

private:
    void meterAndSum (int lane, const float* left, const float* right, int n, bool sum, float* const* output,
                      int outputChannels, const ChainInputs& inputs, EngineMeters& meters) noexcept;
    /** A lane block is broken when a sample is not finite or absurdly loud. */
    static constexpr float brokenSampleLevel = 1.0e6f;
    static bool isHealthyBlock (const float* samples, int n) noexcept;
    void recoverLane (int lane, float* left, float* right, int n, EngineMeters& meters) noexcept;
    static void meterOutput (float* const* output, int outputChannels, int n, const ChainInputs& inputs,
                             EngineMeters& meters) noexcept;

    std::array<LaneStageRunner, laneCount> runners;
};
