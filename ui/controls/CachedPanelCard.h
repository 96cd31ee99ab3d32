#pragma once

#include <juce_graphics/juce_graphics.h>

/** A panel's card rendered once per size, corner and accent and then only copied, since filling
    its gradient is most of a panel's paint. */
class CachedPanelCard
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<int> bounds, float corner, juce::Colour accent);

private:
    juce::Image image;
    float imageCorner = 0.0f;
    juce::Colour imageAccent;
};
