#include "ui/editor/SpriteOutline.h"

#include <cmath>
#include <limits>

namespace
{
/** Image pixels beyond the visible ones that a smoothed drawing still reads. */
constexpr float reach = 1.0f;

juce::Point<float> directionOf (int side) noexcept
{
    const double angle = juce::MathConstants<double>::twoPi * side / SpriteOutline::sides;
    return { (float) std::cos (angle), (float) std::sin (angle) };
}
} // namespace

SpriteOutline::SpriteOutline (const juce::Image& image)
{
    if (! image.isValid())
        return;
    // How far the visible pixels reach in each direction: each pixel a square grown by the reach.
    std::array<float, sides> extent;
    extent.fill (std::numeric_limits<float>::lowest());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto reachOf = [&extent] (int x, int y) {
        for (int k = 0; k < sides; ++k)
        {
            const auto d = directionOf (k);
            const float cx = d.x > 0.0f ? (float) x + 1.0f + reach : (float) x - reach;
            const float cy = d.y > 0.0f ? (float) y + 1.0f + reach : (float) y - reach;
            extent[(size_t) k] = juce::jmax (extent[(size_t) k], cx * d.x + cy * d.y);
        }
    };
    // A row's outermost visible pixels reach as far as any of it.
    const auto shows = [&data] (int x, int y) { return data.getPixelColour (x, y).getAlpha() != 0; };
    for (int y = 0; y < image.getHeight(); ++y)
    {
        int left = 0, right = image.getWidth() - 1;
        while (left <= right && ! shows (left, y))
            ++left;
        while (right > left && ! shows (right, y))
            --right;
        if (left > right)
            continue;
        visible = true;
        reachOf (left, y);
        reachOf (right, y);
    }
    if (! visible)
        return;
    // Each corner where the edges of two neighbouring directions meet.
    for (int k = 0; k < sides; ++k)
    {
        const auto a = directionOf (k), b = directionOf ((k + 1) % sides);
        const float ha = extent[(size_t) k], hb = extent[(size_t) ((k + 1) % sides)];
        const float det = a.x * b.y - a.y * b.x;
        corners[(size_t) k] = { (ha * b.y - hb * a.y) / det, (a.x * hb - b.x * ha) / det };
    }
}

std::array<juce::Point<float>, SpriteOutline::sides> SpriteOutline::transformedCorners (const juce::AffineTransform& transform) const noexcept
{
    auto moved = corners;
    for (auto& corner : moved)
        corner = corner.transformedBy (transform);
    return moved;
}

juce::Rectangle<int> SpriteOutline::pixelArea (const juce::AffineTransform& transform) const
{
    if (! visible)
        return {};
    const auto moved = transformedCorners (transform);
    float left = moved[0].x, right = moved[0].x, top = moved[0].y, bottom = moved[0].y;
    for (auto p : moved)
    {
        left = juce::jmin (left, p.x);
        right = juce::jmax (right, p.x);
        top = juce::jmin (top, p.y);
        bottom = juce::jmax (bottom, p.y);
    }
    // A pixel around for the smoothing of the drawing's edges.
    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).getSmallestIntegerContainer().expanded (1);
}

juce::RectangleList<int> SpriteOutline::pixelBands (const juce::AffineTransform& transform, int bandHeight) const
{
    const auto area = pixelArea (transform);
    if (area.isEmpty())
        return {};
    const auto moved = transformedCorners (transform);
    const int height = juce::jmax (1, bandHeight);
    juce::RectangleList<int> bands;
    for (int y = area.getY(); y < area.getBottom(); y += height)
    {
        // The outline's reach across the band grown by the smoothing's pixel above and below:
        // its corners within, and its edges where they cross the two lines.
        const float top = (float) y - 1.0f, bottom = (float) juce::jmin (y + height, area.getBottom()) + 1.0f;
        float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
        for (size_t k = 0; k < moved.size(); ++k)
        {
            const auto a = moved[k], b = moved[(k + 1) % moved.size()];
            if (a.y >= top && a.y <= bottom)
            {
                left = juce::jmin (left, a.x);
                right = juce::jmax (right, a.x);
            }
            for (const float line : { top, bottom })
                if ((a.y - line) * (b.y - line) < 0.0f)
                {
                    const float x = a.x + (b.x - a.x) * (line - a.y) / (b.y - a.y);
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        }
        if (left <= right)
            bands.add (juce::Rectangle<float>::leftTopRightBottom (left - 1.0f, (float) y, right + 1.0f, bottom - 1.0f)
                           .getSmallestIntegerContainer().getIntersection (area));
    }
    return bands;
}
