/*
 * Draws the dials, combo boxes, value boxes, zoom slider, popup menu and row buttons with vector
 * calls. The classes keep no drawing state: each call works out its geometry from the component it
 * is given, and pixelScaleOf scales most corners and outlines. JUCE hands drawRotarySlider the
 * dial area that getSliderLayout returned, so the two methods of a knob look have to be changed
 * together. The helpers at the top serve both knob looks and keep odd input, such as a non-finite
 * position or a width below zero, out of the drawing.
 */
#include "ui/controls/VantrelLooks.h"

#include "ui/controls/Painting.h"

#include <cmath>

using namespace ControlPainting;

namespace
{
// NaN and infinity become 0, because jlimit would let a NaN through and it would then spread into
// every arc angle. Finite values are clamped, so 1.3 gives 1 and -0.2 gives 0.
float finiteProportion (float p) noexcept { return std::isfinite (p) ? juce::jlimit (0.0f, 1.0f, p) : 0.0f; }

const auto roundedEnds = juce::PathStrokeType::rounded;

/** The font made smaller where the text would not fit the width even squeezed as far as a label
    squeezes it; never below 6 px. */
juce::Font fittedFont (juce::Font font, const juce::String& text, float width)
{
    // This is the text width at the tightest squeeze. Text 100 px wide at height 12 needs 70, so
    // in a width of 56 the height becomes 12 * 56 / 70 = 9.6.
    const float needed = 0.7f * font.getStringWidthFloat (text);
    // The second test prevents a division by zero when the text is empty and the width is
    // negative.
    if (needed > width && needed > 0.0f)
        font.setHeight (juce::jmax (6.0f, font.getHeight() * juce::jmax (0.0f, width) / needed));
    return font;
}

/** A box too narrow for its arrow gives the whole width to its text. */
bool hasArrow (const juce::ComboBox& box) noexcept { return box.getWidth() >= 48; }

/** Body disc with a vertical gradient and an outline, then the white pointer over it. */
void drawDialBody (juce::Graphics& g, juce::Rectangle<float> body, juce::Colour top, juce::Colour bottom,
                   juce::Colour outline, float outlineThickness, float angle, float pointerFrom,
                   float pointerTo, float pointerThickness)
{
    g.setGradientFill (juce::ColourGradient::vertical (top, body.getY(), bottom, body.getBottom()));
    g.fillEllipse (body);
    g.setColour (outline);
    g.drawEllipse (body, outlineThickness);
    // The pointer's ends are fractions of the body radius, so it keeps its proportions at any dial
    // size: on a body 40 px wide, 0.22 to 0.9 runs from 4.4 to 18 px off the centre.
    const float r = body.getWidth() * 0.5f;
    g.setColour (juce::Colours::white);
    strokeRadial (g, body.getCentre(), pointerFrom * r, pointerTo * r, angle, pointerThickness);
}
} // namespace

void VantrelCrispKnobLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                         juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height, px = pixelScaleOf (box);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0, 0, w, h, 5.0f * px);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The 0.8 px inset on each side holds the 1.5 px stroke, which reaches 0.75 px outwards,
    // inside the box.
    g.drawRoundedRectangle (safeRect (0.8f * px, 0.8f * px, w - 1.6f * px, h - 1.6f * px), 5.0f * px, 1.5f * px);
    // positionComboBoxText makes the same test on the raw width, so the text takes the space
    // exactly when no arrow is drawn.
    if (! hasArrow (box))
        return;
    juce::Path arrow;
    // The triangle points down: a 9 px base with its tip 5.5 px below. Its left corner at w - 14.5
    // is the limit the text has to stay clear of.
    arrow.addTriangle (w - 14.5f * px, h / 2 - 2.5f * px, w - 5.5f * px, h / 2 - 2.5f * px, w - 10.0f * px, h / 2 + 3.0f * px);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font VantrelCrispKnobLook::getComboBoxFont (juce::ComboBox& box) { return juce::Font (10.5f * pixelScaleOf (box), juce::Font::bold); }

void VantrelCrispKnobLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const float px = pixelScaleOf (box);
    // The label starts at 4, so at scale 1 its right edge is 4 + (W - 20) = W - 16, just left of
    // the arrow. Without an arrow it ends at W - 4.
    const int right = hasArrow (box) ? juce::roundToInt (20 * px) : juce::roundToInt (8 * px);
    label.setBounds (juce::roundToInt (4 * px), juce::roundToInt (px), juce::jmax (0, box.getWidth() - right),
                     box.getHeight() - juce::roundToInt (2 * px));
    // The fit measures the label's inner width, so the bounds must be set before this line.
    label.setFont (fittedFont (getComboBoxFont (box), box.getText(), (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth()));
}

// The height comes from the window scale and the label's own height; the font stored in the label
// is not consulted. A label 14 px high at scale 1 gets min (12, 10.5) = 10.5, and fittedFont may
// then reduce that further for long text.
juce::Font VantrelCrispKnobLook::getLabelFont (juce::Label& label)
{
    // Grows with the window, but never out of the value box it is drawn in.
    const juce::Font font (juce::jmax (7.0f, juce::jmin (12.0f * pixelScaleOf (label), 0.75f * (float) label.getHeight())), juce::Font::bold);
    return fittedFont (font, label.getText(), (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth());
}

juce::Slider::SliderLayout VantrelCrispKnobLook::getSliderLayout (juce::Slider& slider)
{
    // The base class decides the size of the value box. Sliders that are not rotary, or have their
    // box elsewhere, keep its layout unchanged.
    auto layout = LookAndFeel_V4::getSliderLayout (slider);
    if (! slider.isRotary() || slider.getTextBoxPosition() != juce::Slider::TextBoxBelow)
        return layout;

    // A tall cell keeps the dial right on top of its value box, the pair centred, instead of
    // leaving a gap between them.
    const auto bounds = slider.getLocalBounds();
    const int boxH = layout.textBoxBounds.getHeight();
    // The dial is the largest square left above the value box, and 0 when the slider is shorter
    // than that box. In a cell of 60 by 100 with a 16 px box, side is 60, top is (100 - 60 - 16) /
    // 2 = 12 and the box starts at 72.
    const int side = juce::jmax (0, juce::jmin (bounds.getWidth(), bounds.getHeight() - boxH));
    const int top = bounds.getY() + (bounds.getHeight() - side - boxH) / 2;
    layout.sliderBounds = { bounds.getCentreX() - side / 2, top, side, side };
    // Only the vertical position changes; the box keeps the x and the size the base class gave it.
    layout.textBoxBounds.setY (top + side);
    return layout;
}

void VantrelCrispKnobLook::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // The caption takes at most half of the button's height and never goes below 7 px before
    // fitting: a button 18 px high gives 9 at scale 1.
    const float height = juce::jmax (7.0f, juce::jmin (12.0f * pixelScaleOf (b), 0.5f * (float) b.getHeight()));
    g.setColour (b.findColour (b.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f));
    drawFittedCaption (g, b.getButtonText(), b.getLocalBounds().reduced (3, 1), juce::Font (height, juce::Font::bold),
                       juce::Justification::centred, 0.6f);
}

void VantrelCrispKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float startAngle, float endAngle,
                                             juce::Slider& slider)
{
    const bool dimmed = ! slider.isEnabled();
    // The layer opened here must be closed by endTransparencyLayer at the end, so no return may be
    // added in between.
    if (dimmed)
        g.beginTransparencyLayer (0.32f);   // the whole dial fades, not each colour

    sliderPos = finiteProportion (sliderPos);
    // The dial never gets smaller than 12 px. In a smaller area it spills over evenly, because the
    // square is centred on the inset area.
    const float s = juce::jmax (12.0f, juce::jmin (juce::jmax (0.0f, (float) width - 4.0f), juce::jmax (0.0f, (float) height - 4.0f)));
    const auto square = juce::Rectangle<float> (s, s).withCentre (
        juce::Rectangle<float> ((float) x + 2, (float) y + 2, (float) width - 4.0f, (float) height - 4.0f).getCentre());
    const auto c = square.getCentre();
    const auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const float k = juce::jmax (3.5f, 0.12f * s);
    // arcR is the radius of the stroke's centre line, so half the thickness is taken off. With s =
    // 56, k is 6.72 and arcR 24.14, which puts the outer edge at 27.5, half a pixel inside the
    // square.
    const float arcR = s / 2 - k / 2 - 0.5f;
    const float angle = startAngle + sliderPos * (endAngle - startAngle);

    g.setColour (juce::Colour (0xff4d3c7a));
    strokeArc (g, c, arcR, startAngle, endAngle, k, roundedEnds);
    // Close to the minimum only the bare track shows, with neither glow nor value arc.
    if (sliderPos > 0.002f)
    {
        g.setColour (accent.withAlpha (0.28f));
        // The glow is 3 px thicker than the arc and so ends 1 px outside the square, within the 2
        // px margin left around the dial. It has to come before the solid arc, which covers its
        // middle.
        strokeArc (g, c, arcR, startAngle, angle, k + 3, roundedEnds);
        g.setColour (accent.brighter (0.2f));
        strokeArc (g, c, arcR, startAngle, angle, k, roundedEnds);
    }

    // This leaves 3 px between the track's inner edge and the body: with s = 56 the track ends at
    // radius 20.78 and the body at 17.78. At the smallest dial the sum is 12 - 14 = -2, so the
    // body shrinks to nothing.
    const float bodyD = juce::jmax (0.0f, s - 2 * (k + 3.5f));
    drawDialBody (g, juce::Rectangle<float> (bodyD, bodyD).withCentre (c), juce::Colour (0xff463a66),
                  juce::Colour (0xff130c1e), juce::Colour (0xffc9b6f2).withAlpha (0.85f), 1.5f * pixelScaleOf (slider), angle, 0.22f,
                  0.9f, juce::jmax (2.4f, 0.075f * s));

    if (dimmed)
        g.endTransparencyLayer();
}

juce::Slider::SliderLayout VantrelFadeKnobLook::getSliderLayout (juce::Slider& slider)
{
    // The layout is drawn up for a slider of 118 by 50 and stretched on each axis separately. At
    // 236 by 100 the dial area is 6, 28, 68, 68. Uneven stretching makes that area oblong, and
    // drawRotarySlider then uses its shorter side.
    const float fx = (float) slider.getWidth() / 118.0f, fy = (float) slider.getHeight() / 50.0f;
    auto scaled = [fx, fy] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> (juce::roundToInt (x * fx), juce::roundToInt (y * fy),
                                     juce::roundToInt (w * fx), juce::roundToInt (h * fy));
    };
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = scaled (3, 14, 34, 34);
    layout.textBoxBounds = scaled (44, 19, 72, 26);
    return layout;
}

void VantrelFadeKnobLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto box = insetSafely (label.getLocalBounds().toFloat(), 0.5f);
    const float px = pixelScaleOf (label);
    g.setColour (juce::Colour (0xff0a0610));
    g.fillRoundedRectangle (box, 5.0f * px);
    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRoundedRectangle (box, 5.0f * px, 1.2f * px);
    // During editing the label's text editor shows the text, so drawing it here as well would
    // double it.
    if (label.isBeingEdited())
        return;
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (juce::jmax (10.0f, 0.62f * (float) label.getHeight()), juce::Font::bold));
    g.drawText (label.getText(), label.getLocalBounds(), juce::Justification::centred, true);
}

void VantrelFadeKnobLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float startAngle, float endAngle,
                                            juce::Slider& slider)
{
    sliderPos = finiteProportion (sliderPos);
    // The time is reduced to one 2400 ms cycle while still a double, so a large clock value loses
    // no precision in the float that follows. At t = 600 p peaks at 1, at 1800 it is 0; a dial
    // that does not pulse stays at 0.
    const double t = std::fmod (animationSeconds() * 1000.0, 2400.0);
    const float p = pulses (slider) ? 0.5f + 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * t / 2400.0)
                                               : 0.0f;
    const bool hover = slider.isMouseOverOrDragging();
    const auto accent = slider.findColour (juce::Slider::rotarySliderFillColourId);

    // The caption sits above the dial, inside the slider's own area.
    const auto owner = slider.getLocalBounds();
    // The caption uses the top 13/50 of the slider, outside the area passed in. getSliderLayout
    // starts the dial at 14/50, so the two numbers belong together.
    const float captionH = 13.0f * (float) owner.getHeight() / 50.0f;
    g.setColour (accent);
    g.setFont (juce::Font (juce::jmax (8.0f, 11.0f * (float) owner.getHeight() / 50.0f), juce::Font::bold));
    g.drawText (slider.getName(), juce::Rectangle<float> (3.0f, 0.0f, (float) owner.getWidth() - 3.0f, captionH),
                juce::Justification::centredLeft, true);

    const float e = juce::jmin (juce::jmax (0.0f, (float) width - 2.0f), juce::jmax (0.0f, (float) height - 2.0f));
    const auto dial = juce::Rectangle<float> (e, e).withCentre (
        juce::Rectangle<float> ((float) x + 1, (float) y + 1, (float) width - 2.0f, (float) height - 2.0f).getCentre());
    const auto c = dial.getCentre();

    for (int n = 3; n >= 1; --n)
    {
        // The outermost ring is drawn first and is the faintest. At rest the alphas are 0.03, 0.06
        // and 0.09 from outside in; under the pointer at the pulse's peak the innermost reaches
        // 0.12 * 3 = 0.36.
        const float alpha = (0.03f + (hover ? 0.05f : 0.0f) + 0.04f * p) * (float) (4 - n);
        g.setColour (accent.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        g.drawEllipse (dial.expanded ((float) n * (hover ? 1.6f : 1.0f) * pixelScaleOf (slider)), 2.0f * pixelScaleOf (slider));
    }

    const float k = juce::jmax (3.0f, 0.12f * e);
    const float arcR = e / 2 - 1.5f;
    g.setColour (juce::Colour (0xff2a1a3e));
    strokeArc (g, c, arcR, startAngle, endAngle, k, roundedEnds);
    // The thin core line is bright while the dial is at zero and steps back once there is a value
    // arc. Its threshold must equal the one that decides whether the arc is drawn.
    g.setColour (accent.withAlpha (sliderPos > 0.001f ? 0.35f : 0.9f));
    strokeArc (g, c, arcR, startAngle, endAngle, 0.35f * k, roundedEnds);

    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    if (sliderPos > 0.001f)
    {
        g.setColour (accent.brighter (0.2f * p + (hover ? 0.2f : 0.0f)));
        strokeArc (g, c, arcR, startAngle, angle, k, roundedEnds);
    }

    // The body leaves a gap of k / 2 inside the track: with e = 32, k is 3.84, the track's inner
    // edge is at 12.58 and the body ends at 10.66.
    const float bodyD = juce::jmax (0.0f, e - 2 * (k + 1.5f));
    drawDialBody (g, juce::Rectangle<float> (bodyD, bodyD).withCentre (c), juce::Colour (0xff2c2c3a),
                  juce::Colour (0xff07060c), juce::Colours::black, 1.2f * pixelScaleOf (slider), angle, 0.25f, 0.92f,
                  juce::jmax (1.8f, 0.06f * e));
}

void VantrelZoomLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // sliderPos is an x coordinate in pixels here, not a proportion as for the dials.
    const float h = (float) height, cy = (float) y + h / 2;
    const auto track = safeRect ((float) x + 1, cy - 0.3f * h, (float) width - 2.0f, 0.6f * h);
    g.setColour (juce::Colour (0xff1d1c17));
    g.fillRoundedRectangle (track, 0.3f * h);
    g.setColour (juce::Colour (0xff3a3a30));
    g.drawRoundedRectangle (track, 0.3f * h, pixelScaleOf (slider));

    // A position that is not finite puts the thumb at the left end instead of passing NaN to the
    // ellipses.
    if (! std::isfinite (sliderPos))
        sliderPos = (float) x;
    const float t = 0.46f * h;
    g.setColour (juce::Colour (0xff2fa3b0).withAlpha (slider.isMouseOverOrDragging() ? 0.35f : 0.18f));
    const float halo = t + 3 * pixelScaleOf (slider);
    g.fillEllipse (juce::Rectangle<float> (2 * halo, 2 * halo).withCentre ({ sliderPos, cy }));

    const auto thumb = juce::Rectangle<float> (2 * t, 2 * t).withCentre ({ sliderPos, cy });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff6fe3ee), thumb.getY(),
                                                       juce::Colour (0xff1f8a96), thumb.getBottom()));
    g.fillEllipse (thumb);
    g.setColour (juce::Colour (0xff0e2b30));
    g.drawEllipse (thumb, 1.4f * pixelScaleOf (slider));
}

// JUCE shortens the slider's travel by this radius at both ends, so it must not be less than the
// 0.46 * h drawn above: a slider 20 px high reserves 10 for a thumb of 9.2.
int VantrelZoomLook::getSliderThumbRadius (juce::Slider& slider) { return juce::jmax (6, slider.getHeight() / 2); }

namespace
{
const juce::Colour menuBackground (0xff1a1128), menuText (0xffe6dcff), menuCaption (0xffa890d8),
    menuHighlight (0xffffd84a);
} // namespace

VantrelMenuLook::VantrelMenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, menuBackground);
    setColour (juce::PopupMenu::textColourId, menuText);
    setColour (juce::PopupMenu::headerTextColourId, menuCaption);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, menuHighlight);
    // The dark background colour doubles as the ink on the gold bar, where the pale menu text
    // would hardly stand out.
    setColour (juce::PopupMenu::highlightedTextColourId, menuBackground);
}

juce::Font VantrelMenuLook::getPopupMenuFont()
{
    // The size is fixed because this call receives no component to take a pixel scale from.
    return juce::Font (15.0f, juce::Font::bold);
}

void VantrelMenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill covers the whole menu, so the border has to come after it.
    g.fillAll (menuBackground);
    g.setColour (menuCaption.withAlpha (0.5f));
    g.drawRect (0, 0, width, height);
}

//==============================================================================
float VantrelRowButtonLook::captionHeight (float buttonHeight, float pixelScale) noexcept
{
    // At scale 1 a button 20 px high gets 11, and one 9 px high gets 5.4, which is under
    // smallestCaption, so drawButtonText leaves it blank.
    return juce::jmin (0.6f * buttonHeight, 11.0f * pixelScale);
}

void VantrelRowButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& background,
                                                 bool highlighted, bool down)
{
    const float px = pixelScaleOf (b);
    const auto body = insetSafely (b.getLocalBounds().toFloat(), 0.75f * px).translated (0.0f, down ? 0.5f * px : 0.0f);
    const float corner = juce::jmin (0.3f * body.getHeight(), 5.0f * px);
    const auto ink = b.findColour (juce::TextButton::textColourOffId);
    const auto fill = background.withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f);
    const float lift = highlighted ? 0.2f : 0.08f;
    // Pressing overrides the hover lift: the top is no longer brightened and the bottom darkens
    // more, which makes the body look sunken.
    g.setGradientFill (juce::ColourGradient::vertical (fill.brighter (down ? 0.0f : lift), body.getY(),
                                                       fill.darker (down ? 0.35f : 0.2f), body.getBottom()));
    g.fillRoundedRectangle (body, corner);
    g.setColour (juce::Colours::white.withAlpha (down ? 0.03f : 0.08f));
    // A faint white gloss over the upper 42% of the body. It must follow the gradient fill and
    // precede the outline, which stays crisp on top.
    g.fillRoundedRectangle (safeRect (body.getX() + px, body.getY() + 0.5f * px, body.getWidth() - 2.0f * px, 0.42f * body.getHeight()),
                            0.8f * corner);
    g.setColour (ink.withAlpha (highlighted ? 0.85f : 0.45f));
    g.drawRoundedRectangle (body, corner, (highlighted ? 1.3f : 1.0f) * px);
}

void VantrelRowButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool down)
{
    const float px = pixelScaleOf (b);
    const float height = captionHeight ((float) b.getHeight(), px);
    if (height < smallestCaption)
        return;
    g.setColour (b.findColour (b.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f));
    // The caption follows the body's shift when pressed, but in whole pixels, since the area is an
    // integer rectangle: at scale 2 both move by 1.
    const auto area = b.getLocalBounds().reduced (juce::roundToInt (3.0f * px), 0).translated (0, down ? juce::roundToInt (0.5f * px) : 0);
    drawFittedCaption (g, b.getButtonText(), area, juce::Font (height, juce::Font::bold), juce::Justification::centred, 0.8f);
}
