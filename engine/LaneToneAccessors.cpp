/*
 * Holds the lane's tone settings: EQ bands, EQ output and transient shaper. Values are brought
 * into range before they are stored, so readers and snapshots get them already limited. Each
 * stored change bumps the lane's EQ or shaper counter before publishing, which marks the settings
 * as new in that snapshot.
 */
#include "engine/LaneAccess.h"

#include <cmath>

namespace
{
bool isValidEqBand (int band) noexcept
{
    return (unsigned) band < (unsigned) eqBandsPerSet;
}
} // namespace

void LaneStore::setLaneEqEnabled (int lane, bool on)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    auto& l = lanes[(size_t) lane];
    // An unchanged switch leaves the counter alone and publishes nothing. The comparison needs the
    // lock, as the flag may be changed from another thread.
    if (l.eqOn == on)
        return;
    l.eqOn = on;
    bumpCounter (l.eqCounter);
    publishSnapshot();
}

bool LaneStore::isLaneEqEnabled (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.eqOn; });
}

void LaneStore::setLaneEqBand (int lane, int band, const EqBand& value, int set)
{
    if (! isValidEqBand (band))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        // The set index is clamped while a bad band is refused, so set 7 writes to set 4 but an
        // out-of-range band writes nothing.
        l.eqBands[(size_t) clampEqSetIndex (set)][(size_t) band] = clampEqBand (value);
        bumpCounter (l.eqCounter);
    });
}

void LaneStore::setLaneEqBandValues (int lane, int band, float freq, float gainDb, float q, int set)
{
    if (! isValidEqBand (band))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        auto& stored = l.eqBands[(size_t) clampEqSetIndex (set)][(size_t) band];
        // Working on a copy keeps the band's other fields and lets the three new values be clamped
        // together before they replace the stored band.
        auto changed = stored;
        changed.freq = freq;
        changed.gainDb = gainDb;
        changed.q = q;
        stored = clampEqBand (changed);
        bumpCounter (l.eqCounter);
    });
}

EqBand LaneStore::getLaneEqBand (int lane, int band) const
{
    if (! isValidEqBand (band))
        return initEqBand();
    return readLane (lane, initEqBand(), [band] (const LaneState& l) { return l.eqBands[eqSetStereo][(size_t) band]; });
}

EqBandSet LaneStore::getLaneEqBandSet (int lane, int set) const
{
    return readLane (lane, defaultEqBandSet(), [set] (const LaneState& l) { return l.eqBands[(size_t) clampEqSetIndex (set)]; });
}

void LaneStore::resetLaneEq (int lane)
{
    changeLane (lane, true, [] (LaneState& l)
    {
        // Resets the bands of every set and the output stage, but leaves eqOn as it was, so a
        // reset does not switch the EQ on or off.
        l.eqBands = defaultEqBandSets();
        l.eqOutDb = 0.0f;
        l.eqAdaptiveQ = false;
        bumpCounter (l.eqCounter);
    });
}

void LaneStore::setLaneEqOutput (int lane, float gainDb, bool adaptiveQ)
{
    changeLane (lane, true, [&] (LaneState& l)
    {
        // A NaN would pass a clamp and silence the lane and the master for good.
        l.eqOutDb = std::isfinite (gainDb) ? juce::jlimit (-15.0f, 15.0f, gainDb) : 0.0f;
        l.eqAdaptiveQ = adaptiveQ;
        bumpCounter (l.eqCounter);
    });
}

void LaneStore::getLaneEqOutput (int lane, float& gainDb, bool& adaptiveQ) const
{
    // Written before the lane check so that a bad lane still gives the caller defined results. The
    // two values are then read under one lock, so they belong to the same edit.
    gainDb = 0.0f;
    adaptiveQ = false;
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    gainDb = lanes[(size_t) lane].eqOutDb;
    adaptiveQ = lanes[(size_t) lane].eqAdaptiveQ;
}

void LaneStore::setLaneTransientShaper (int lane, const TransientShaperSettings& settings)
{
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.transientShaper = sanitizeTransientShaperSettings (settings);
        bumpCounter (l.shaperCounter);
    });
}

TransientShaperSettings LaneStore::getLaneTransientShaper (int lane) const
{
    return readLane (lane, TransientShaperSettings {}, [] (const LaneState& l) { return l.transientShaper; });
}

void LaneStore::resetLaneTransientShaper (int lane)
{
    changeLane (lane, true, [] (LaneState& l)
    {
        TransientShaperSettings defaults;
        // The switch is carried over into the fresh defaults; assigning plain defaults would lose
        // the user's on or off choice.
        defaults.on = l.transientShaper.on;
        l.transientShaper = defaults;
        bumpCounter (l.shaperCounter);
    });
}
