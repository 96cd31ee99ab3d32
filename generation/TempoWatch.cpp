/*
 * Debounces tempo and swing: two matching checks after a change report the new values, once, if
 * they differ from those last reported.
 */
#include "generation/TempoWatch.h"

#include <algorithm>
#include <cmath>

bool TempoWatch::check (double bpm, float swing) noexcept
{
    if (std::abs (bpm - lastSeenBpm) < 0.01 && std::abs (swing - lastSeenSwing) < 0.005f)
    {
        // The cap keeps long idle stretches from overflowing the count.
        stableChecks = std::min (stableChecks + 1, 1000);
        if (stableChecks >= 2 && (std::abs (bpm - rerenderBpm) > 0.01 || std::abs (swing - rerenderSwing) > 0.01f))
        {
            rerenderBpm = bpm;
            rerenderSwing = swing;
            return true;
        }
        return false;
    }

    lastSeenBpm = bpm;
    lastSeenSwing = swing;
    stableChecks = 0;
    return false;
}
