#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The areas one refresh tick repaints, gathered so that near and overlapping ones go to the
    window as a few rectangles: every rectangle costs each drawing call of the paint and a copy to
    the screen, so many small ones cost more than the pixels they save. */
class RepaintAreas
{
public:
    void add (juce::Rectangle<int> area);
    void add (const juce::RectangleList<int>& areas);

    /** The gathered areas, each pair merged whose common rectangle is at most `slack` pixels
        larger than the two apart; the gathered list is emptied. */
    std::vector<juce::Rectangle<int>> take (juce::int64 slack = defaultSlack);

    static constexpr juce::int64 defaultSlack = 3000;

private:
    std::vector<juce::Rectangle<int>> areas;
};
