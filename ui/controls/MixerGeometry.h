#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where the mixer page puts its ten strips and their cells for a given size: pure integer
    arithmetic, so the layout is tested without a component. Strip 9 is MASTER; it stands apart.
*/
struct MixerGeometry
{
    static constexpr int stripCount = 10, masterStrip = 9;

    int width = 0, height = 0;
    int header = 0, bottomMargin = 0, margin = 0, gap = 0, stripWidth = 0, stripHeight = 0;
    int cellHeight = 0, topBlock = 0, bottomBlock = 0, faderArea = 0;

    static MixerGeometry forSize (int width, int height) noexcept;

    juce::Rectangle<int> strip (int s) const noexcept;
    juce::Rectangle<int> upperCell (int s, int k) const noexcept;
    juce::Rectangle<int> lowerCell (int s, int k) const noexcept;
    juce::Rectangle<int> fader (int s) const noexcept;
    juce::Rectangle<int> meter (int s) const noexcept;
    /** Part `index` of a cell cut into `parts` equal parts. */
    juce::Rectangle<int> cellPart (juce::Rectangle<int> cell, int index, int parts) const noexcept;
    /** The button drawn in that part: inset 3 px at the sides and 2 px at top and bottom. */
    juce::Rectangle<int> buttonBox (juce::Rectangle<int> cell, int index, int parts) const noexcept;
    /** The PEAK box's part: the right part of lower cell 0. */
    juce::Rectangle<int> peakPart (int s) const noexcept;
    /** The header's height as presses see it. */
    int pressHeader() const noexcept;
};
