#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/** The card behind the EQ, pump, FX and transient panels: a vertical gradient, an outline and an
    inner line in the panel's accent. */
void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, juce::Colour accent);

/** The pixels of a panel of these bounds that its card, drawn at the panel's layout bounds with
    a corner in units, covers opaquely. */
juce::RectangleList<int> opaqueCardPixels (juce::Rectangle<int> panelBounds, float unitScale, float corner);

/** The ON switch in a panel's header: a pointing hand, the caption "ON" and tick colours for on and
    bypassed. */
void stylePanelPowerButton (juce::ToggleButton& button, juce::Colour text, juce::Colour dim);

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

/**
    A panel's still layers (its card, a graph's background and grid), painted once into an image
    at the panel's pixel size and copied in every later paint: filling the card's gradient is most
    of a panel's paint at the large window sizes.
*/
class PanelBackdrop
{
public:
    /** Copies the layers to the panel's top-left corner, first painting them with `paintLayers`
        (into a context the size of the panel) when the size, the display's pixel scale or the
        key changed. */
    void draw (juce::Graphics& g, juce::Rectangle<int> panelBounds, int64_t key,
               const std::function<void (juce::Graphics&)>& paintLayers);

private:
    juce::Image image;
    juce::Rectangle<int> bounds;
    float pixelScale = 0.0f;
    int64_t layersKey = 0;
};
