#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** A convex outline around the pixels of an image that are not fully transparent, with the
    resampling's reach spare: the pixels a transformed drawing of the image can change lie within
    it, so a turning sprite is repainted in the bounds of its visible part rather than of its
    whole picture. */
class SpriteOutline
{
public:
    SpriteOutline() = default;
    explicit SpriteOutline (const juce::Image& image);

    /** The pixels a drawing of the image through `transform` can change; empty when nothing of
        it shows. */
    juce::Rectangle<int> pixelArea (const juce::AffineTransform& transform) const;
    /** The same pixels in bands `bandHeight` high, each only as wide as the outline there: a
        drawing clipped to them computes fewer of the empty pixels around a round or turned
        sprite. */
    juce::RectangleList<int> pixelBands (const juce::AffineTransform& transform, int bandHeight = 8) const;

    static constexpr int sides = 16;

private:
    std::array<juce::Point<float>, sides> transformedCorners (const juce::AffineTransform& transform) const noexcept;

    std::array<juce::Point<float>, sides> corners {};
    bool visible = false;
};
