#pragma once

#include "generation/GenerationHistory.h"
#include "generation/PrefetchedPick.h"
#include "generation/TempoWatch.h"

#include <vector>

/** What the groove generator keeps between requests. */
struct GenerationMemory
{
    // Generation history, oldest first; guarded by the lane lock.
    std::vector<GenerationSnapshot> undo, redo;

    TempoWatch tempoWatch;   // generation worker only

    /** The pre-loading slots, one per lane; written by pre-load jobs, read by the generation worker. */
    PrefetchSlots prefetched;
};
