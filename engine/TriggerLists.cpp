#include "engine/TriggerLists.h"

#include <cmath>

void addBeatTriggers (double blockStartBeat, double blockEndBeat, double bps, int32_t blockLength,
                      TriggerLists& lists, int list) noexcept
{
    if (! (bps > 0.0) || ! std::isfinite (blockStartBeat) || ! std::isfinite (blockEndBeat))
        return;

    for (double beat = std::ceil (blockStartBeat - 1.0e-9);
         beat < blockEndBeat && lists.counts[(size_t) list] < TriggerLists::capacity; beat += 1.0)
    {
        const double offset = std::round ((beat - blockStartBeat) / bps);
        if (offset >= 0.0 && offset < blockLength)
            lists.add (list, (int32_t) offset);
    }
}
