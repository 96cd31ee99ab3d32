/*
 * Draws a slider in one of three rotary looks and adds a detent and a slower Shift drag to JUCE's
 * own handling. Each press sets fineMode, which decides both the drag travel and whether snapValue
 * may pull to the detent. Painting turns the value into a proportion and then into an angle from
 * twelve o'clock, with the ring style taking precedence over the knob style.
 */
#include "ui/controls/VantrelDial.h"

#include "ui/controls/Painting.h"

#include <cmath>

using namespace ControlPainting;

namespace
{
constexpr float sweepHalf = 2.3561945f;    // 135 degrees each side of twelve o'clock
constexpr float ringHalf = 2.4958208f;     // about 143 degrees
const juce::Colour pointerWhite = juce::Colours::white.withAlpha (0.95f);
} // namespace

void VantrelDial::setDragSettings (int sensitivity, double detent, double snapRangeHalfWidth)
{
    dragSensitivity = sensitivity;
    // A non-finite detent falls back to 0 and a non-finite range to 0, which turns snapping off.
    detentValue = std::isfinite (detent) ? detent : 0.0;
    snapRange = std::isfinite (snapRangeHalfWidth) ? snapRangeHalfWidth : 0.0;
    if (dragSensitivity > 0)
        setMouseDragSensitivity (dragSensitivity);
}

void VantrelDial::setSanitisedValue (double newValue, juce::NotificationType notification)
{
    if (std::isfinite (newValue))
        setValue (newValue, notification);
}

void VantrelDial::mouseDown (const juce::MouseEvent& e)
{
    fineMode = e.mods.isShiftDown();
    // JUCE takes this as the pixels for the whole range, so a larger number is a slower drag.
    // Setting it on every press also undoes the last Shift drag; changing Shift midway has no
    // effect here.
    if (dragSensitivity > 0)
        setMouseDragSensitivity (fineMode ? fineTravelFactor * dragSensitivity : dragSensitivity);
    juce::Slider::mouseDown (e);
}

double VantrelDial::snapValue (double attemptedValue, DragMode)
{
    // The edge of the range does not snap: with a detent of 0 and a range of 0.02, 0.015 becomes 0
    // while 0.02 stays.
    if (snapRange > 0.0 && ! fineMode && std::abs (attemptedValue - detentValue) < snapRange)
        return detentValue;
    return attemptedValue;
}

bool VantrelDial::hitTest (int x, int y)
{
    // In the ring style only a centred circle takes the mouse, so the component's corners let
    // clicks through.
    if (! ringStyle)
        return juce::Slider::hitTest (x, y);
    const auto centre = getLocalBounds().toFloat().getCentre();
    const float limit = ringHitRadius * (float) juce::jmin (getWidth(), getHeight());
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= limit;
}

void VantrelDial::paint (juce::Graphics& g)
{
    const float proportion = sliderProportion (*this);
    if (ringStyle)
        paintRing (g, proportion);
    else if (knobStyle)
        paintKnob (g, proportion);
    else
        paintPointer (g, proportion);
}

void VantrelDial::paintPointer (juce::Graphics& g, float proportion)
{
    const float R = 0.43f * (float) juce::jmin (getWidth(), getHeight());
    g.setColour (pointerWhite);
    strokeRadial (g, getLocalBounds().toFloat().getCentre(), 0.78f * R, 1.02f * R,
                  -sweepHalf + proportion * 2.0f * sweepHalf, 2.0f * ControlPainting::pixelScaleOf (*this));
}

VantrelDial::Frame VantrelDial::frameFor (float unitsAcross, float halfSweep, float proportion) const noexcept
{
    // The painters unpack these by position as scale, centre and angle. At 37 units across, a
    // 74-pixel dial gets 2 pixels a unit; a proportion of 0.25 on the 135-degree half sweep gives
    // -67.5 degrees.
    return { (float) juce::jmin (getWidth(), getHeight()) / unitsAcross, getLocalBounds().toFloat().getCentre(),
             -halfSweep + proportion * 2.0f * halfSweep };
}

void VantrelDial::paintKnob (juce::Graphics& g, float proportion)
{
    const auto [d, c, a] = frameFor (37.0f, sweepHalf, proportion);
    if (d <= 0.0f)
        return;
    const auto butt = juce::PathStrokeType::butt;

    g.setColour (juce::Colour (0xff0a070c));
    g.fillEllipse (juce::Rectangle<float> (38.4f * d, 38.4f * d).withCentre (c));

    g.setColour (accentColour.withAlpha (0.2f));
    strokeArc (g, c, 14.6f * d, -sweepHalf, sweepHalf, 5.2f * d, butt);

    // A bipolar arc grows from twelve o'clock to either side, so the jmin and jmax below put its
    // ends in rising order when the value is left of centre.
    const float origin = bipolar ? 0.0f : -sweepHalf;
    if (std::abs (a - origin) > 0.01f)
    {
        g.setColour (accentColour.withAlpha (0.28f));
        // The wider, fainter arc goes first and shows as a 1.5-unit rim on each side of the solid
        // one.
        strokeArc (g, c, 14.6f * d, juce::jmin (a, origin), juce::jmax (a, origin), 8.2f * d, butt);
        g.setColour (accentColour);
        strokeArc (g, c, 14.6f * d, juce::jmin (a, origin), juce::jmax (a, origin), 5.2f * d, butt);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2b30), c.x - 5 * d, c.y - 7 * d,
                                             juce::Colour (0xff101114), c.x + 6 * d, c.y + 8 * d, false));
    g.fillEllipse (juce::Rectangle<float> (21.2f * d, 21.2f * d).withCentre (c));

    g.setColour (pointerWhite);
    strokeRadial (g, c, 3.5f * d, 9.4f * d, a, 2.2f * d);

    if (bipolar)
    {
        g.setColour (accentColour.withAlpha (0.9f));
        g.fillRect (c.x - 0.8f * d, c.y - 19.5f * d, 1.6f * d, 3.4f * d);
    }
}

void VantrelDial::paintRing (juce::Graphics& g, float proportion)
{
    const auto [u, c, a] = frameFor (100.0f, ringHalf, proportion);
    if (u <= 0.0f)
        return;
    if (a > -ringHalf + 0.01f)
    {
        g.setColour (juce::Colour (0xfff521b7));
        strokeArc (g, c, 36.0f * u, -ringHalf, a, 11.4f * u, juce::PathStrokeType::butt);
        g.setColour (juce::Colour (0xe6fdf4fb));
        // The pale core covers radii 32.4 to 37.6, inside the coloured arc's 30.3 to 41.7, so
        // colour shows along both its edges.
        strokeArc (g, c, 35.0f * u, -ringHalf, a, 5.2f * u, juce::PathStrokeType::butt);
    }
    g.setColour (juce::Colour (0xfff2eee6));
    strokeRadial (g, c, 6.5f * u, 23.5f * u, a, 2.8f * u);
}
