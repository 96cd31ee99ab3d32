#pragma once

#include "engine/CompressorStage.h"
#include "engine/DelayStage.h"
#include "engine/FilterStage.h"
#include "engine/FxSlot.h"
#include "engine/ReverbStage.h"
#include "engine/SaturatorStage.h"
#include "engine/StereoStage.h"

#include <cstdint>

/** Seconds DELAY and REVERB keep sounding after a lane's input falls silent, at a tempo in BPM
    (a synced delay's echoes follow it). */
double fxTailSeconds (const FxSlots& slots, double bpm) noexcept;

/** True when some effect slot is on. */
bool anyFxSlotOn (const FxSlots& slots) noexcept;

/**
    The six insert effects of one lane and the bookkeeping that runs them: the inserts only while
    the lane's voice sounds, DELAY and REVERB on until their tail has decayed. Audio thread only,
    except prepare().
*/
class LaneFxChain
{
public:
    static constexpr int32_t longSilent = 1 << 30;

    /** Sizes and clears every stage for a rate; never called on the audio thread. */
    void prepare (double newSampleRate);

    /** FILTER, SATURATOR, COMPRESSOR and STEREO in that order, each run when on and reset when off.
        Returns true when some slot is on (the lane has effects). */
    bool runInserts (float* left, float* right, int numSamples, const FxSlots& slots, bool laneActive) noexcept;

    /** DELAY and REVERB while their tail lasts, cleared once it has decayed. Returns true when the
        tail is still sounding. */
    bool runTails (float* left, float* right, int numSamples, const FxSlots& slots, bool laneActive, double bpm) noexcept;

    /** DELAY and REVERB whenever on, without tail bookkeeping (an offline render runs them to its
        end). */
    void runTailsThroughout (float* left, float* right, int numSamples, const FxSlots& slots, double bpm) noexcept;

    /** Every stage back to rest and the tails stopped. */
    void resetChain() noexcept;

    SaturatorStage saturator;
    CompressorStage compressor;
    FilterStage filter;
    DelayStage delay;
    ReverbStage reverb;
    StereoStage stereo;
    double sampleRate = 44100.0;
    int32_t silentSamples = longSilent;
    bool prepared = false;
    bool delayRunning = false;
    bool reverbRunning = false;
    bool insertsRan = false;   // FILTER, SATURATOR, COMPRESSOR or STEREO ran since the last full reset

private:
    void resetAll() noexcept;
    void cutTails() noexcept;
};
