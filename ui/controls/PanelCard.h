#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The card behind the EQ, pump, FX and transient panels: a vertical gradient, an outline and an
    inner line in the panel's accent. */
void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, juce::Colour accent);

/**
    A channel panel is laid out in its own units, which are its pixels at its design size: the
    window places it scaled, and the panel scales its children and its painting by the same factor,
    so it keeps its proportions and its text grows and shrinks with the window.
*/
struct PanelUnits
{
    /** Pixels per unit for a panel of this size designed at designWidth x designHeight. */
    static float scaleFor (juce::Rectangle<int> bounds, float designWidth, float designHeight) noexcept;

    /** The panel's size in units. */
    static juce::Rectangle<int> layoutBounds (juce::Rectangle<int> bounds, float scale) noexcept;

    /** Places a child at a rectangle given in units. */
    static void place (juce::Component& child, juce::Rectangle<int> unitsRect, float scale);

    /** Sets the panel's look scale to 1: its children are scaled as a whole already. */
    static void useUnscaledLooks (juce::Component& panel);
};
