/*
 * Supplies the geometry and drawing helpers of the controls, along with two settings they read
 * while painting. The animation clock comes from one shared variable, which a scoped object sets
 * and puts back. The design scale is a property stored on a component and found by walking up from
 * any control inside it.
 */
#include "ui/controls/Painting.h"

#include <cmath>

namespace ControlPainting
{
namespace
{
// Negative means the clock runs, which leaves 0 usable as a frozen time.
double frozenSeconds = -1.0;
}

juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept
{
    // Sine goes with x and minus cosine with y because y grows downwards: angle 0 lands straight
    // above the centre, and a quarter turn to its right.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to,
                float thickness, juce::PathStrokeType::EndCapStyle ends)
{
    if (radius <= 0.0f || thickness <= 0.0f)
        return;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
}

void strokeRadial (juce::Graphics& g, juce::Point<float> centre, float innerRadius, float outerRadius,
                   float angle, float thickness)
{
    juce::Path line;
    line.startNewSubPath (pointAt (centre, innerRadius, angle));
    line.lineTo (pointAt (centre, outerRadius, angle));
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

juce::Rectangle<float> safeRect (float x, float y, float w, float h) noexcept
{
    return { x, y, std::max (0.0f, w), std::max (0.0f, h) };
}

juce::Rectangle<float> insetSafely (juce::Rectangle<float> r, float amount) noexcept
{
    // When the amount is more than half the size, the size stops at 0 but the origin still moves
    // by the full amount.
    return safeRect (r.getX() + amount, r.getY() + amount, r.getWidth() - 2 * amount, r.getHeight() - 2 * amount);
}

juce::RectangleList<int> opaqueRoundedRectangle (juce::Rectangle<float> bounds, float corner)
{
    const auto inner = [] (float left, float top, float right, float bottom) {
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (left), (int) std::ceil (top), (int) std::floor (right), (int) std::floor (bottom));
    };
    // The renderer leaves the outermost pixels of a fill a shade short of opaque.
    const auto fill = bounds.reduced (1.0f);
    const float c = juce::jmax (0.0f, corner - 1.0f);
    juce::RectangleList<int> pixels;
    // Two crossing bands leave out the corner squares, and rounding inwards keeps only whole
    // pixels. For 40 x 20 at the origin with corner 7, the fill spans 1..39 by 1..19 and c is 6,
    // giving 7..33 by 1..19 and 1..39 by 7..13.
    for (const auto band : { inner (fill.getX() + c, fill.getY(), fill.getRight() - c, fill.getBottom()),
                             inner (fill.getX(), fill.getY() + c, fill.getRight(), fill.getBottom() - c) })
        if (! band.isEmpty())
            pixels.add (band);
    return pixels;
}

namespace
{
const juce::Identifier designScaleProperty ("quillmothDesignScale");
}

void setDesignScale (juce::Component& root, float scale)
{
    root.getProperties().set (designScaleProperty, std::isfinite (scale) && scale > 0.0f ? scale : 1.0f);
}

float pixelScaleOf (const juce::Component& c)
{
    // The search starts at the component itself and stops at the first scale found, so a panel can
    // override the one its window announced.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
        if (const auto* v = p->getProperties().getVarPointer (designScaleProperty))
            return juce::jmax (1.0f, (float) static_cast<double> (*v));
    return 1.0f;
}

void drawFittedCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Font font,
                        juce::Justification justification, float minScale)
{
    if (area.isEmpty() || text.isEmpty())
        return;
    // The width at the tightest squash allowed. Text 200 wide at minScale 0.7 needs 140; in an
    // area of 100 the font shrinks to 100/140 of its height, though not below 4.
    const float needed = font.getStringWidthFloat (text) * minScale;
    if (needed > (float) area.getWidth())
        font.setHeight (juce::jmax (4.0f, font.getHeight() * (float) area.getWidth() / needed));
    g.setFont (font);
    g.drawFittedText (text, area, justification, 1, minScale);
}

void drawImageWithinClip (juce::Graphics& g, const juce::Image& image, juce::Point<int> at)
{
    // A mask's cost grows with its lines and with the rectangles of the clip it leaves out on
    // each: tiles reach only the few nearby, once the clip is cut down to the tile (the renderer
    // otherwise weighs every rectangle of the whole clip against each tile).
    constexpr int tileWidth = 256, tileHeight = 48;
    const auto area = g.getClipBounds().getIntersection (image.getBounds() + at);
    for (int y = area.getY(); y < area.getBottom(); y += tileHeight)
        for (int x = area.getX(); x < area.getRight(); x += tileWidth)
            if (const auto tile = area.getIntersection ({ x, y, tileWidth, tileHeight }); g.clipRegionIntersects (tile))
            {
                // Reducing a clip can only shrink it, so each tile needs its own saved state;
                // without it the second tile would meet the first one's clip and draw nothing.
                const juce::Graphics::ScopedSaveState withinTile (g);
                g.reduceClipRegion (tile);
                // Subtracting the position turns the tile into image coordinates. The clipped
                // image refers to the same pixels rather than copying them.
                g.drawImageAt (image.getClippedImage (tile - at), tile.getX(), tile.getY());
            }
}

double animationSeconds() noexcept
{
    return frozenSeconds >= 0.0 ? frozenSeconds : juce::Time::getMillisecondCounterHiRes() * 0.001;
}

// Keeping the former value lets scopes nest, provided they end in reverse order.
ScopedFrozenAnimationClock::ScopedFrozenAnimationClock (double seconds) noexcept : previous (frozenSeconds)
{
    frozenSeconds = seconds;
}

ScopedFrozenAnimationClock::~ScopedFrozenAnimationClock() { frozenSeconds = previous; }

float sliderProportion (juce::Slider& slider) noexcept
{
    const double p = slider.valueToProportionOfLength (slider.getValue());
    // The finite check is needed besides the limit, since a NaN would pass through the comparisons
    // of a clamp.
    return std::isfinite (p) ? (float) juce::jlimit (0.0, 1.0, p) : 0.0f;
}
} // namespace ControlPainting
