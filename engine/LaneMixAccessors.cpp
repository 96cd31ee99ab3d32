/*
 * Sets and reads a lane's volume, pan, fades and trim, and keeps the order of the lane rows.
 * Values are limited inside the changeLane callback, while a non-finite argument drops the whole
 * call before the lane is touched.
 */
#include "engine/LaneAccess.h"

#include <set>

void LaneStore::setLaneVolume (int lane, float gain)
{
    // Must come before jlimit, whose comparisons all fail for NaN and would let it through.
    if (! allFinite (gain))
        return;
    changeLane (lane, true, [gain] (LaneState& l)
    {
        l.volume = juce::jlimit (0.0f, 4.0f, gain);
        l.volumeTouched = true;
    });
}

float LaneStore::getLaneVolume (int lane) const
{
    return readLane (lane, 1.0f, [] (const LaneState& l) { return l.volume; });
}

void LaneStore::setLanePan (int lane, float pan)
{
    if (allFinite (pan))
        changeLane (lane, true, [pan] (LaneState& l) { l.pan = juce::jlimit (-1.0f, 1.0f, pan); });
}

float LaneStore::getLanePan (int lane) const
{
    return readLane (lane, 0.0f, [] (const LaneState& l) { return l.pan; });
}

void LaneStore::setLaneFades (int lane, float fadeIn, float fadeOut)
{
    if (! allFinite (fadeIn, fadeOut))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.fadeIn = juce::jlimit (0.0f, 0.49f, fadeIn);
        l.fadeOut = juce::jlimit (0.0f, 0.49f, fadeOut);
    });
}

void LaneStore::setLaneTrim (int lane, float start, float end)
{
    if (! allFinite (start, end))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.trimStart = juce::jlimit (0.0f, 0.999f, start);
        // Measured from the start just limited, so at least 0.001 remains: start 0.8 with end 0.5
        // stores an end of 0.801.
        l.trimEnd = juce::jlimit (l.trimStart + 0.001f, 1.0f, end);
        bumpCounter (l.trimCounter);
    });
}

bool isRowOrderPermutation (const std::array<int, laneCount>& order)
{
    std::set<int> seen;
    for (int lane : order)
        if (! isValidLane (lane) || ! seen.insert (lane).second)
            return false;
    // laneCount valid entries without a duplicate name each lane exactly once.
    return true;
}

bool LaneStore::setRowOrder (const std::array<int, laneCount>& order)
{
    if (! isRowOrderPermutation (order))
        return false;
    bool changed = false;
    const juce::ScopedLock lock (laneLock);
    for (size_t r = 0; r < order.size(); ++r)
    {
        changed = changed || rowOrder[r] != order[r];
        rowOrder[r] = order[r];
    }
    // False means either a rejected order or one equal to the current order.
    return changed;
}
