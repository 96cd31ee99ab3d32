#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small drawing helpers shared by the controls. Angles are radians clockwise from twelve o'clock. */
namespace ControlPainting
{
/** The point at angle a and radius r from the centre. */
juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept;

/** Strokes an arc of the given radius from one angle to another. */
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                float thickness, juce::PathStrokeType::EndCapStyle ends);

/** A straight radial line from one radius to another at one angle (rounded ends). */
void strokeRadial (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                   float angle, float thickness);

/** A rectangle whose width and height are floored at 0. */
juce::Rectangle<float> safeRect (float x, float y, float w, float h) noexcept;

/** The bounds shrunk by the same amount on every side, never to a negative size. */
juce::Rectangle<float> insetSafely (juce::Rectangle<float> r, float amount) noexcept;

/** The whole pixels a rounded rectangle fills opaquely with an opaque colour: those within its
    bounds outside the squares of its corners. */
juce::RectangleList<int> opaqueRoundedRectangle (juce::Rectangle<float> bounds, float corner);

/** Announces the window's design scale (pixels per design unit) on the editor, for the controls in it. */
void setDesignScale (juce::Component& root, float scale);

/** How much the looks' fixed pixel sizes (strokes, corners, font limits) grow: the design scale
    announced on the component or its nearest ancestor when above 1, else 1. Below the design size
    they stay as they are, so thin lines and small texts never fall under legibility. */
float pixelScaleOf (const juce::Component& c);

/** One line of text fitted into the area: squashed down to minScale, and only where even that is
    too wide at the small window scales, drawn at a smaller height instead of being cut short. */
void drawFittedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font,
                        juce::Justification justification, float minScale);

/** Copies an image to a whole-pixel position, only where the clip region reaches, in bands. The
    renderer masks a copied image with the clip region over the image's whole area, and the mask of
    a large picture under a repaint of many small rectangles costs every line of it for each of
    them; bands keep each mask to the few rectangles nearby. */
void drawImageWithinClip (juce::Graphics& g, const juce::Image& image, juce::Point<int> at);

/** Seconds of the animation clock: the high-resolution millisecond counter, or the frozen time a
    snapshot tool or test has set. Message thread only. */
double animationSeconds() noexcept;

/** Freezes the animation clock for its lifetime, so snapshots are reproducible. */
class ScopedFrozenAnimationClock
{
public:
    explicit ScopedFrozenAnimationClock (double seconds) noexcept;
    ~ScopedFrozenAnimationClock();

private:
    double previous;
};

/** A finite proportion 0..1 of a slider's current value (0 for a broken value). */
float sliderProportion (juce::Slider& slider) noexcept;
} // namespace ControlPainting
