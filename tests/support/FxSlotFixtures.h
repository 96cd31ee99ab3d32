#pragma once

#include "engine/FxSlot.h"

#include <initializer_list>
#include <utility>

/** A module's default slot, switched on, with some parameters changed. */
inline FxSlot slotWith (int module, std::initializer_list<std::pair<int, float>> changes)
{
    auto slot = defaultFxSlot (module);
    slot.on = true;
    for (const auto& [row, value] : changes)
        slot.p[(size_t) row] = value;
    return slot;
}
