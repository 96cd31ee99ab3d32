#pragma once

#include "engine/LaneStore.h"

#include <cmath>

template <typename Result, typename Read>
Result LaneStore::readLane (int lane, Result fallback, Read&& read) const
{
    if (! isValidLane (lane))
        return fallback;
    const juce::ScopedLock lock (laneLock);
    return read (lanes[(size_t) lane]);
}

template <typename Result, typename Read>
Result LaneStore::tryReadLane (int lane, Result fallback, Read&& read) const
{
    if (! isValidLane (lane))
        return fallback;
    const juce::ScopedTryLock lock (laneLock);
    if (! lock.isLocked())
        return fallback;
    return read (lanes[(size_t) lane]);
}

template <typename Edit>
void LaneStore::changeLane (int lane, bool publish, Edit&& edit)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    edit (lanes[(size_t) lane]);
    if (publish)
        publishSnapshot();
}

/** True for the nine lane indices in any order, each once. */
bool isRowOrderPermutation (const std::array<int, laneCount>& order);

/** True when every argument is a finite number: setters ignore anything else. */
template <typename... Values>
bool allFinite (Values... values) noexcept
{
    return (std::isfinite ((double) values) && ...);
}
