#pragma once

#include "engine/LaneState.h"

/** The audio thread's immutable copy of the playback fields of one lane. */
struct LaneView
{
    SharedAudioBuffer sample;
    int32_t frames = 0;
    double sampleRate = 44100.0;
    float fadeIn = 0.0f, fadeOut = 0.0f, trimStart = 0.0f, trimEnd = 1.0f;
    bool isLoop = false, repeatEnabled = false, sequencerEnabled = false;
    bool playbackEnabled = true, mute = false, solo = false;
    int32_t repeatCycleBeats = 4, loopBars = 1, patternLength = 16, semitones = 0;
    double pitch = 0.0;
    bool eqOn = false;
    EqBandSets eqBands = defaultEqBandSets();
    int32_t eqCounter = 0;
    float eqOutDb = 0.0f;
    bool eqAdaptiveQ = false;
    FxSlots fxSlots = defaultFxSlots();
    TransientShaperSettings transientShaper;
    int32_t shaperCounter = 0;
    float volume = 0.8f, pan = 0.0f;
    int32_t effectiveCategory = 0;
    std::array<uint8_t, maxSteps> steps {};
    std::array<uint8_t, maxSteps> stepVel = LaneState::filledSteps (100);
    std::array<uint8_t, maxSteps> stepDelay {};
    PumpSettings pump;
    int32_t restartCounter = 0, switchCounter = 0, triggerCounter = 0, trimCounter = 0, sampleCounter = 0;
    bool switchAtBoundary = false;

    /** Builds the view of a lane record; the sample gains a reference. */
    static LaneView fromLane (const LaneState& lane, int laneIndex);
};

/** What the audio thread reads for one block: nine views and the processor's counters. */
struct EngineSnapshot
{
    std::array<LaneView, laneCount> lanes;
    int32_t structureCounter = 0;
    int32_t sequencerCounter = 0;
};

/** Playback state of one lane, private to the audio thread. */
struct LaneVoice
{
    double position = 0.0;
    bool playing = false;
    bool switchPending = false;
    bool muteFade = false;
    float muteGain = 1.0f;
    bool muteRecovering = false;   // the fade runs back up: the request brought no new content
    bool triggered = false;
    int32_t lastRestartCounter = 0, lastSwitchCounter = 0, lastTriggerCounter = 0;
    int32_t lastTrimCounter = 0, lastSampleCounter = 0;
    LaneView current;
    LaneView previous;
    bool previousActive = false;
    double previousPosition = 0.0;
    bool previousPlaying = false;
    float previousGain = 1.0f;     // level the old content had when the switch began
    int32_t crossfadeRemaining = 0;
    bool contentWaiting = false;    // new content arrived during a crossfade: it waits for the fade to end
    int32_t delaySamples = 0;
    bool delayedHitPending = false; // a count of 0 is a hit due now, not "no hit"
    float delayedVelocity = 1.0f;
    float velocityGain = 1.0f;
};
