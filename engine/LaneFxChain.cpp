#include "engine/LaneFxChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// Echo cap of the tail estimate: a held feedback must not keep a silent lane busy for minutes.
constexpr double longestEchoTail = 30.0;

/** Time for echoes every `seconds` with a feedback to fall by 60 dB, doubled, plus 2 s. */
double echoTailSeconds (double seconds, double feedback) noexcept
{
    if (feedback < 0.01)
        return seconds;
    return std::min (longestEchoTail, 2.0 * seconds * std::log (0.001) / std::log (feedback) + 2.0);
}
} // namespace

bool anyFxSlotOn (const FxSlots& slots) noexcept
{
    return std::any_of (slots.begin(), slots.end(), [] (const FxSlot& s) { return s.on; });
}

double fxTailSeconds (const FxSlots& slots, double bpm) noexcept
{
    double t = 0.0;
    if (const auto& d = slots[fxDelay]; d.on)
    {
        const double feedback = std::min ((double) d.p[delayFeedback] / 100.0, 0.95);
        t = std::max (echoTailSeconds (std::min (std::max ((double) d.p[delayTime] * 0.001, 0.01), 2.0), feedback), 0.0);
        if (d.p[delaySync] > 0.5f)
        {
            // A synced delay repeats at the note length, not at TIME: its echoes last as long as
            // that length says, at the tempo of this block.
            t = std::max (t, std::min (feedback + 0.1, 1.0) * 8.0);
            t = std::max (t, echoTailSeconds (delayEchoSeconds (d, bpm), feedback));
        }
    }
    if (const auto& r = slots[fxReverb]; r.on)
        t = std::max (t, (double) r.p[reverbDecay] * 1.3 + 0.3);
    return std::isfinite (t) ? t : 0.0;
}

void LaneFxChain::prepare (double newSampleRate)
{
    sampleRate = usableLineRate (newSampleRate, sampleRate);
    saturator.prepare (newSampleRate);
    compressor.prepare (newSampleRate);
    filter.prepare (newSampleRate);
    delay.prepare (newSampleRate);
    reverb.prepare (newSampleRate);
    stereo.prepare (newSampleRate);
    silentSamples = longSilent;
    insertsRan = false;
    prepared = true;
}

void LaneFxChain::resetAll() noexcept
{
    saturator.reset();
    compressor.clear();
    filter.reset();
    delay.reset();
    reverb.reset();
    stereo.reset();
}

bool LaneFxChain::runInserts (float* left, float* right, int numSamples, const FxSlots& slots, bool laneActive) noexcept
{
    if (! anyFxSlotOn (slots))
    {
        // Inserts that ran count too: without this, a stage switched on again later would
        // start from the state it had when everything went off.
        if (delayRunning || reverbRunning || silentSamples != longSilent || insertsRan)
        {
            resetAll();
            silentSamples = longSilent;
            delayRunning = reverbRunning = insertsRan = false;
        }
        return false;
    }

    // A lane whose voice was silent leaves its inserts as they are: they have nothing to do.
    if (! laneActive || ! prepared)
        return true;
    insertsRan = true;

    if (slots[fxFilter].on)
        filter.process (left, right, numSamples, slots[fxFilter]);
    else
        filter.reset();

    if (slots[fxSaturator].on)
        saturator.process (left, right, numSamples, slots[fxSaturator]);
    else
        saturator.reset();

    if (slots[fxCompressor].on)
        compressor.process (left, right, numSamples, slots[fxCompressor]);
    else
        compressor.clear();

    if (slots[fxStereo].on)
        stereo.process (left, right, numSamples, slots[fxStereo]);
    else
        stereo.reset();
    return true;
}

void LaneFxChain::cutTails() noexcept
{
    // What is left in the lines has decayed below hearing, but it must not resume when the lane
    // plays again.
    if (delayRunning)
        delay.reset();
    if (reverbRunning)
        reverb.reset();
    delayRunning = reverbRunning = false;
}

bool LaneFxChain::runTails (float* left, float* right, int numSamples, const FxSlots& slots, bool laneActive, double bpm) noexcept
{
    const bool delayOn = slots[fxDelay].on, reverbOn = slots[fxReverb].on;
    const double tailSamples = fxTailSeconds (slots, bpm) * sampleRate;

    if (prepared)
    {
        if (! delayOn && delayRunning)
        {
            delay.reset();
            delayRunning = false;
        }
        if (! reverbOn && reverbRunning)
        {
            reverb.reset();
            reverbRunning = false;
        }

        if (! delayOn && ! reverbOn)
            silentSamples = longSilent;
        else
        {
            // Saturates: a lane silent for days must not wrap round into "just played".
            silentSamples = laneActive ? 0 : (int32_t) std::min<int64_t> ((int64_t) silentSamples + numSamples, longSilent);
            if (silentSamples <= tailSamples)
            {
                if (delayOn)
                {
                    delay.process (left, right, numSamples, slots[fxDelay], bpm);
                    delayRunning = true;
                }
                if (reverbOn)
                {
                    reverb.process (left, right, numSamples, slots[fxReverb]);
                    reverbRunning = true;
                }
            }
            else
                cutTails();
        }
    }
    return (delayOn || reverbOn) && tailSamples >= silentSamples;
}

void LaneFxChain::runTailsThroughout (float* left, float* right, int numSamples, const FxSlots& slots, double bpm) noexcept
{
    if (! prepared)
        return;
    if (slots[fxDelay].on)
        delay.process (left, right, numSamples, slots[fxDelay], bpm);
    if (slots[fxReverb].on)
        reverb.process (left, right, numSamples, slots[fxReverb]);
}

void LaneFxChain::resetChain() noexcept
{
    resetAll();
    silentSamples = longSilent;
    delayRunning = reverbRunning = false;
}
