#pragma once

#include "engine/EngineMeters.h"
#include "engine/LaneEq.h"
#include "engine/LaneFxChain.h"
#include "engine/LaneView.h"
#include "engine/TransientShaper.h"

/** How a lane's stages run: the same for every lane of a block, or of an offline render. */
struct LaneStageOptions
{
    double sampleRate = 44100.0;
    double bpm = 128.0;
    bool effects = true;        // inserts, pump, DELAY and REVERB; off for a raw render
    /** An offline render from rest: the settings are taken once (their change counters
        ignored), the EQ's output level is one constant gain with no ramp from unity, and DELAY and
        REVERB sound to the render's end. */
    bool wholeRender = false;
    const float* const* triggerCurves = nullptr;   // one per pump source
    EngineMeters* meters = nullptr;                 // live only
};

/** One lane's piece of a block, in place. */
struct LaneStageBlock
{
    int lane = 0;
    float* left = nullptr;
    float* right = nullptr;
    int length = 0;
    bool voiceActive = true;             // the lane's voice sounded in this piece
    float* pumpGain = nullptr;            // the pump's running gain, kept by the caller
    const FxSlot* stereoSlot = nullptr;   // replaces the view's STEREO slot (taken from the host)
};

/**
    Runs one lane's stages in their order: transient shaper, EQ, scope tap, insert effects
    (FILTER, SATURATOR, COMPRESSOR, STEREO), pump, then DELAY and REVERB. Both the live chain and
    the offline renderer run a lane through it, so what plays and what is exported agree. Audio
    thread safe except prepare().
*/
class LaneStageRunner
{
public:
    struct Result
    {
        bool shaperRan = false;
        bool tailActive = false;
    };

    /** Resets the stages for a rate; the effects are sized only when wanted. */
    void prepare (double sampleRate, bool withEffects = true);

    Result process (const LaneView& view, const LaneStageBlock& block, const LaneStageOptions& options) noexcept;

    /** Every stage back to rest. */
    void reset() noexcept;

private:
    bool runShaper (const LaneView& view, const LaneStageBlock& block, const LaneStageOptions& options) noexcept;
    void runEq (const LaneView& view, const LaneStageBlock& block, const LaneStageOptions& options) noexcept;
    void meterInserts (const FxSlots& slots, bool hasEffects, bool active, const LaneStageBlock& block,
                       EngineMeters& meters) noexcept;
    static void runPump (const LaneView& view, const LaneStageBlock& block, const LaneStageOptions& options) noexcept;

    TransientShaper shaper;
    LaneEq eq;
    LaneFxChain effects;
};
