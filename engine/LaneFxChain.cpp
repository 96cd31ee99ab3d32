#include "engine/LaneFxChain.h"

#include <algorithm>
#include <cmath>

namespace
{
// Parameter rows of the tail estimate.
constexpr int delaySync = 0, delayTime = 1, delayFeedback = 2;
constexpr int reverbDecay = 1;

bool anySlotOn (const FxSlots& slots) noexcept
{
    return std::any_of (slots.begin(), slots.end(), [] (const FxSlot& s) { return s.on; });
}
} // namespace

double fxTailSeconds (const FxSlots& slots) noexcept
{
    double t = 0.0;
    if (const auto& d = slots[fxDelay]; d.on)
    {
        double seconds = std::min (std::max ((double) d.p[delayTime] * 0.001, 0.01), 2.0);
        const double feedback = std::min ((double) d.p[delayFeedback] / 100.0, 0.95);
        if (feedback >= 0.01)
            seconds = std::min (30.0, 2.0 * seconds * std::log (0.001) / std::log (feedback) + 2.0);
        seconds = std::max (seconds, 0.0);
        const double synced = d.p[delaySync] > 0.5f ? std::min (feedback + 0.1, 1.0) * 8.0 : 0.0;
        t = std::max (synced, seconds);
    }
    if (const auto& r = slots[fxReverb]; r.on)
        t = std::max (t, (double) r.p[reverbDecay] * 1.3 + 0.3);
    return std::isfinite (t) ? t : 0.0;
}

void LaneFxChain::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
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
    if (! anySlotOn (slots))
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

bool LaneFxChain::runTails (float* left, float* right, int numSamples, const FxSlots& slots, bool laneActive, double bpm) noexcept
{
    const bool delayOn = slots[fxDelay].on, reverbOn = slots[fxReverb].on;
    const double tailSamples = fxTailSeconds (slots) * sampleRate;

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
        }
    }
    return (delayOn || reverbOn) && tailSamples >= silentSamples;
}
