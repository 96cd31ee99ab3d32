#pragma once

#include <juce_graphics/juce_graphics.h>

/** Narrows a repaint's clip to one design area (grown by a margin in design units, then by two
    pixels) for the drawing in its scope, in a context already translated to the design's origin.
    A repaint is often a list of many small rectangles, and each path filled under it is clipped
    against all of them; under the narrowed clip it meets only the few nearby. When the area lies
    outside the repaint nothing is saved and the clip is false: draw nothing. */
class DesignAreaClip
{
public:
    DesignAreaClip (juce::Graphics& g, float s, juce::Rectangle<float> design, float margin);
    ~DesignAreaClip();

    explicit operator bool() const noexcept { return visible; }

    /** The pixel area a design area (with its margin) takes up in a repaint. */
    static juce::Rectangle<int> pixelArea (float s, juce::Rectangle<float> design, float margin) noexcept;

private:
    juce::Graphics& g;
    bool saved = false, visible = false;

    JUCE_DECLARE_NON_COPYABLE (DesignAreaClip)
};
