#pragma once

#include "engine/LaneDefaults.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/**
    Meter values, scope rings and peak holds that the audio thread writes every block and the
    editor reads without a lock. Maxima only rise here; the editor takes or clears them.
*/
struct EngineMeters
{
    static constexpr int scopeLength = 2048;

    EngineMeters() noexcept;

    std::array<std::array<std::atomic<float>, scopeLength>, laneCount> scopeRings;
    std::array<std::atomic<int32_t>, laneCount> scopeWrite;
    std::array<std::atomic<float>, laneCount> laneLevel, lanePeak, laneRms, laneLow, laneMid, laneHigh;
    std::array<std::atomic<float>, laneCount + 1> peakHold;   // [9] is the output
    std::array<std::atomic<float>, 2> outputPeak, outputRms;
    std::array<std::array<std::atomic<float>, 4>, laneCount> shaperBandMeter, stereoMeters;
    std::array<std::atomic<float>, laneCount> shaperClipMeter, compressorReduction, compressorLevel;

    // Audio thread only.
    std::array<float, laneCount> meterLowState {}, meterHighState {};
    std::array<double, 2> outputMeanSquare {};

    /** Empties every scope ring (when preparing for playback). */
    void clearScopes() noexcept;

    /** Appends (L + R) / 2 of a block to a lane's ring. */
    void writeScope (int lane, const float* left, const float* right, int numSamples) noexcept;

    /** Copies a lane's ring, oldest sample first; false for a bad lane or a null destination. */
    bool copyLaneScope (int lane, float* destination) const noexcept;

    /** Raises a maximum without losing a concurrent reset by the editor. */
    static void raiseMax (std::atomic<float>& target, float value) noexcept;
};
