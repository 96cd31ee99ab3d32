/*
 * Draws a round power switch and a captioned row button with vector shapes sized from the
 * component's bounds. The switch picks its colours from its own toggle state, while the row button
 * ignores toggle state and shows the fill its owner has set. Neither keeps anything between
 * paints, so a repaint is enough to show a new state, size or colour.
 */
#include "ui/controls/VantrelPowerButtons.h"

#include "ui/controls/Painting.h"

void VantrelPowerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    // Leaves one pixel free around the disc for the glow, and the clamp stops a tiny button from
    // giving a negative diameter. At 30 x 24, s is 22 and the glow is 24 wide.
    const float s = juce::jmax (0.0f, (float) juce::jmin (getWidth(), getHeight()) - 2.0f);
    const auto c = getLocalBounds().toFloat().getCentre();

    if (on)
    {
        g.setColour (juce::Colour (0xff3ddc84).withAlpha (0.2f));
        g.fillEllipse (juce::Rectangle<float> (s + 2, s + 2).withCentre (c));
    }

    const auto body = ControlPainting::safeRect (c.x - s / 2 + 1, c.y - s / 2 + 1, s - 2, s - 2);
    g.setColour (juce::Colour (on ? 0xff1d1230 : 0xff2a2438).withAlpha (down ? 0.95f : 0.82f));
    g.fillEllipse (body);

    const auto iconColour = juce::Colour (on ? 0xff59f0a0 : 0xff8a8398);
    g.setColour (highlighted ? iconColour.brighter (0.25f) : iconColour);
    const juce::PathStrokeType stroke (juce::jmax (0.095f * s, 1.8f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);
    juce::Path icon;
    // JUCE measures arc angles clockwise from twelve o'clock, so this leaves a gap of about 101
    // degrees at the top for the stem.
    icon.addCentredArc (c.x, c.y + 0.5f, 0.27f * s, 0.27f * s, 0.0f, 0.28f * juce::MathConstants<float>::pi,
                        1.72f * juce::MathConstants<float>::pi, true);
    icon.startNewSubPath (c.x, c.y - 0.27f * s - 1.5f);
    icon.lineTo (c.x, c.y - 0.5f);
    g.strokePath (icon, stroke);

    g.setColour (iconColour.withAlpha (on ? 0.9f : 0.5f));
    g.drawEllipse (body, 1.2f * ControlPainting::pixelScaleOf (*this));
}

juce::Colour VantrelOnOffButton::captionColourFor (juce::Colour fill) noexcept
{
    return fill.getPerceivedBrightness() > 0.55f ? juce::Colours::black : juce::Colours::white;
}

void VantrelOnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = ControlPainting::safeRect (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    const float px = ControlPainting::pixelScaleOf (*this);
    auto fill = findColour (juce::TextButton::buttonColourId);
    if (highlighted)
        fill = fill.brighter (0.15f);
    if (down)
        fill = fill.darker (0.2f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, 5.0f * px);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (r, 5.0f * px, 1.2f * px);

    const float height = juce::jmin (0.34f * ((float) getWidth() - 1.0f), 0.5f * ((float) getHeight() - 1.0f));
    if (height <= 0.0f)
        return;
    // Judged on the fill after the hover and press changes, so the caption contrasts with what is
    // really drawn.
    g.setColour (captionColourFor (fill));
    g.setFont (juce::Font (height, juce::Font::bold));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
