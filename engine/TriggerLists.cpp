#include "engine/TriggerLists.h"

#include "engine/GrooveTiming.h"

#include <cmath>

void addBeatTriggers (double blockStartBeat, double blockEndBeat, double bps, int32_t blockLength,
                      TriggerLists& lists, int list) noexcept
{
    if (! (bps > 0.0) || ! std::isfinite (blockStartBeat) || ! std::isfinite (blockEndBeat))
        return;

    // A beat triggers on the first sample at or after it, as the sequencer's steps do. Rounding to
    // the nearest sample would push a beat in the last half sample of a block onto the next
    // block's start, where that block no longer looks for it. A beat less than a sample before
    // the block start belongs here: for the previous block it lay past its last sample.
    for (double beat = std::ceil (blockStartBeat - bps);
         beat < blockEndBeat && lists.counts[(size_t) list] < TriggerLists::capacity; beat += 1.0)
    {
        const double offset = GrooveTiming::samplesUntil (beat - blockStartBeat, bps);
        if (offset >= 0.0 && offset < blockLength)
            lists.add (list, (int32_t) offset);
    }
}
