#include "engine/VantrelAudioProcessor.h"

#include <cmath>

namespace
{
bool isValidEqBand (int band) noexcept
{
    return (unsigned) band < (unsigned) eqBandsPerSet;
}
} // namespace

void VantrelAudioProcessor::setLaneEqEnabled (int lane, bool on)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    if (l.eqOn == on)
        return;
    l.eqOn = on;
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

bool VantrelAudioProcessor::isLaneEqEnabled (int lane) const
{
    if (! isValidLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].eqOn;
}

void VantrelAudioProcessor::setLaneEqBand (int lane, int band, const EqBand& value, int set)
{
    if (! isValidLane (lane) || ! isValidEqBand (band))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    l.eqBands[(size_t) clampEqSetIndex (set)][(size_t) band] = clampEqBand (value);
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

void VantrelAudioProcessor::setLaneEqBandValues (int lane, int band, float freq, float gainDb, float q, int set)
{
    if (! isValidLane (lane) || ! isValidEqBand (band))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    auto& stored = l.eqBands[(size_t) clampEqSetIndex (set)][(size_t) band];
    auto changed = stored;
    changed.freq = freq;
    changed.gainDb = gainDb;
    changed.q = q;
    stored = clampEqBand (changed);
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

EqBand VantrelAudioProcessor::getLaneEqBand (int lane, int band) const
{
    if (! isValidLane (lane) || ! isValidEqBand (band))
        return initEqBand();
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].eqBands[eqSetStereo][(size_t) band];
}

EqBandSet VantrelAudioProcessor::getLaneEqBandSet (int lane, int set) const
{
    if (! isValidLane (lane))
        return defaultEqBandSet();
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].eqBands[(size_t) clampEqSetIndex (set)];
}

void VantrelAudioProcessor::resetLaneEq (int lane)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    l.eqBands = defaultEqBandSets();
    l.eqOutDb = 0.0f;
    l.eqAdaptiveQ = false;
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

void VantrelAudioProcessor::setLaneEqOutput (int lane, float gainDb, bool adaptiveQ)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    // A NaN would pass a clamp and silence the lane and the master for good.
    l.eqOutDb = std::isfinite (gainDb) ? juce::jlimit (-15.0f, 15.0f, gainDb) : 0.0f;
    l.eqAdaptiveQ = adaptiveQ;
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

void VantrelAudioProcessor::getLaneEqOutput (int lane, float& gainDb, bool& adaptiveQ) const
{
    gainDb = 0.0f;
    adaptiveQ = false;
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    gainDb = lanes[(size_t) lane].eqOutDb;
    adaptiveQ = lanes[(size_t) lane].eqAdaptiveQ;
}

void VantrelAudioProcessor::setLaneTransientShaper (int lane, const TransientShaperSettings& settings)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    l.transientShaper = sanitizeTransientShaperSettings (settings);
    bumpCounter (l.shaperCounter);
    publishSnapshot();
}

TransientShaperSettings VantrelAudioProcessor::getLaneTransientShaper (int lane) const
{
    if (! isValidLane (lane))
        return {};
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].transientShaper;
}

void VantrelAudioProcessor::resetLaneTransientShaper (int lane)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    TransientShaperSettings defaults;
    defaults.on = l.transientShaper.on;
    l.transientShaper = defaults;
    bumpCounter (l.shaperCounter);
    publishSnapshot();
}
