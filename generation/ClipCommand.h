#pragma once

#include "generation/ClipEditHistory.h"
#include "generation/ClipEditor.h"

#include <algorithm>
#include <cmath>

/** Runs a clip command on a lane under the lane lock. A command that throws (out of memory) is
    rolled back and reports false; the audio thread then gets the lane as it is again. */
template <typename Command>
bool ClipEditor::runClipCommand (int lane, Command&& command)
{
    if (! isValidLane (lane))
        return false;

    const juce::ScopedLock lock (access.lock);
    try
    {
        ClipEditBackup backup (laneAt (lane));
        const bool result = command (laneAt (lane), backup);
        backup.commit();
        return result;
    }
    catch (...)
    {
        try
        {
            access.owner.publishLanes();
        }
        catch (...)
        {
        }
        return false;
    }
}

template <typename Result, typename Read>
Result ClipEditor::readLane (int lane, Result fallback, Read&& read) const
{
    if (! isValidLane (lane))
        return fallback;
    const juce::ScopedLock lock (access.lock);
    return read (laneAt (lane));
}

/** A played buffer the clip commands can work on. */
inline bool hasEditableClip (const LaneState& lane) noexcept
{
    return lane.playBuffer != nullptr && lane.playBuffer->getNumSamples() >= 2 && lane.playBuffer->getNumChannels() >= 1;
}

/** A selection's ends, lowest first, each clamped to 0..1. */
struct Selection
{
    double lo, hi;
    Selection (float a, float b) noexcept
        : lo (std::clamp ((double) std::min (a, b), 0.0, 1.0)), hi (std::clamp ((double) std::max (a, b), 0.0, 1.0)) {}
};

inline bool allFinite (std::initializer_list<float> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
}
