/*
 * Collects rectangles through add(), which drops empty ones, and joins them pair by pair in
 * take().
 */
#include "ui/editor/RepaintAreas.h"

namespace
{
juce::int64 pixels (juce::Rectangle<int> r) noexcept { return (juce::int64) r.getWidth() * r.getHeight(); }
} // namespace

void RepaintAreas::add (juce::Rectangle<int> area)
{
    if (! area.isEmpty())
        areas.push_back (area);
}

void RepaintAreas::add (const juce::RectangleList<int>& list)
{
    for (const auto& area : list)
        add (area);
}

std::vector<juce::Rectangle<int>> RepaintAreas::take (juce::int64 slack)
{
    auto merged = std::move (areas);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly for the next
    // round.
    areas.clear();
    for (size_t i = 0; i < merged.size(); ++i)
        for (size_t j = i + 1; j < merged.size();)
        {
            const auto both = merged[i].getUnion (merged[j]);
            // Two 100 x 100 areas side by side with a gap of 20 join at the default slack, as
            // 22000 <= 23000; with a gap of 40, 24000 is too many.
            if (pixels (both) <= pixels (merged[i]) + pixels (merged[j]) + slack)
            {
                // The grown rectangle may now reach ones already passed over.
                merged[i] = both;
                merged.erase (merged.begin() + (std::ptrdiff_t) j);
                j = i + 1;
            }
            else
                ++j;
        }
    return merged;
}
