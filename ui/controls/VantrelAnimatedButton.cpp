/*
 * Draws a rounded button around two animated values, glow and ripple, which the timer steps and
 * the painter reads. A click or a change of button state starts the 60 Hz timer; each tick moves
 * both values and repaints, and the timer stops itself once the glow has reached its target and
 * the ripple is back at 0. The toggle state, the button's text or the lit flag decides between the
 * filled and the outlined look.
 */
#include "ui/controls/VantrelAnimatedButton.h"

#include "ui/controls/Painting.h"

#include <cmath>

using ControlPainting::safeRect;

VantrelAnimatedButton::VantrelAnimatedButton (const juce::String& buttonText) : DragOutButton (buttonText, dragThreshold) {}

VantrelAnimatedButton::~VantrelAnimatedButton() { stopTimer(); }

void VantrelAnimatedButton::setAppearance (bool shouldBeLit, int icon, const juce::String& caption)
{
    lit = shouldBeLit;
    iconId = icon;
    captionOverride = caption;
    repaint();
}

void VantrelAnimatedButton::mouseDown (const juce::MouseEvent& e)
{
    rippleCentre = e.position;
    DragOutButton::mouseDown (e);
}

void VantrelAnimatedButton::clicked()
{
    // A ripple of 0 means idle to both the timer and the painter, so a click has to start it just
    // above 0.
    ripple = 0.001f;
    rippleCentre = getLocalBounds().toFloat().getCentre();
    startTimerHz (60);
}

void VantrelAnimatedButton::buttonStateChanged() { startTimerHz (60); }

void VantrelAnimatedButton::timerCallback()
{
    const float target = isMouseOver (true) ? 1.0f : 0.0f;
    // Each tick closes 28% of the gap, so a full fade from 0 to 1 comes within 0.01 on the 15th
    // tick, about a quarter of a second.
    glow += (target - glow) * 0.28f;
    // The snap makes the exact comparison with target below come true; easing alone would keep the
    // timer running long after the glow looks still.
    if (std::abs (target - glow) < 0.01f)
        glow = target;
    if (ripple > 0.0f)
    {
        // From 0.001 the ripple passes 1 on the 14th tick and falls back to idle.
        ripple += 0.075f;
        if (ripple >= 1.0f)
            ripple = 0.0f;
    }
    repaint();
    if (ripple == 0.0f && glow == target)
        stopTimer();
}

void VantrelAnimatedButton::drawIcon (juce::Graphics& g, int icon, juce::Rectangle<float> square, float px)
{
    const float ex = square.getCentreX(), ey = square.getCentreY(), r = square.getWidth() * 0.5f;
    const float pi = juce::MathConstants<float>::pi;
    if (icon == hexagonIcon)
    {
        juce::Path hexagon;
        for (int i = 0; i < 6; ++i)
        {
            // Corners start at 30 degrees and follow every 60, which puts one at the top and one
            // at the bottom.
            const float a = (float) i * pi / 3 + pi / 6;
            const juce::Point<float> p (ex + r * std::cos (a), ey + r * std::sin (a));
            i == 0 ? hexagon.startNewSubPath (p) : hexagon.lineTo (p);
        }
        hexagon.closeSubPath();
        g.strokePath (hexagon, juce::PathStrokeType (1.8f * px));
        for (int j = 0; j < 3; ++j)
        {
            // The spokes at -90, 30 and 150 degrees aim at every other corner and stop at 0.8 of
            // the radius.
            const float b = (float) j * 2 * pi / 3 - pi / 2;
            g.drawLine (ex, ey, ex + 0.8f * r * std::cos (b), ey + 0.8f * r * std::sin (b), 1.6f * px);
        }
    }
    else if (icon == noteIcon)
    {
        g.fillEllipse (ex - 0.75f * r, ey + 0.2f * r, 0.9f * r, 0.7f * r);
        // The stem stands at 0.1 r, just inside the head's right edge at 0.15 r, so the two shapes
        // join.
        g.drawLine (ex + 0.1f * r, ey + 0.5f * r, ex + 0.1f * r, ey - 0.8f * r, 1.8f * px);
        juce::Path flag;
        flag.startNewSubPath (ex + 0.1f * r, ey - 0.8f * r);
        flag.quadraticTo (ex + 0.9f * r, ey - 0.5f * r, ex + 0.55f * r, ey + 0.05f * r);
        g.strokePath (flag, juce::PathStrokeType (1.6f * px));
    }
    else if (icon == plusIcon)
    {
        g.fillRoundedRectangle (ex - 0.28f * r, ey - 0.85f * r, 0.56f * r, 1.7f * r, 1.5f * px);
        g.fillRoundedRectangle (ex - 0.85f * r, ey - 0.28f * r, 1.7f * r, 0.56f * r, 1.5f * px);
    }
}

void VantrelAnimatedButton::paintButton (juce::Graphics& g, bool, bool down)
{
    auto body = ControlPainting::insetSafely (getLocalBounds().toFloat(), 1.5f);
    if (down)
        body = body.withSizeKeepingCentre (body.getWidth() * 0.965f, body.getHeight() * 0.965f);
    const float x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    const float px = ControlPainting::pixelScaleOf (*this);
    // The corner radius is 28% of the height up to a cap: at px = 1 a body 20 high gets 5.6, and
    // one above about 32 gets 9.
    const float k = juce::jmin (0.28f * h, 9.0f * px);
    // A caption ending in " ON" counts as switched on even when the toggle state is false.
    const bool on = getToggleState() || getButtonText().endsWithIgnoreCase (" ON");
    const bool filled = on || lit;

    // The halo goes from the widest, faintest ring inwards: at full glow the alphas are 0.05, 0.10
    // and 0.15. Being on adds 0.03 to each, so the halo stays without the mouse.
    for (int n = 3; n >= 1; --n)
    {
        g.setColour (accentColour.withAlpha (juce::jlimit (0.0f, 1.0f, (float) (4 - n) * 0.05f * glow + (on ? 0.03f : 0.0f))));
        g.drawRoundedRectangle (body.expanded (1.4f * px * (float) n), k + px * (float) n, 2.0f * px);
    }

    if (filled)
    {
        g.setGradientFill (juce::ColourGradient::vertical (accentColour.brighter (0.25f + 0.2f * glow), y,
                                                           accentColour.darker (0.15f), y + h));
        g.fillRoundedRectangle (body, k);
        g.setColour (juce::Colours::white.withAlpha (0.1f + 0.1f * glow));
        g.fillRoundedRectangle (safeRect (x + 1.5f, y + 0.5f, w - 3, 0.45f * h - 1), 0.8f * k);
    }
    else
    {
        g.setColour (juce::Colour (0xff0d111a).interpolatedWith (accentColour, 0.1f + 0.2f * glow));
        g.fillRoundedRectangle (body, k);
        g.setColour (accentColour.withAlpha (0.65f + 0.35f * glow));
        g.drawRoundedRectangle (body, k, (1.4f + 0.8f * glow) * px);
    }

    if (ripple > 0.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (body, k);
        // The clip keeps the growing circle inside the rounded body; the saved state lifts it
        // again before the icon and caption are drawn.
        g.reduceClipRegion (clip);
        const float R = 0.75f * w * ripple;
        g.setColour (juce::Colours::white.withAlpha (0.55f * (1.0f - ripple)));
        g.fillEllipse (juce::Rectangle<float> (2 * R, 2 * R).withCentre (rippleCentre));
    }

    const auto ink = filled ? juce::Colour (0xff0b0a10) : accentColour.brighter (0.35f);
    auto content = safeRect (x + 4, y + 1, w - 8, h - 2);
    const auto caption = captionOverride.isNotEmpty() ? captionOverride : getButtonText();
    auto fontFor = [&caption, px] (juce::Rectangle<float> box)
    {
        // The width limit allows 0.66 of the font height per character, and the jmax avoids
        // dividing by zero for an empty caption. With px = 1, eight characters in a 72 by 22 box
        // get min(13.6, 9.7) = 9.7.
        return juce::Font (juce::jlimit (7.0f, 15.0f * px, juce::jmin (box.getWidth() / juce::jmax (0.66f * (float) caption.length(), 1.0f),
                                                                  0.44f * box.getHeight())), juce::Font::bold);
    };
    // The icon is always drawn; on a button too small for both the caption shrinks beside it.
    if (iconId != noIcon)
    {
        const float iconSide = juce::jmin (0.34f * content.getWidth(), 0.62f * content.getHeight());
        // The slot never exceeds the content, so trimming it leaves a width of at least 0. Content
        // of 92 by 20 gives a 12.4 icon in a 16.4 slot and leaves 75.6 for the caption, whose font
        // is then sized from that remainder.
        const float iconSlot = juce::jmin (content.getWidth(), iconSide + 4);
        g.setColour (ink);
        drawIcon (g, iconId, { content.getX() + (iconSlot - iconSide) / 2, content.getY() + (content.getHeight() - iconSide) / 2,
                               iconSide, iconSide }, px);
        content = content.withTrimmedLeft (iconSlot);
    }

    g.setColour (filled ? ink : juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.85f + 0.15f * glow)));
    ControlPainting::drawFittedCaption (g, caption, content.toNearestInt(), fontFor (content), juce::Justification::centred, 0.9f);
}
