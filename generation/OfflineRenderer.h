#pragma once

#include "engine/LaneView.h"
#include "engine/PumpState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    What one offline render reads, copied from the processor at its start: the nine lanes as the
    audio thread would see them (sharing their immutable sample buffers; the STEREO slot already
    taken from the host parameters) and the groove settings.
*/
struct OfflineRenderInput
{
    std::array<LaneView, laneCount> lanes;
    int32_t stepCount = 32;    // taken as 16..32
    double bpm = 120.0;        // the export tempo
    float swing = 0.0f;
    float masterGain = 1.0f;
};

/** The expanded step grid of a lane: KICK-category lanes play every fourth step, lane 0 repeats
    a 16-step pattern, other lanes their pattern length. */
struct OfflineStepGrid
{
    std::array<bool, maxSteps> on {};
    std::array<uint8_t, maxSteps> velocity {};
    std::array<uint8_t, maxSteps> delay {};
};

OfflineStepGrid expandStepGrid (const LaneView& lane, int laneIndex);

/** Beats an offline render of one lane (0..8) or the mix (-1) lasts: one pattern pass, longer
    for loops and (one lane only) for the last hit's sound; at most 256. */
double offlineRenderBeats (const OfflineRenderInput& input, int lane);

/** Frames of a render of that many beats at 44.1 kHz (at least 1). */
int32_t offlineRenderFrames (double beats, double bpm) noexcept;

/**
    The pump's trigger frames per source key (lanes 0..8, 9 beats, 10 automatic kick) for one
    render, collected on first use and sorted. A one-shot lane with audio triggers on its active
    steps of the first pass (without micro-delay), whatever its mute, ON and SEQ; the automatic
    kick on those of every KICK-category one-shot lane; a loop or empty lane, and key 9, on every
    beat. The curve of beats since the last trigger is made piece by piece from the lists, so no
    curve as long as the render is ever held.
*/
class PumpTriggerCache
{
public:
    static constexpr double framesBeforeFirstTrigger = 1.0e9;

    PumpTriggerCache (const OfflineRenderInput& input, double renderBeats);

    /** curve[i] = beats since the latest trigger at or before frame start + i. */
    void fillCurve (int key, int32_t start, int count, float* curve);

private:
    const std::vector<int64_t>& triggers (int key);
    bool collectStepTriggers (int lane, std::vector<int64_t>& list) const;

    const OfflineRenderInput& in;
    int32_t steps;
    float swing;
    double framesPerBeat;
    double beats;
    std::array<std::vector<int64_t>, pumpTriggerSources> lists;
    std::array<bool, pumpTriggerSources> filled {};
};

/**
    Renders one lane or the mix without the host at 44.1 kHz from beat 0: each lane's sample
    placed (loop, step-sequenced, repeated or single one-shot), then transient shaper and EQ, and
    unless raw the insert effects, pump, DELAY and REVERB on fresh stage objects, the mix settings
    and the master gain with a clamp to +-1. Raw renders every lane at unity, whatever its mute,
    solo and ON. Appends the start (seconds) of every one-shot hit to hitTimes when given. The lane
    must be -1..8. Any thread; takes no lock.
*/
void renderOfflineLanes (const OfflineRenderInput& input, int lane, bool raw, juce::AudioBuffer<float>& out,
                         std::vector<double>* hitTimes);
