#pragma once

#include <juce_graphics/juce_graphics.h>

/** The part of a control's picture drawn from still data (its body, its captions), kept as an
    image at the control's pixels and drawn again only when its key changes: an animated control
    then redraws only what moves on each frame. */
class StillLayer
{
public:
    /** Draws the layer at (0, 0) of the context, from the image while the key and size match;
        drawStill (Graphics&) paints it afresh otherwise. A context whose pixels are not the
        component's (a scaled display) gets the layer drawn straight into it. */
    template <typename DrawStill>
    void draw (juce::Graphics& g, int width, int height, const juce::String& key, DrawStill&& drawStill)
    {
        if (width <= 0 || height <= 0)
            return;
        if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 0.001f)
        {
            drawStill (g);
            return;
        }
        if (! image.isValid() || image.getWidth() != width || image.getHeight() != height || key != shownKey)
        {
            image = juce::Image (juce::Image::ARGB, width, height, true);
            juce::Graphics layer (image);
            drawStill (layer);
            shownKey = key;
        }
        g.drawImageAt (image, 0, 0);
    }

private:
    juce::Image image;
    juce::String shownKey;
};
