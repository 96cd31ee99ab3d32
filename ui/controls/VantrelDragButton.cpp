/*
 * Draws the button as two layers and runs its copy flash. paintButton() lays down the body and
 * caption through the still layer and strokes the bobbing arrow on top, so the moving part stays
 * out of the keyed picture. A click calls onCopy, raises copiedFlash and starts the timer, whose
 * first tick lowers the flag again. While the flag is up, "COPIED" replaces both arrow and
 * caption. The geometry helpers at the top serve the painting and arrowArea() alike, which keeps
 * the reported area in step with what is drawn.
 */
#include "ui/controls/VantrelDragButton.h"

#include "ui/controls/Painting.h"

#include <atomic>
#include <cmath>

using ControlPainting::safeRect;

namespace
{
/** The content box inside the body, which moves down by 1 while pressed. */
juce::Rectangle<float> contentBox (int width, int height, bool down) noexcept
{
    // The 5 is the 2.5 margin on both sides, the same as in paintStill(). An unpressed 60 x 40
    // button has a 55 x 35 body and a content box of 49 x 31 at (5.5, 4.5).
    const float W = juce::jmax (0.0f, (float) width - 5.0f), H = juce::jmax (0.0f, (float) height - 5.0f);
    return safeRect (2.5f + 3, 2.5f + (down ? 1.0f : 0.0f) + 2, W - 6, H - 4);
}

/** The arrow over its caption, centred in the box: icon height, caption height, gap and top. A
    caption too small to read gives way to the arrow (the tooltip says what the button does). */
struct ArrowStack
{
    float iconHeight, captionHeight, gap, top;
    bool captioned;

    ArrowStack (juce::Rectangle<float> box, float smallestCaption) noexcept
    {
        const float ch = box.getHeight();
        // A box 31 high gives a caption of 11.78, so the arrow takes 14.26, the gap 1.24, and the
        // stack of 27.28 starts 1.86 below the box's top. At 15 high the caption would be 5.7,
        // under the limit of 6, so the arrow stands alone at 12.
        captioned = 0.38f * ch >= smallestCaption;
        iconHeight = (captioned ? 0.46f : 0.8f) * ch;
        captionHeight = captioned ? 0.38f * ch : 0.0f;
        gap = captioned ? 0.04f * ch : 0.0f;
        top = box.getY() + ch / 2 - (iconHeight + gap + captionHeight) / 2;
    }
};

/** The arrow's size: its head and base line are drawn in proportion to it. */
float arrowSize (juce::Rectangle<float> box, float iconHeight) noexcept
{
    // The width limit keeps the arrow inside a tall, narrow box; in a 49 x 31 box the height
    // decides, with 13.55.
    return juce::jmin (0.95f * iconHeight, 0.34f * box.getWidth());
}
} // namespace

namespace
{
// Counts constructions and never goes down, so a button built after others were destroyed still
// gets the next phase.
std::atomic<int> dragButtonsBuilt { 0 };
}

// The post-increment hands the first button index 0. Phases repeat after nine buttons: index 9
// gives 0 again.
VantrelDragButton::VantrelDragButton (const juce::String& buttonText)
    : DragOutButton (buttonText, dragThreshold), phase (phaseForIndex (dragButtonsBuilt++))
{
    // Computed at each call, so the area follows resizing and the pressed state.
    animation.movingArea = [this] { return arrowArea(); };
}

VantrelDragButton::~VantrelDragButton() { stopTimer(); }

// The flash appears whether or not onCopy is set. Another click during the flash restarts the
// timer, so the full 1.4 s runs from the last click.
void VantrelDragButton::clicked()
{
    if (onCopy)
        onCopy();
    copiedFlash = true;
    repaint();
    startTimer (copiedFlashMs);
}

void VantrelDragButton::timerCallback()
{
    // JUCE timers repeat until stopped; stopping here makes this one a single shot.
    stopTimer();
    copiedFlash = false;
    repaint();
}

juce::Rectangle<int> VantrelDragButton::arrowArea() const
{
    const auto box = contentBox (getWidth(), getHeight(), isDown());
    const ArrowStack stack (box, smallestCaption);
    // Must stay equal to the stroke width in paintButton(). Growing the area by the whole width,
    // not half, plus 1 leaves room for the round caps and smoothing.
    const float stroke = juce::jmax (0.075f * box.getHeight(), 1.6f);
    // The arrow's widest part is its base line, 0.62 of its size either side of the centre.
    const float halfWidth = 0.62f * arrowSize (box, stack.iconHeight);
    return juce::Rectangle<float> (box.getCentreX() - halfWidth, stack.top, 2.0f * halfWidth, stack.iconHeight)
        .expanded (stroke + 1.0f).getSmallestIntegerContainer();
}

void VantrelDragButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float px = ControlPainting::pixelScaleOf (*this);
    // Holds everything paintStill() depends on apart from the size, which is passed separately. A
    // new input to paintStill() has to be added here too, or the layer could not tell two looks
    // apart.
    const auto key = juce::String (px) + (highlighted ? "h" : "") + (down ? "d" : "") + (copiedFlash ? "c" : "")
                     + juce::String::toHexString ((int) accentColour.getARGB()) + getButtonText();
    still.draw (g, getWidth(), getHeight(), key, [&] (juce::Graphics& layer) { paintStill (layer, highlighted, down); });
    if (copiedFlash)
        return;

    const auto box = contentBox (getWidth(), getHeight(), down);
    const float ch = box.getHeight();
    const ArrowStack stack (box, smallestCaption);
    const float iH = stack.iconHeight, sy = stack.top;
    const float mx = box.getCentreX();
    const float s = arrowSize (box, iH);
    const float t = (float) ControlPainting::animationSeconds();
    // b swings between 0 and 0.22 of the icon height, about once every 1.57 s; for an icon 14.26
    // high that is 0 to 3.14.
    const float b = (0.5f * std::sin (4.0f * t + phase) + 0.5f) * 0.22f * iH;
    const float ib = sy + iH;
    // At the top of the swing 0.5 * b cancels the 0.11 term, so the tip comes no closer than 3 to
    // the icon's bottom and stays clear of the base line, which doesn't move.
    const float ty = ib - 3 - 0.11f * iH + 0.5f * b;

    juce::Path arrow;
    arrow.startNewSubPath (mx, sy + 0.5f + 0.55f * b);
    arrow.lineTo (mx, ty);
    arrow.startNewSubPath (mx - 0.42f * s, ty - 0.42f * s);
    arrow.lineTo (mx, ty);
    arrow.lineTo (mx + 0.42f * s, ty - 0.42f * s);
    arrow.startNewSubPath (mx - 0.62f * s, ib - 0.5f);
    arrow.lineTo (mx + 0.62f * s, ib - 0.5f);
    g.setColour (juce::Colour (0xff0b0a10));
    g.strokePath (arrow, juce::PathStrokeType (juce::jmax (0.075f * ch, 1.6f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
}

void VantrelDragButton::paintStill (juce::Graphics& g, bool highlighted, bool down)
{
    const float x = 2.5f, W = juce::jmax (0.0f, (float) getWidth() - 5.0f), H = juce::jmax (0.0f, (float) getHeight() - 5.0f);
    const float y = 2.5f + (down ? 1.0f : 0.0f);
    const float px = ControlPainting::pixelScaleOf (*this);
    // The corner radius follows the height on low buttons and the pixel scale on tall ones: at
    // scale 1, a body 20 high gets 6 and one 35 high gets 9.
    const float k = juce::jmin (0.3f * H, 9.0f * px);
    const auto base = copiedFlash ? juce::Colour (0xff53ff7a) : accentColour;
    const juce::Rectangle<float> body (x, y, W, H);

    // Painted back to front: shadow, gradient, gloss over the top 38 %, inner light line, then the
    // dark outline that covers their edges.
    g.setColour (juce::Colour (0x66000000));
    g.fillRoundedRectangle (body.translated (0, 1.6f), k);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.3f + (highlighted ? 0.14f : 0.0f)), y,
                                                       base.darker (down ? 0.38f : 0.22f), y + H));
    g.fillRoundedRectangle (body, k);
    g.setColour (juce::Colours::white.withAlpha (down ? 0.1f : 0.26f));
    g.fillRoundedRectangle (safeRect (x + 2, y + 1.5f, W - 4, 0.38f * H), 0.7f * k);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.drawRoundedRectangle (safeRect (x + 1.2f, y + 1.2f, W - 2.4f, H - 2.4f), juce::jmax (0.0f, k - 0.8f * px), 0.9f * px);
    g.setColour (juce::Colour (0xff12081c));
    g.drawRoundedRectangle (body, k, 1.5f * px);
    // The hover ring lies outside the body, in the margin: at scale 1 it reaches 1.6 of the 2.5
    // available.
    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawRoundedRectangle (body.expanded (px), k + px, 1.2f * px);
    }

    const auto box = contentBox (getWidth(), getHeight(), down);
    g.setColour (juce::Colour (0xff0b0a10));
    if (copiedFlash)
    {
        ControlPainting::drawFittedCaption (g, "COPIED", box.toNearestInt(),
                                            juce::Font (juce::jlimit (8.0f, 13.0f * px, 0.36f * box.getHeight()), juce::Font::bold),
                                            juce::Justification::centred, 0.8f);
        return;
    }
    // The same test that enlarges the arrow leaves the caption out, so the two can't overlap.
    if (const ArrowStack stack (box, smallestCaption); stack.captioned)
        ControlPainting::drawFittedCaption (g, getButtonText(),
                                            juce::Rectangle<float> (box.getX(), stack.top + stack.iconHeight + stack.gap, box.getWidth(),
                                                                    stack.captionHeight).toNearestInt(),
                                            juce::Font (juce::jmin (stack.captionHeight, 12.5f * px), juce::Font::bold),
                                            juce::Justification::centred, 0.8f);
}
