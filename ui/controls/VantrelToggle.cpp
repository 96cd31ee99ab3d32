/*
 * Draws a toggle in one of three looks, sized afresh from its bounds at each paint. paintButton
 * tests the caption first, then the glyph, and falls back to the plain fill. The glyph and accent
 * colour are public fields read while painting, so changing them shows at the next repaint. The
 * timer, started from outside through the exposed functions, does nothing but request such
 * repaints.
 */
#include "ui/controls/VantrelToggle.h"

#include "ui/controls/Painting.h"

using ControlPainting::safeRect;

VantrelToggle::VantrelToggle (const juce::String& buttonText) : juce::ToggleButton (buttonText) {}

// Ends the ticks while the object is still whole, as timerCallback is virtual and calls into the
// component.
VantrelToggle::~VantrelToggle() { stopTimer(); }

void VantrelToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    // The caption wins over the glyph, so a button captioned HOLD draws the LED even when a glyph
    // is set.
    if (getButtonText() == "HOLD")
        paintHold (g, on, highlighted || down);
    else if (glyph != 0)
        paintGlyphKey (g, on, highlighted, down);
    else
        paintPlain (g, on, highlighted);
}

void VantrelToggle::paintHold (juce::Graphics& g, bool on, bool hot)
{
    const auto b = getLocalBounds().toFloat();
    const float px = ControlPainting::pixelScaleOf (*this);
    // The caption strip takes 27 percent of the height but at least 8 px, and the LED gets the
    // rest. At 36 x 40 the strip is 10.8, d is 26.2 and the disc starts at 11.8, one pixel below
    // the strip.
    const float tH = juce::jmax (0.27f * b.getHeight(), 8.0f);
    // Below about 11 px the LED has no room left: it shrinks to nothing instead of turning inside out.
    const float d = juce::jmax (0.0f, juce::jmin (b.getHeight() - tH - 3.0f, b.getWidth() - 4.0f));
    const float r = d / 2;
    const float cx = b.getCentreX(), cy = b.getBottom() - r - 2.0f;
    auto disc = [cx, cy] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, cy }); };

    // Four translucent discs, largest and faintest first, build a glow that strengthens towards
    // the LED. When on, alpha runs from 0.1 at d + 7.2 to 0.4 at d + 1.8; a hover while off uses
    // half that in white.
    if (on || hot)
        for (int n = 4; n >= 1; --n)
        {
            g.setColour (on ? juce::Colour (0xff5dff3c).withAlpha (0.1f * (float) (5 - n))
                            : juce::Colours::white.withAlpha (0.05f * (float) (5 - n)));
            g.fillEllipse (disc (d + 1.8f * (float) n));
        }

    g.setColour (juce::Colour (0x73000000));
    g.fillEllipse (disc (d));

    // k is the lens radius, so the lens spans 60 percent of the disc and leaves a dark ring around
    // it.
    const float k = 0.3f * d;
    if (on)
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe4ffd6), cx, cy - k, juce::Colour (0xff1fc21b), cx, cy + k, false));
    else
        g.setColour (juce::Colour (0xff2a0d10));
    g.fillEllipse (disc (2 * k));

    if (on)
    {
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillEllipse (cx - 0.5f * k, cy - 0.85f * k, 0.8f * k, 0.45f * k);
    }

    g.setColour (juce::Colours::white.withAlpha (hot ? 1.0f : 0.92f));
    // The inset size is negative once d falls below 1.6, hence safeRect; the outer ring's d + 0.6
    // cannot be.
    g.drawEllipse (safeRect (cx - r + 0.8f, cy - r + 0.8f, d - 1.6f, d - 1.6f), (hot ? 2.0f : 1.6f) * px);
    g.setColour (juce::Colour (0x66000000));
    g.drawEllipse (cx - r - 0.3f, cy - r - 0.3f, d + 0.6f, d + 0.6f, 0.9f * px);

    g.setColour (on ? juce::Colour (0xffb6ff9c) : juce::Colours::white);
    ControlPainting::drawFittedCaption (g, "HOLD", juce::Rectangle<float> (b.getX(), b.getY(), b.getWidth(), tH).toNearestInt(),
                                        juce::Font (juce::jmax (0.9f * tH, 7.5f), juce::Font::bold), juce::Justification::centred, 0.75f);
}

void VantrelToggle::paintGlyphKey (juce::Graphics& g, bool on, bool highlighted, bool down)
{
    // One unit is 1/28 of the width, and height plays no part, so the button must be tall enough
    // for the key and its shadow, about 25.2 units. The S key spans units 1 to 23 and other
    // letters 4 to 26. At 56 px wide the key is 44 px.
    const float o = (float) getWidth() / 28.0f;
    const float originX = (glyph == 'S' ? 1.0f : 4.0f) * o, originY = 2.0f * o;
    float x = originX, y = originY, b = 22.0f * o;
    // A pressed key moves in by 0.8 units and shrinks by 1.6, so it stays centred in its 22-unit
    // place.
    if (down)
    {
        x += 0.8f * o;
        y += 0.8f * o;
        b = juce::jmax (20.4f * o, 0.0f);
    }
    const float c = 5.0f * o;
    const float px = ControlPainting::pixelScaleOf (*this);
    const auto key = safeRect (x, y, b, b);
    const juce::String letter = juce::String::charToString (glyph);
    g.setFont (juce::Font (juce::jmax (0.62f * b, 10.0f), juce::Font::bold));

    // The shadow goes first so that the key covers all but its lower edge.
    g.setColour (juce::Colour (0x66000000));
    g.fillRoundedRectangle (key.translated (0, 1.2f * o), c);

    if (on)
    {
        g.setGradientFill (juce::ColourGradient::vertical (accentColour.brighter (0.35f), y, accentColour.darker (0.15f), y + b));
        g.fillRoundedRectangle (key, c);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.fillRoundedRectangle (safeRect (x + 1.4f * o, y + 0.6f * o, b - 2.8f * o, juce::jmax (0.42f * b, 0.0f) - 1.2f * o), 0.8f * c);
        g.setColour (juce::Colour (0xff0b0a10));
        g.drawText (letter, key.toNearestInt(), juce::Justification::centred, true);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b1620).interpolatedWith (accentColour, 0.1f), y,
                                                           juce::Colour (0xff0a080d).interpolatedWith (accentColour, 0.06f), y + b));
        g.fillRoundedRectangle (key, c);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRoundedRectangle (safeRect (x + 1.4f * o, y + 0.6f * o, b - 2.8f * o, juce::jmax (0.4f * b, 0.0f) - 1.2f * o), 0.8f * c);
        g.setColour (accentColour.withAlpha (highlighted ? 0.95f : 0.7f));
        g.drawRoundedRectangle (safeRect (x + 0.6f * o, y + 0.6f * o, b - 1.2f * o, b - 1.2f * o), c, 1.5f * px);
        g.setColour (accentColour.brighter (0.15f).withAlpha (highlighted ? 1.0f : 0.92f));
        g.drawText (letter, key.toNearestInt(), juce::Justification::centred, true);
    }

    // This outline is built from the origin, not from x and y, so it stays at full size while the
    // pressed key shrinks inside it.
    if (highlighted || down)
    {
        g.setColour (accentColour.brighter (0.2f).withAlpha (down ? 0.95f : 0.75f));
        g.drawRoundedRectangle (originX + 0.5f * o, originY + 0.5f * o, 21.0f * o, 21.0f * o, c, 1.4f * px);
    }
}

void VantrelToggle::paintPlain (juce::Graphics& g, bool on, bool highlighted)
{
    // Off and not hovered leaves the area unpainted, so whatever lies behind shows through.
    if (! on && ! highlighted)
        return;
    g.setColour (on ? juce::Colours::yellow.withAlpha (0.7f) : juce::Colours::white.withAlpha (0.25f));
    g.fillRoundedRectangle (safeRect (2, 2, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f), 4.0f * ControlPainting::pixelScaleOf (*this));
}
