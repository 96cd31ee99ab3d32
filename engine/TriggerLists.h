#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/** Sample offsets within one block at which a pump source triggers, at most 16 per source. */
struct TriggerLists
{
    static constexpr int sources = 11;      // lanes 0..8, host beats, automatic kick
    static constexpr int hostBeatList = 9;
    static constexpr int autoKickList = 10;
    static constexpr int capacity = 16;

    std::array<std::array<int32_t, capacity>, sources> offsets {};
    std::array<int32_t, sources> counts {};

    void clear() noexcept { counts.fill (0); }

    /** Appends an offset; a full list ignores further triggers. */
    void add (int list, int32_t offset) noexcept
    {
        auto& count = counts[(size_t) list];
        if (count < capacity)
            offsets[(size_t) list][(size_t) count++] = offset;
    }
};

/** Adds one trigger per whole beat that falls inside the block to a list. */
void addBeatTriggers (double blockStartBeat, double blockEndBeat, double bps, int32_t blockLength,
                      TriggerLists& lists, int list) noexcept;
