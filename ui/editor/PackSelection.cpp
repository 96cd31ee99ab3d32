/*
 * Works out the order, filtering, stepping and texts of the pack browser without keeping any
 * state. Packs are identified by their index in the name list, and a blank name marks a removed
 * one. displayOrder() gives the sequence that steppedScope() walks and filtered() narrows.
 */
#include "ui/editor/PackSelection.h"

#include <algorithm>

namespace PackSelection
{
namespace
{
bool isLive (const juce::StringArray& names, int index)
{
    return index >= 0 && index < names.size() && names[index].isNotEmpty();
}
} // namespace

std::vector<int> displayOrder (const juce::StringArray& names)
{
    std::vector<int> order;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            order.push_back (i);
    std::stable_sort (order.begin(), order.end(), [&names] (int a, int b) {
        const int c = names[a].compareNatural (names[b], false);
        return c < 0 || (c == 0 && a < b);
    });
    return order;
}

// Positions in `order` count, not pack indices. With order 4, 1, 7, NEXT from pack 1 gives 7 and
// PREVIOUS gives 4; PREVIOUS from 4 gives -1. Several selected packs are left from their outer
// edge: from 1 and 7, PREVIOUS gives 4 and NEXT gives nothing.
std::optional<int> steppedScope (const std::vector<int>& order, const std::vector<int32_t>& scopes, int direction)
{
    const int n = (int) order.size();
    int target = 0;
    if (scopes.empty())
    {
        // The whole library sits just before the first pack, so there is no step back from it, and
        // NEXT takes position 0.
        if (direction < 0)
            return std::nullopt;
    }
    else
    {
        int first = -1, last = -1;
        for (int p = 0; p < n; ++p)
        {
            if (std::find (scopes.begin(), scopes.end(), order[(size_t) p]) == scopes.end())
                continue;
            if (first < 0)
                first = p;
            last = p;
        }
        // None of the selected packs is in the order, so there is no position to step from.
        if (first < 0)
            return std::nullopt;
        target = direction > 0 ? last + 1 : first - 1;
    }
    if (target >= n)
        return std::nullopt;
    return target < 0 ? -1 : order[(size_t) target];
}

juce::String scopeText (const juce::StringArray& names, const std::vector<int32_t>& scopes)
{
    if (scopes.size() >= 2)
        return juce::String ((int) scopes.size()) + " PACKS SELECTED";
    // A single selected pack that has been removed falls through to the whole library text.
    if (scopes.size() == 1 && isLive (names, scopes.front()))
        return names[scopes.front()];
    return "ALL LIBRARY PACKS";
}

std::vector<int> filtered (const juce::StringArray& names, const std::vector<int>& order, const juce::String& query)
{
    const auto q = query.trim();
    std::vector<int> shown;
    shown.reserve (order.size());
    // Names are checked again because the order may be older than a deletion, as it is in an open
    // picker.
    for (const int i : order)
        if (isLive (names, i) && (q.isEmpty() || names[i].containsIgnoreCase (q)))
            shown.push_back (i);
    return shown;
}

juce::String tickedStatus (size_t tickedCount)
{
    return tickedCount == 0 ? juce::String ("Whole library (nothing ticked)")
                            : juce::String ((int) tickedCount) + " pack(s) ticked";
}

juce::String libraryTooltip (int fileCount)
{
    return juce::String (fileCount)
           + " samples indexed. Click to choose one or several packs; arrows step through packs; "
             "right-click a pack to DELETE it.";
}
} // namespace PackSelection
