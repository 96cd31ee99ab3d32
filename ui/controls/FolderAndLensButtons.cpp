/*
 * Paints two animated buttons: a plate with a moving folder icon and caption, and a tile with a
 * wobbling magnifier. Both compute their pose from the shared animation clock and give their
 * animation a movingArea callback that names the pixels a frame has to repaint. The folder works
 * that area out from the plate face alone. The lens also needs to know what it last drew, so its
 * paintButton records the pose's area, hover and press state, and the callback reads them back.
 */
#include "ui/controls/FolderAndLensButtons.h"

#include "ui/controls/Painting.h"

#include <cmath>

using ControlPainting::safeRect;

namespace
{
// The first point opens the sub-path and the others extend it, so the list must follow the outline
// in order. Closing comes before rounding, so that the corner at the first point is rounded too.
juce::Path roundedPolygon (std::initializer_list<juce::Point<float>> points, float corner)
{
    juce::Path p;
    bool first = true;
    for (auto point : points)
    {
        first ? p.startNewSubPath (point) : p.lineTo (point);
        first = false;
    }
    p.closeSubPath();
    return p.createPathWithRoundedCorners (corner);
}

// Wrapped in double before narrowing, because a float loses fine steps as it grows: below 3600 it
// still resolves about 0.00024 s, so the sines stay smooth however long the clock has run. At each
// wrap the poses start again from t = 0.
float clockSeconds() { return (float) std::fmod (ControlPainting::animationSeconds(), 3600.0); }
} // namespace

VantrelFolderButton::VantrelFolderButton (const juce::String& name) : VantrelHotspot (name)
{
    // Only the icon moves: the plate left of the caption.
    animation.movingArea = [this] {
        // Built from the same face, press state and pixel scale as the paint, so the area follows
        // the plate when it is pressed. Rounding up takes in a partly covered last column.
        const auto F = shadedPlateFace (getLocalBounds().toFloat(), isDown(), ControlPainting::pixelScaleOf (*this));
        return juce::Rectangle<int> (0, 0, juce::jmin (getWidth(), (int) std::ceil (captionLeft (F))), getHeight());
    };
}

float VantrelFolderButton::captionLeft (juce::Rectangle<float> face) noexcept
{
    // A gap, the icon and another gap, 1.24 face heights in all: a face at x = 2 and 50 high puts
    // the caption at 2 + 62 = 64. paintButton places the icon with the same 0.3 and 0.64, so
    // change them together.
    return face.getX() + 0.3f * face.getHeight() + 0.64f * face.getHeight() + 0.3f * face.getHeight();
}

float VantrelFolderButton::flapOpening (float t, bool highlighted) noexcept
{
    // The sine alone swings between 0 and 0.9. Hovering lifts that to 0.3..1.2, and the limit cuts
    // it at 1, so a hovered flap rests fully open at the top of each swing.
    return juce::jlimit (0.0f, 1.0f, 0.45f * std::sin (2.4f * t) + 0.45f + (highlighted ? 0.3f : 0.0f));
}

// Layers go from back to front: folder back, sheet, flap, magnifier, caption. The flap has to
// follow the sheet to hide its lower part.
void VantrelFolderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float t = clockSeconds();
    const float px = ControlPainting::pixelScaleOf (*this);
    const auto F = drawShadedPlate (g, getLocalBounds().toFloat(), juce::Colour (0xfff5a828), highlighted, down, px);
    const float I = 0.64f * F.getHeight();
    // A face without height leaves no room for the icon or the caption, so only the plate is
    // drawn.
    if (I <= 0.0f)
        return;
    const float X = F.getX() + 0.3f * F.getHeight(), Y = F.getY() + 0.5f * F.getHeight() - 0.5f * I;
    const float p = flapOpening (t, highlighted);

    const auto back = roundedPolygon ({ { X, Y + 0.22f * I }, { X, Y + 0.95f * I }, { X + I, Y + 0.95f * I }, { X + I, Y + 0.3f * I },
                                        { X + 0.5f * I, Y + 0.3f * I }, { X + 0.42f * I, Y + 0.14f * I }, { X + 0.06f * I, Y + 0.14f * I } }, 2.0f);
    g.setColour (juce::Colour (0xffb5701a));
    g.fillPath (back);
    g.setColour (plateInk);
    g.strokePath (back, juce::PathStrokeType (1.5f * px));

    // The sheet rises with the flap by up to 0.2 I: with I = 40 its top goes from Y + 12 when shut
    // to Y + 4 when fully open.
    const juce::Rectangle<float> sheet (X + 0.16f * I, Y + 0.3f * I - 0.2f * I * p, 0.62f * I, 0.55f * I);
    g.setColour (juce::Colour (0xfffff4d8));
    g.fillRoundedRectangle (sheet, 1.5f);
    g.setColour (plateInk);
    g.drawRoundedRectangle (sheet, 1.5f * px, 1.2f * px);

    // The bottom corners stay put while the top edge leans right and up. The top right corner goes
    // from (I, 0.5 I) at p = 0 to (1.1 I, 0.38 I) at p = 1.
    const auto flap = roundedPolygon ({ { X, Y + 0.95f * I }, { X + 0.08f * p * I, Y + (0.5f - 0.05f * p) * I },
                                        { X + (1 + 0.1f * p) * I, Y + (0.5f - 0.12f * p) * I }, { X + I, Y + 0.95f * I } }, 2.0f);
    g.setColour (juce::Colour (0xffffd25a));
    g.fillPath (flap);
    g.setColour (plateInk);
    g.strokePath (flap, juce::PathStrokeType (1.5f * px));

    const float r = 0.2f * I;
    // Different speeds on the two axes keep the drift from tracing one fixed loop.
    const juce::Point<float> c (X + 0.8f * I + 0.04f * I * std::sin (1.9f * t), Y + 0.74f * I + 0.03f * I * std::cos (2.3f * t));
    const auto glass = juce::Rectangle<float> (2 * r, 2 * r).withCentre (c);
    g.setColour (juce::Colour (0xfffff4d8));
    g.fillEllipse (glass);
    g.setColour (plateInk);
    // 0.707 is the cosine and sine of 45 degrees, so the handle runs down and right from the rim
    // to 2.1 radii. It precedes the ring, which then covers its inner end.
    g.drawLine (c.x + 0.707f * r, c.y + 0.707f * r, c.x + 2.1f * 0.707f * r, c.y + 2.1f * 0.707f * r, juce::jmax (0.55f * r, 2.0f));
    g.drawEllipse (glass, juce::jmax (0.36f * r, 1.5f));
    g.setColour (juce::Colour (0xffff7a1a).withAlpha (0.9f));
    g.fillEllipse (glass.withSizeKeepingCentre (0.9f * r, 0.9f * r));

    const float textX = captionLeft (F);
    g.setColour (plateInk);
    // On a narrow plate the width stops at 0, and drawFittedCaption draws nothing for an empty
    // area.
    ControlPainting::drawFittedCaption (g, "BROWSER",
                                        { juce::roundToInt (textX), juce::roundToInt (F.getY()),
                                          juce::jmax (0, juce::roundToInt (F.getRight() - textX - 4)), juce::roundToInt (F.getHeight()) },
                                        juce::Font (captionHeightFor (F.getHeight(), px), juce::Font::bold), juce::Justification::centredLeft, 0.7f);
}

VantrelLensButton::VantrelLensButton() : VantrelHotspot ("LOAD")
{
    animation.movingArea = [this] {
        // A paint comes a little after the frame that asks for it, with the magnifier moved on.
        constexpr float paintDelay = 0.05f;
        const float t = clockSeconds();
        // The recorded area covers old pixels that must be erased; the two poses cover where the
        // next paint may put the magnifier, now or 0.05 s on. Leaving out the first would leave
        // trails behind the glass.
        return shownMagnifier.getUnion (magnifierAt (t, shownHighlighted, shownDown).pixelArea())
            .getUnion (magnifierAt (t + paintDelay, shownHighlighted, shownDown).pixelArea())
            .getIntersection (getLocalBounds());
    };
}

float VantrelLensButton::glassRadiusFor (float shorterSide, bool highlighted, bool down) noexcept
{
    // Pressed is tested first, so a button both hovered and down gets the smallest glass: 8.8 on a
    // 40 pixel tile, against 10.8 hovered.
    return shorterSide * (down ? 0.22f : (highlighted ? 0.27f : 0.25f));
}

juce::RectangleList<int> VantrelLensButton::opaquePixels() const
{
    // Must use the same corner and scale as the tile fill in paintButton, or pixels would be
    // claimed that the tile does not cover.
    return ControlPainting::opaqueRoundedRectangle (getLocalBounds().toFloat(), tileCorner * ControlPainting::pixelScaleOf (*this));
}

// Depends only on its arguments and the button's size, which lets movingArea ask for a pose that
// has not been painted yet. The centre sits up and left of the middle to leave room for the
// handle, whose angle sways 0.16 either side of about 45 degrees. With m = 40 and no hover or
// press, the radius is 10 and the ring 3.
VantrelLensButton::Magnifier VantrelLensButton::magnifierAt (float t, bool highlighted, bool down) const noexcept
{
    const auto B = getLocalBounds().toFloat();
    const float m = juce::jmin (B.getWidth(), B.getHeight());
    const float r = glassRadiusFor (m, highlighted, down);
    return { { B.getX() + 0.5f * B.getWidth() - 0.07f * m + 0.07f * m * std::sin (1.7f * t),
               B.getY() + 0.5f * B.getHeight() - 0.08f * m + 0.05f * m * std::cos (2.3f * t) },
             r, juce::jmax (0.3f * r, 1.8f), 0.785f + 0.16f * std::sin (1.3f * t) };
}

juce::Rectangle<int> VantrelLensButton::Magnifier::pixelArea() const
{
    // The glass with half its ring, and the corners of the handle at its widest stroke.
    const juce::Point<float> along (std::cos (angle), std::sin (angle)), across (-along.y, along.x);
    auto area = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre).expanded (0.5f * ring);
    // The handle is straight, so boxing its two ends bounds all of it. The 0.65 is half of the
    // widest stroke in paintButton, 1.3 rings; a wider stroke or longer handle there needs the
    // same change here.
    for (float reach : { radius + 0.5f * ring, 2.05f * radius })
    {
        const auto end = centre + along * reach;
        area = area.getUnion (juce::Rectangle<float> (end - across * (0.65f * ring), end + across * (0.65f * ring)));
    }
    // A pixel of smoothing all round.
    return area.expanded (1.0f).getSmallestIntegerContainer();
}

void VantrelLensButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float t = clockSeconds();
    const auto B = getLocalBounds().toFloat();
    const float px = ControlPainting::pixelScaleOf (*this);
    // The string names what the tile's look depends on besides its size: pixel scale, hover and
    // accent. Anything further that the lambda comes to read has to join it. The press state is
    // absent because only the magnifier uses it.
    still.draw (g, getWidth(), getHeight(), juce::String (px) + (highlighted ? "h" : "") + juce::String::toHexString ((int) accentColour.getARGB()),
                [&] (juce::Graphics& layer) {
                    layer.setColour (juce::Colour (0xff0b0f18));
                    layer.fillRoundedRectangle (B, tileCorner * px);
                    layer.setColour (accentColour.withAlpha (highlighted ? 0.9f : 0.5f));
                    layer.drawRoundedRectangle (ControlPainting::insetSafely (B, 0.7f * px), tileCorner * px, (highlighted ? 1.8f : 1.2f) * px);
                });

    const auto pose = magnifierAt (t, highlighted, down);
    const auto area = pose.pixelArea();
    // If the clip's bounds take in the whole recorded area, the older pose counts as painted over
    // and only the new one is kept. Otherwise the two are united, so a later frame still reaches
    // the remains.
    shownMagnifier = g.getClipBounds().contains (shownMagnifier) ? area : shownMagnifier.getUnion (area);
    shownHighlighted = highlighted;
    shownDown = down;

    const float r = pose.radius, T = pose.ring, cx = pose.centre.x, cy = pose.centre.y;
    const float ca = std::cos (pose.angle), sa = std::sin (pose.angle);

    g.setColour (juce::Colour (0xffd9dde6));
    g.drawLine (cx + (r + 0.5f * T) * ca, cy + (r + 0.5f * T) * sa, cx + 2.05f * r * ca, cy + 2.05f * r * sa, 1.25f * T);
    g.setColour (accentColour);
    // The accent grip repeats the outer part of the handle slightly wider, 1.3 T over 1.25 T, so
    // no pale edge shows beside it.
    g.drawLine (cx + 1.65f * r * ca, cy + 1.65f * r * sa, cx + 2.05f * r * ca, cy + 2.05f * r * sa, 1.3f * T);

    const auto glass = juce::Rectangle<float> (cx - r, cy - r, 2 * r, 2 * r);
    g.setColour (accentColour.withAlpha (0.14f));
    g.fillEllipse (glass);
    {
        // The clip confines bars and highlight to the glass, and the saved state lifts it again
        // before the ring is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addEllipse (glass);
        g.reduceClipRegion (clip);
        g.setColour (accentColour.withAlpha (0.85f));
        const float w = 0.26f * r;
        for (int i = -2; i <= 2; ++i)
        {
            // Each bar lags its neighbour by 0.9 radians, so the bounce travels across the glass.
            // Heights range from 0.25 r to 0.8 r.
            const float h = r * (0.25f + 0.55f * std::abs (std::sin (2.6f * t + 0.9f * (float) i)));
            g.fillRoundedRectangle (cx + 1.5f * w * (float) i - 0.5f * w, cy - 0.5f * h, w, h, 0.4f * w);
        }
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.fillEllipse (cx - 0.75f * r, cy - 0.85f * r, 0.9f * r, 0.5f * r);
    }
    g.setColour (juce::Colour (0xffe9ecf2));
    // Drawn last, so the ring covers the edge of the glass fills.
    g.drawEllipse (glass, T);
}
