/*
 * Draws a pill button as two layers: a plate with its captions, which depends on state and text,
 * and an icon that moves with the clock. Sizes are in units of a 44th of the plate face's height,
 * so the drawing scales with the button. The constructor tells the animation which box the icon
 * can reach, and paintButton places the icon with the same face and origin; a change to an icon's
 * reach has to be matched in that box. The icon helpers take their first colour from drawIcon,
 * which sets the ink before it picks one.
 */
#include "ui/controls/VantrelExportPill.h"

#include "ui/controls/Painting.h"

#include <cmath>

namespace
{
const juce::Colour paper { 0xfff6fdff };

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void drawBeamedNotes (juce::Graphics& g, float L, float T, float u, float t)
{
    // The two notes bob about a quarter of a cycle apart, each taking 2 pi / 5, about 1.26
    // seconds.
    const float a1 = 1.6f * u * std::sin (5 * t), a2 = 1.6f * u * std::sin (5 * t + 1.6f);
    g.fillEllipse (L + 2 * u, T + 17 * u + a1, 9 * u, 6.6f * u);
    g.fillEllipse (L + 15 * u, T + 13.5f * u + a2, 9 * u, 6.6f * u);
    // The stem's top moves by 0.4 of the note's offset and its height grows by the other 0.6, so
    // its foot moves the full offset and stays on the note head. The beam's ends use the same 0.4
    // to stay on the stems.
    g.fillRect (L + 9.4f * u, T + 3 * u + 0.4f * a1, 2.2f * u, 17 * u + 0.6f * a1);
    g.fillRect (L + 22.4f * u, T - 0.4f * u + 0.4f * a2, 2.2f * u, 17 * u + 0.6f * a2);
    g.drawLine (L + 9.4f * u, T + 3.4f * u + 0.4f * a1, L + 24.6f * u, T - 0.2f * u + 0.4f * a2, 3.2f * u);
}

void drawKeyboard (juce::Graphics& g, float L, float T, float u, float t, juce::Colour accent)
{
    const float X0 = L + u;
    // The pressed key moves on five times a second: at t = 0.7, floor (3.5) % 5 is 3, the fourth
    // key. This needs t at or above zero, as a negative remainder would match no key.
    const int lit = (int) std::floor (5 * t) % 5;
    for (int i = 0; i < 5; ++i)
    {
        // The lit key's top drops by 2 units and its height shrinks by as much, so the lower edges
        // stay in line.
        const float d = i == lit ? 2 * u : 0.0f;
        const juce::Rectangle<float> key (X0 + 5 * u * (float) i, T + 3 * u + d, 4.6f * u, 20 * u - d);
        g.setColour (i == lit ? accent.darker (0.45f) : paper);
        g.fillRect (key);
        g.setColour (plateInk);
        g.drawRect (key, 1.4f * u);
    }
    // The dark keys straddle the gaps after the first, second and fourth key. They use the ink
    // left set by the last outline above.
    for (int i : { 0, 1, 3 })
        g.fillRect (X0 + 5 * u * (float) i + 3.4f * u, T + 3 * u, 3.2f * u, 12 * u);
}

void drawDisk (juce::Graphics& g, float L, float T, float u, float t, juce::Colour accent)
{
    // The absolute sine makes the disk hop upwards from its resting place by up to 2 units,
    // instead of swinging to both sides of it.
    const float X0 = L + u, Y0 = T + u - 2 * u * std::abs (std::sin (3 * t));
    g.fillRoundedRectangle (X0, Y0, 24 * u, 24 * u, 3 * u);
    g.setColour (accent.brighter (0.2f));
    g.fillRect (X0 + 5 * u, Y0 + 2.5f * u, 12 * u, 7 * u);
    g.fillRoundedRectangle (X0 + 3.5f * u, Y0 + 13 * u, 17 * u, 8.5f * u, 1.5f * u);
    g.setColour (plateInk);
    g.fillRect (X0 + 12.5f * u, Y0 + 3.5f * u, 3 * u, 5 * u);
}

void drawOpeningFolder (juce::Graphics& g, float L, float T, float u, float t, juce::Colour accent)
{
    // A runs from 0 to 1 as the folder opens: the sheet rises 3 units and the flap's upper edge
    // slides 4 units right while its lower corners stay put. Back, sheet and flap are drawn in
    // that order, so the flap hides the sheet's lower edge.
    const float X0 = L + u, Y0 = T + 3 * u, A = 0.5f + 0.5f * std::sin (3 * t);
    juce::Path back;
    back.startNewSubPath (X0, Y0 + 2 * u);
    for (auto p : { juce::Point<float> (X0 + 8 * u, Y0 + 2 * u), { X0 + 10.5f * u, Y0 + 5 * u }, { X0 + 24 * u, Y0 + 5 * u },
                    { X0 + 24 * u, Y0 + 21 * u }, { X0, Y0 + 21 * u } })
        back.lineTo (p);
    back.closeSubPath();
    g.fillPath (back);

    g.setColour (paper);
    g.fillRect (X0 + 4 * u, Y0 + 7 * u - 3 * u * A, 16 * u, 8 * u);

    juce::Path flap;
    flap.startNewSubPath (X0 + 2 * u + 4 * u * A, Y0 + 10 * u);
    flap.lineTo (X0 + 26.5f * u + 4 * u * A, Y0 + 10 * u);
    flap.lineTo (X0 + 24 * u, Y0 + 21 * u);
    flap.lineTo (X0, Y0 + 21 * u);
    flap.closeSubPath();
    g.setColour (accent.brighter (0.15f));
    g.fillPath (flap);
    g.setColour (plateInk);
    g.strokePath (flap, roundStroke (2 * u));
}

void drawFallingArrow (juce::Graphics& g, float L, float T, float u, float t)
{
    // The arrow's top travels from 2 to 9 units. At its lowest the tip, 16 units further down,
    // reaches 25, the floor of the tray.
    const float Y1 = T + 2 * u + 7 * u * (0.5f + 0.5f * std::sin (4 * t));
    g.fillRect (L + 10.4f * u, Y1, 3.2f * u, 11 * u);
    juce::Path head;
    head.startNewSubPath (L + 4 * u, Y1 + 8 * u);
    head.lineTo (L + 12 * u, Y1 + 16 * u);
    head.lineTo (L + 20 * u, Y1 + 8 * u);
    g.strokePath (head, roundStroke (3.2f * u));
    juce::Path tray;
    tray.startNewSubPath (L + u, T + 17 * u);
    tray.lineTo (L + u, T + 25 * u);
    tray.lineTo (L + 23 * u, T + 25 * u);
    tray.lineTo (L + 23 * u, T + 17 * u);
    g.strokePath (tray, roundStroke (2.8f * u));
}
} // namespace

VantrelExportPill::VantrelExportPill (const juce::String& name, int pillKind, juce::Colour accent,
                                      const juce::String& top, const juce::String& bottom)
    : VantrelCopyHotspot (name), kind (pillKind), accentColour (accent), topLine (top), bottomLine (bottom)
{
    // Only the icon moves: the box its drawings reach at any time, with a pixel for antialiasing.
    animation.movingArea = [this] {
        const auto F = shadedPlateFace (getLocalBounds().toFloat(), isDown(), ControlPainting::pixelScaleOf (*this));
        const float u = F.getHeight() / 44.0f;
        const auto at = iconOrigin (F);
        // Wider than the icon's square because the opened flap reaches 31.5 units plus half its
        // stroke, and taller because the beam rises above the square. The box runs from -2 to 33
        // and from -3 to 28 units around the origin.
        return juce::Rectangle<float> (at.x - 2 * u, at.y - 3 * u, 35 * u, 31 * u).expanded (1.0f).getSmallestIntegerContainer()
            .getIntersection (getLocalBounds());
    };
}

juce::Point<float> VantrelExportPill::iconOrigin (juce::Rectangle<float> face) noexcept
{
    const float u = face.getHeight() / 44.0f;
    return { face.getX() + 9 * u, face.getCentreY() - 13 * u };
}

float VantrelExportPill::captionLeft() const noexcept
{
    // The folder's flap swings out to about 41.5 units from the face's left, past the usual
    // caption start of 38, so its captions start further right.
    return kind == loadGroove ? 46.0f : 38.0f;
}

void VantrelExportPill::drawIcon (juce::Graphics& g, float L, float T, float u, float t) const
{
    g.setColour (plateInk);
    switch (kind)
    {
        case exportAudio: drawBeamedNotes (g, L, T, u, t); break;
        case exportMidi: drawKeyboard (g, L, T, u, t, accentColour); break;
        case saveGroove: drawDisk (g, L, T, u, t, accentColour); break;
        case loadGroove: drawOpeningFolder (g, L, T, u, t, accentColour); break;
        default: drawFallingArrow (g, L, T, u, t); break;
    }
}

void VantrelExportPill::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Wrapping at an hour keeps the fraction of a second once the time is a float: at a million
    // seconds a float moves in steps of 1/16 second and the icon would jerk.
    const float t = (float) std::fmod (ControlPainting::animationSeconds(), 3600.0);
    const float px = ControlPainting::pixelScaleOf (*this);
    const auto bounds = getLocalBounds().toFloat();
    const auto F = shadedPlateFace (bounds, down, px);
    const float u = F.getHeight() / 44.0f;
    // The plate looks different for each of these values. The bar between the captions keeps pairs
    // such as "AB", "C" and "A", "BC" from giving the same key.
    const auto key = juce::String (px) + (highlighted ? "h" : "") + (down ? "d" : "") + juce::String::toHexString ((int) accentColour.getARGB())
                     + topLine + "|" + bottomLine;
    still.draw (g, getWidth(), getHeight(), key, [&] (juce::Graphics& layer) {
        drawShadedPlate (layer, bounds, accentColour, highlighted, down, px);
        if (u <= 0.0f)
            return;
        const float X = F.getX() + captionLeft() * u;
        const float textW = juce::jmax (0.0f, F.getRight() - X - 4 * u);
        // The upper line gets half the height plus one unit, 23 of 44, and is set against the
        // split from above, the lower one from below, so the captions stay close together.
        const float split = juce::jmin (F.getHeight(), F.getHeight() / 2 + u);
        layer.setColour (plateInk);
        const juce::Font font (13 * u, juce::Font::bold);
        ControlPainting::drawFittedCaption (layer, topLine, juce::Rectangle<float> (X, F.getY(), textW, split).toNearestInt(), font,
                                            juce::Justification::bottomLeft, 0.7f);
        ControlPainting::drawFittedCaption (layer, bottomLine, juce::Rectangle<float> (X, F.getY() + split, textW, F.getHeight() - split).toNearestInt(),
                                            font, juce::Justification::topLeft, 0.7f);
    });
    if (u > 0.0f)
    {
        const auto at = iconOrigin (F);
        drawIcon (g, at.x, at.y, u, t);
    }
    // Comes last so that the base class paints over both plate and icon.
    if (copiedFlash)
        VantrelCopyHotspot::paintButton (g, highlighted, down);
}
