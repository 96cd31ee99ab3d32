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
