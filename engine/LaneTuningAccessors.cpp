/*
 * Sets what a lane holds and how it is tuned: category, density, semitones and target key. A new
 * target key also recomputes the automatic transpose before publishing, so a snapshot never pairs
 * the new key with the old shift. Tuning setters return whether the lane is valid, not whether a
 * value changed.
 */
#include "engine/LaneAccess.h"

#include "library/LaneAutoTranspose.h"
#include "library/NameClassification.h"

namespace
{

bool isMelodicCategory (int category) noexcept
{
    return category == Category::bass || category == Category::synth || category == Category::vocal;
}

// Any negative root becomes -1 and anything above 11 becomes 11: -3 gives -1, 14 gives 11.
int targetRootFrom (int root) noexcept { return root < 0 ? -1 : std::min (root, 11); }
} // namespace

void LaneStore::setLaneCategory (int lane, int code)
{
    if (code < 0 || code >= Category::count)
        return;
    changeLane (lane, false, [code] (LaneState& l)
    {
        l.category = parentCategory (code);
        // Codes from snare upwards are kept as the sub-type beside their parent. A plain category
        // stores 0, which clears an earlier sub-type and makes getLaneDisplayCategory fall back to
        // the effective category.
        l.subtype = code >= Category::snare ? code : 0;
    });
}

int LaneStore::getLaneEffectiveCategory (int lane) const
{
    return readLane (lane, -1, [lane] (const LaneState& l) { return effectiveCategoryOf (l, lane); });
}

int LaneStore::getLaneDisplayCategory (int lane) const
{
    return readLane (lane, -1, [lane] (const LaneState& l) { return l.subtype != 0 ? l.subtype : effectiveCategoryOf (l, lane); });
}

void LaneStore::setLaneDensity (int lane, float density)
{
    // Non-finite values are dropped before the clamp, leaving the old density in place.
    if (allFinite (density))
        changeLane (lane, false, [density] (LaneState& l) { l.density = juce::jlimit (0.0f, 1.0f, density); });
}

float LaneStore::getLaneDensity (int lane) const
{
    return readLane (lane, 0.0f, [] (const LaneState& l) { return l.density; });
}

bool LaneStore::setLaneSemitones (int lane, int semitones)
{
    changeLane (lane, true, [semitones] (LaneState& l) { l.semitones = juce::jlimit (-12, 12, semitones); });
    return isValidLane (lane);
}

int LaneStore::getLaneSemitones (int lane) const
{
    return readLane (lane, 0, [] (const LaneState& l) { return (int) l.semitones; });
}

bool LaneStore::lockLaneTuning (int lane)
{
    changeLane (lane, false, [] (LaneState& l) { l.tuneLocked = true; });
    return isValidLane (lane);
}

bool LaneStore::isLaneTuningLocked (int lane) const
{
    // Answers from the index alone, without reading tuneLocked or taking the lock.
    return isValidLane (lane);
}

bool LaneStore::setLaneTargetKey (int lane, int root, bool minor)
{
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.targetRoot = targetRootFrom (root);
        l.targetMinor = minor;
        updateLaneAutoTranspose (lane);
    });
    return isValidLane (lane);
}

int LaneStore::getLaneTargetRoot (int lane) const
{
    return readLane (lane, -1, [] (const LaneState& l) { return (int) l.targetRoot; });
}

bool LaneStore::getLaneTargetMinor (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.targetMinor; });
}

void LaneStore::setMelodicTargetKey (int root, bool minor)
{
    const juce::ScopedLock lock (laneLock);
    for (int lane = 0; lane < laneCount; ++lane)
    {
        auto& l = lanes[(size_t) lane];
        // Uses the effective category, the same one getLaneEffectiveCategory reports, rather than
        // the stored field. Other lanes keep their key, and one publish after the loop shows all
        // the changes at once.
        if (! isMelodicCategory (effectiveCategoryOf (l, lane)))
            continue;
        l.targetRoot = targetRootFrom (root);
        l.targetMinor = minor;
        updateLaneAutoTranspose (lane);
    }
    publishSnapshot();
}

void LaneStore::updateLaneAutoTranspose (int lane)
{
    if (isValidLane (lane))
        ::updateLaneAutoTranspose (lanes[(size_t) lane], lane);
}

double LaneStore::getLaneKeyShift (int lane) const
{
    return readLane (lane, 0.0, [] (const LaneState& l) { return l.autoTranspose; });
}
