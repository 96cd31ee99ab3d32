#pragma once

#include "engine/BlockRenderer.h"
#include "engine/PumpState.h"

#include <array>
#include <vector>

/**
    Turns the pump's trigger sources into per-sample curves of beats since the last trigger, once
    per block and only for the sources some pumping lane listens to: lane m's step hits (or the
    onsets of its loop), the host's beats, and the automatic kick (the kick lanes' steps, else
    every beat). Runs between the voices and the lane chains. Audio thread only, except prepare().
*/
class PumpTriggerCurves
{
public:
    static constexpr double noTrigger = 1.0e9;   // samples since trigger when none is known

    PumpTriggerCurves() { reset(); }

    /** Sizes the curves for the longest block and forgets every trigger. */
    void prepare (int maxBlockSize);

    /** Forgets every trigger and onset envelope. */
    void reset() noexcept;

    /** Builds this block's curves; `work` holds the lanes' dry voice signals (lane m in channels
        2m and 2m + 1). A block longer than prepared builds nothing. */
    void build (const EngineSnapshot& snapshot, const BlockVoiceResult& voices, const juce::AudioBuffer<float>& work,
                bool playing, double bpm, double sampleRate) noexcept;

    /** The curve of a source for the last block, or null when it was not built. */
    const float* curve (int source) const noexcept;

    /** The trigger offsets of the last block (after onsets and beats were added). */
    const TriggerLists& triggers() const noexcept { return lists; }

private:
    void fillCurve (int source, int n, double samplesPerBeat) noexcept;

    std::array<std::vector<float>, pumpTriggerSources> curves;
    std::array<double, pumpTriggerSources> samplesSinceTrigger {};
    std::array<OnsetDetectorState, laneCount> onsetDetectors {};
    std::array<bool, pumpTriggerSources> built {};
    TriggerLists lists;
};
