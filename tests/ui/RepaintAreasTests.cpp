// A tick's repaint areas go to the window as few rectangles, never leaving a pixel out.
#include "ui/editor/RepaintAreas.h"

#include <gtest/gtest.h>

// Areas are gathered with add and handed over by take, which also clears the list. The count shows
// how far merging went, and the coverage check shows that nothing was lost on the way.
TEST (RepaintAreas, MergesNearAndOverlappingAreasAndKeepsFarOnesApart)
{
    struct Case
    {
        const char* what;
        std::vector<juce::Rectangle<int>> areas;
        size_t expected;
    };
    // In the chain, the first two areas lie 40 pixels apart and the later ones fill the space with
    // gaps of 2 and 4. One result means a merged area is tried again against the others.
    const Case cases[] = {
        { "a sprite where it was and where it goes", { { 100, 100, 40, 40 }, { 103, 101, 40, 40 } }, 1 },
        { "two stars a few pixels apart", { { 10, 10, 20, 20 }, { 34, 12, 20, 20 } }, 1 },
        { "a play head in each of two rows far apart", { { 400, 150, 4, 50 }, { 900, 600, 4, 50 } }, 2 },
        { "the logo and a meter across the window", { { 0, 0, 230, 130 }, { 1380, 330, 140, 110 } }, 2 },
        { "a chain merging one after another", { { 0, 0, 10, 10 }, { 50, 0, 10, 10 }, { 12, 0, 10, 10 }, { 24, 0, 10, 10 }, { 36, 0, 10, 10 } }, 1 },
        { "nothing", {}, 0 },
    };
    for (const auto& c : cases)
    {
        RepaintAreas areas;
        for (const auto& r : c.areas)
            areas.add (r);
        areas.add (juce::Rectangle<int>());   // empty areas are dropped
        const auto merged = areas.take();
        EXPECT_EQ (merged.size(), c.expected) << c.what;
        // An area may be covered by several rectangles together, so it is tested against their
        // union rather than against each one.
        for (const auto& r : c.areas)
        {
            juce::RectangleList<int> covered;
            for (const auto& m : merged)
                covered.add (m);
            EXPECT_TRUE (covered.containsRectangle (r)) << c.what;
        }
        EXPECT_TRUE (areas.take().empty()) << "taking empties the gathered list";
    }
}
