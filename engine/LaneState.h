#pragma once

#include "engine/EqBand.h"
#include "engine/FxSlot.h"
#include "engine/LaneDefaults.h"
#include "engine/PumpSettings.h"
#include "engine/SharedAudioBuffer.h"
#include "engine/TransientShaperSettings.h"
#include "engine/EditOp.h"
#include "engine/LaneContentSnapshot.h"

#include <juce_core/juce_core.h>
#include <array>
#include <vector>

/** The record of one channel, read and changed under the lane lock only. */
struct LaneState
{
    SharedAudioBuffer playBuffer;
    SharedAudioBuffer sourceBuffer;
    juce::AudioBuffer<float> clipboard;
    std::vector<EditOp> editOps;
    int32_t activeOps = 0;
    int32_t clipCount = -1;
    double clipA = 0.0, clipB = 0.0;
    int32_t flipSrc = -1;
    float slip = 0.0f;
    SharedAudioBuffer slipBase;
    float slipBefore = 0.0f, slipInGesture = 0.0f;
    bool slipNoWrap = false;
    SharedAudioBuffer moveBase;
    SharedAudioBuffer flipSource, flipResult;
    std::vector<EditUndoEntry> editUndo, editRedo;
    std::vector<LaneContentSnapshot> contentUndo, contentRedo;
    bool contentRestored = false;
    int32_t lastGainStart = -1, lastGainEnd = -1;
    int64_t lastGainUndoId = 0;
    std::vector<float> cuts;
    double sampleRate = 44100.0;
    float fadeIn = 0.0f, fadeOut = 0.0f;
    float trimStart = 0.0f, trimEnd = 1.0f;
    std::array<float, overviewColumns> overviewMin {}, overviewMax {};
    bool isLoop = false;
    bool searchLoop = true;
    bool repeatEnabled = false;
    int32_t repeatCycleBeats = 4;
    bool sequencerEnabled = false;
    int32_t loopBars = 1;
    double fileBpm = 0.0;
    juce::String name;
    juce::String samplePath;
    std::array<uint8_t, maxSteps> steps {};
    std::array<uint8_t, maxSteps> stepVel = filledSteps (100);
    std::array<uint8_t, maxSteps> stepDelay {};
    PumpSettings pump;
    int32_t category = -1;
    int32_t subtype = 0;
    int32_t patternLength = 16;
    float volume = 0.8f;
    float density = 0.5f;
    float pan = 0.0f;
    int32_t semitones = 0;
    bool tuneLocked = true;
    int32_t targetRoot = -1;
    bool targetMinor = false;
    bool keyKnown = false, centsKnown = false, detectedMinor = false;
    int32_t detectedRoot = 0;
    double detectedCents = 0.0;
    double autoTranspose = 0.0;
    bool eqOn = false;
    EqBandSets eqBands = defaultEqBandSets();
    int32_t eqCounter = 0;
    float eqOutDb = 0.0f;
    bool eqAdaptiveQ = false;
    FxSlots fxSlots = defaultFxSlots();
    TransientShaperSettings transientShaper;
    int32_t shaperCounter = 0;
    SharedAudioBuffer prepared;
    int32_t preparedCategory = -1, preparedSubtype = 0;   // the role the sample was prepared for; -1 unknown
    double renderSemitones = 0.0;
    double renderBpm = 0.0;
    bool volumeTouched = false;
    float renderSwing = 0.0f;
    int32_t renderSerial = 0;
    bool hold = false;
    bool mute = false;
    bool solo = false;
    bool playbackEnabled = true;
    int32_t restartCounter = 0;
    int32_t switchCounter = 0;
    bool switchAtBoundary = false;
    int32_t sampleCounter = 0;
    int32_t triggerCounter = 0;
    int32_t trimCounter = 0;

    /** Adds an op after the active ones: undone ops are dropped first (and the clipboard's state
        with them). Throws only before anything changed. */
    void appendEditOp (const EditOp& op);

    /** Rebuilds the edit states from a new unedited render: the played buffer, the undo and redo
        buffers, the clipboard and the FLIP buffers. Holds only the states something refers to.
        Throws only before anything changed. */
    void replayEditLog (const SharedAudioBuffer& source);

    static std::array<uint8_t, maxSteps> filledSteps (uint8_t value)
    {
        std::array<uint8_t, maxSteps> a;
        a.fill (value);
        return a;
    }
};

/** The lane's category, or its own lane type when it has none set. */
inline int effectiveCategoryOf (const LaneState& l, int lane) noexcept { return l.category >= 0 ? l.category : lane; }
