#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** What the pack browser shows and steps through, as pure functions of the processor's pack names
    (one per pack index, empty for a removed pack) and selected packs (ascending; none means the
    whole library). */
namespace PackSelection
{
/** The live packs' indices in display order: natural, case-insensitive name order (Pack 1, Pack 2,
    pack 10), equal names by index. */
std::vector<int> displayOrder (const juce::StringArray& names);

/** The selection PREVIOUS (direction < 0) or NEXT (direction > 0) moves to: -1 for the whole
    library, a pack index, or nothing when there is nowhere to go (no wrap at either end). */
std::optional<int> steppedScope (const std::vector<int>& order, const std::vector<int32_t>& scopes, int direction);

/** The scope box's text: "ALL LIBRARY PACKS", the one selected pack's name, or "N PACKS SELECTED". */
juce::String scopeText (const juce::StringArray& names, const std::vector<int32_t>& scopes);

/** The packs of the order whose names contain the query, ignoring case and surrounding spaces;
    a blank query shows every live pack. */
std::vector<int> filtered (const juce::StringArray& names, const std::vector<int>& order, const juce::String& query);

/** The picker's status line for a number of ticked packs. */
juce::String tickedStatus (size_t tickedCount);

/** The scope box's tooltip for the number of indexed files. */
juce::String libraryTooltip (int fileCount);

/** The longest search the picker accepts; pack names are far shorter. */
constexpr int maxSearchLength = 256;
} // namespace PackSelection
