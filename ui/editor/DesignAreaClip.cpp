/*
 * Cuts the graphics clip down to one scaled area while the object lives; the constructor saves the
 * state just when the area meets the clip, and the destructor restores on that condition.
 */
#include "ui/editor/DesignAreaClip.h"

DesignAreaClip::DesignAreaClip (juce::Graphics& graphics, float s, juce::Rectangle<float> design, float margin) : g (graphics)
{
    const auto area = pixelArea (s, design, margin);
    if (! g.clipRegionIntersects (area))
        return;
    g.saveState();
    saved = true;
    visible = g.reduceClipRegion (area);
}

DesignAreaClip::~DesignAreaClip()
{
    if (saved)
        g.restoreState();
}

juce::Rectangle<int> DesignAreaClip::pixelArea (float s, juce::Rectangle<float> design, float margin) noexcept
{
    return (design.expanded (margin) * s).getSmallestIntegerContainer().expanded (2);
}
