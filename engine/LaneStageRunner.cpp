/*
 * Runs one lane's samples in place through its stages, live in blocks or offline in one go.
 * process() calls the helpers in a fixed order on the same left and right channels, so each stage
 * hears the one before. Live, the shaper and EQ get the view's change counters; a whole render
 * gives them 0. prepare() has to come first, and a runner prepared without effects must be run
 * with options.effects off.
 */
#include "engine/LaneStageRunner.h"

#include "engine/SidechainPump.h"

#include <cmath>

void LaneStageRunner::prepare (double sampleRate, bool withEffects)
{
    eq.prepare();
    if (withEffects)
        effects.prepare (sampleRate);
    shaper.bypassReset();
}

void LaneStageRunner::reset() noexcept
{
    shaper.bypassReset();
    eq.reset();
    effects.resetChain();
}

LaneStageRunner::Result LaneStageRunner::process (const LaneView& v, const LaneStageBlock& block,
                                                  const LaneStageOptions& options) noexcept
{
    Result result;
    result.shaperRan = runShaper (v, block, options);
    runEq (v, block, options);

    if (options.meters != nullptr)
        options.meters->writeScope (block.lane, block.left, block.right, block.length);
    if (! options.effects)
        return result;

    // A copy, so the host's STEREO slot can take its place in the set without changing the view.
    auto slots = v.fxSlots;
    if (block.stereoSlot != nullptr)
        slots[fxStereo] = *block.stereoSlot;

    const bool active = block.voiceActive;
    const bool hasEffects = effects.runInserts (block.left, block.right, block.length, slots, active);
    if (options.meters != nullptr)
        meterInserts (slots, hasEffects, active, block, *options.meters);

    // The pump comes before DELAY and REVERB, so it shapes what feeds them while their ringing
    // tails keep their level.
    runPump (v, block, options);

    // A whole render leaves tailActive false. Live, the && keeps runTails() from being called in a
    // block where runInserts() returned false.
    if (options.wholeRender)
        effects.runTailsThroughout (block.left, block.right, block.length, slots, options.bpm);
    else
        result.tailActive = hasEffects && effects.runTails (block.left, block.right, block.length, slots, active, options.bpm);
    return result;
}

bool LaneStageRunner::runShaper (const LaneView& v, const LaneStageBlock& block, const LaneStageOptions& options) noexcept
{
    const auto lane = (size_t) block.lane;
    auto* meters = options.meters;
    if (TransientShaper::shouldRun (v.transientShaper))
    {
        shaper.configure (v.transientShaper, options.wholeRender ? 0 : v.shaperCounter, options.sampleRate);
        const float clip = shaper.process (block.left, block.right, block.length);
        if (meters != nullptr)
        {
            meters->shaperClipMeter[lane].store (clip, std::memory_order_relaxed);
            for (int k = 0; k < TransientShaper::bandCount; ++k)
                meters->shaperBandMeter[lane][(size_t) k].store (shaper.bandGainMeter (k), std::memory_order_relaxed);
        }
        return true;
    }

    // Still active from earlier blocks though now switched off: drop its state and zero its
    // meters, or the last readings would stay up.
    if (shaper.isActive())
    {
        shaper.bypassReset();
        if (meters != nullptr)
        {
            meters->shaperClipMeter[lane].store (0.0f, std::memory_order_relaxed);
            for (auto& band : meters->shaperBandMeter[lane])
                band.store (0.0f, std::memory_order_relaxed);
        }
    }
    return false;
}

void LaneStageRunner::runEq (const LaneView& v, const LaneStageBlock& block, const LaneStageOptions& options) noexcept
{
    if (! v.eqOn)
    {
        eq.bypassReset();
        return;
    }

    if (! options.wholeRender)
    {
        eq.configure (v.eqBands, v.eqAdaptiveQ, v.eqOutDb, v.eqCounter, options.sampleRate);
        eq.process (block.left, block.right, block.length);
        return;
    }

    // The bands run with a neutral output stage; the output level is one constant gain, with no
    // ramp from unity at the start of the render.
    eq.configure (v.eqBands, v.eqAdaptiveQ, 0.0f, 0, options.sampleRate);
    eq.process (block.left, block.right, block.length);
    // A level that is not finite counts as 0 dB, a gain of 1, instead of spoiling the whole
    // render. For -6 dB the gain is 10^(-0.3), about 0.5.
    const float outDb = std::isfinite (v.eqOutDb) ? v.eqOutDb : 0.0f;
    const auto gain = (float) std::pow (10.0, outDb / 20.0);
    juce::FloatVectorOperations::multiply (block.left, gain, block.length);
    juce::FloatVectorOperations::multiply (block.right, gain, block.length);
}

// Three cases: with no effects the compressor meters go to rest (0 dB reduction, -100 dB level);
// with effects but a silent voice the last readings stay; otherwise the current values are stored,
// or the rest values if the compressor is off.
void LaneStageRunner::meterInserts (const FxSlots& slots, bool hasEffects, bool active, const LaneStageBlock& block,
                                    EngineMeters& meters) noexcept
{
    const auto lane = (size_t) block.lane;
    if (! hasEffects)
    {
        meters.compressorReduction[lane].store (0.0f, std::memory_order_relaxed);
        meters.compressorLevel[lane].store (-100.0f, std::memory_order_relaxed);
        return;
    }
    if (! active)
        return;

    const bool compressing = slots[fxCompressor].on;
    meters.compressorReduction[lane].store (compressing ? effects.compressor.gainReductionDb : 0.0f, std::memory_order_relaxed);
    meters.compressorLevel[lane].store (compressing ? effects.compressor.levelDb : -100.0f, std::memory_order_relaxed);
    if (slots[fxStereo].on)
    {
        auto& sm = meters.stereoMeters[lane];
        sm[0].store (effects.stereo.correlation, std::memory_order_relaxed);
        sm[1].store (effects.stereo.monoCompatibilityDb, std::memory_order_relaxed);
        sm[2].store (effects.stereo.smallestBandGainDb, std::memory_order_relaxed);
        sm[3].store (effects.stereo.polarityFlipped ? 1.0f : 0.0f, std::memory_order_relaxed);
    }
}

// The gain lives with the caller and carries over between blocks. An inactive pump sets it back to
// 1, so the next active block starts from unity and not from an old dip.
void LaneStageRunner::runPump (const LaneView& v, const LaneStageBlock& block, const LaneStageOptions& options) noexcept
{
    if (block.pumpGain == nullptr)
        return;
    if (pumpIsActive (v.pump) && options.triggerCurves != nullptr)
    {
        // Clamped before the lookup, since the index into triggerCurves comes from these settings.
        const auto pump = clampPumpSettings (v.pump);
        processLanePump (block.pumpGain, block.left, block.right, options.triggerCurves[pumpSourceIndex (pump)],
                         block.length, pump, options.sampleRate);
    }
    else
        *block.pumpGain = 1.0f;
}
