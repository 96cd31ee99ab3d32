/*
 * Paints button overlays and shaded plates. The plain hotspot draws just a hover or press outline;
 * the copy hotspot adds a caption plate that flashCopied() switches on and a one-shot timer
 * switches off, with copiedFlash telling the painting which state holds. Two free functions
 * compute and draw a raised plate whose face moves down when pressed.
 */
#include "ui/controls/VantrelHotspot.h"

#include "ui/controls/Painting.h"

using ControlPainting::safeRect;

void VantrelHotspot::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! highlighted && ! down)
        return;
    const float px = ControlPainting::pixelScaleOf (*this);
    g.setColour (juce::Colours::white.withAlpha (down ? 0.22f : 0.09f));
    g.drawRoundedRectangle (safeRect (2, 2, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f), 6.0f * px, (down ? 2.5f : 1.5f) * px);
}

// Stops the timer while the object is still whole, so no callback arrives during destruction.
VantrelCopyHotspot::~VantrelCopyHotspot() { stopTimer(); }

void VantrelCopyHotspot::flashCopied (const juce::String& caption, int milliseconds)
{
    copiedText = caption;
    copiedFlash = true;
    repaint();
    // A call during a running flash replaces the caption and restarts the full interval.
    startTimer (juce::jmax (1, milliseconds));
}

void VantrelCopyHotspot::timerCallback()
{
    stopTimer();
    copiedFlash = false;
    repaint();
}

void VantrelCopyHotspot::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    VantrelHotspot::paintButton (g, highlighted, down);
    if (! copiedFlash)
        return;
    const float w = (float) getWidth(), h = (float) getHeight(), px = ControlPainting::pixelScaleOf (*this);
    const auto r = safeRect (1, 1, w - 2, h - 2);
    g.setColour (juce::Colour (0xf0063d12));
    g.fillRoundedRectangle (r, 6.0f * px);
    g.setColour (juce::Colour (0xff53ff7a));
    // r is already 2 narrower than the button, so for a width of 100 this border runs from 1.8 to
    // 98.2, evenly inset.
    g.drawRoundedRectangle (safeRect (1.8f, 1.8f, r.getWidth() - 1.6f, r.getHeight() - 1.6f), 6.0f * px, 1.5f * px);
    ControlPainting::drawFittedCaption (g, copiedText, safeRect (3, 1, w - 6, h - 2).toNearestInt(),
                                        juce::Font (juce::jmax (0.42f * r.getHeight(), 8.0f), juce::Font::bold), juce::Justification::centred, 0.8f);
}

juce::Rectangle<float> shadedPlateFace (juce::Rectangle<float> bounds, bool down, float px) noexcept
{
    // Inset and press shift must match drawShadedPlate(), so that this gives the same face that
    // function returns.
    return ControlPainting::insetSafely (bounds, 2.5f * px).translated (0.0f, down ? 1.0f : 0.0f);
}

juce::Rectangle<float> drawShadedPlate (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent,
                                        bool highlighted, bool down, float px)
{
    auto F = ControlPainting::insetSafely (bounds, 2.5f * px);
    const float r = juce::jmin (0.3f * F.getHeight(), 10.0f * px);

    g.setColour (juce::Colour (0x59000000));
    // Filled before the press shift: the shadow stays put while the face drops by 1, leaving 0.5
    // of it showing instead of 1.5.
    g.fillRoundedRectangle (F.translated (0, 1.5f), r);
    if (down)
        F.translate (0, 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (accent.brighter (0.3f + (highlighted ? 0.1f : 0.0f)), F.getY(),
                                                       accent.darker (down ? 0.32f : 0.14f), F.getBottom()));
    g.fillRoundedRectangle (F, r);
    g.setColour (juce::Colour (0x26000000));
    g.fillRoundedRectangle (safeRect (F.getX() + 1.5f, F.getY() + 0.72f * F.getHeight(), F.getWidth() - 3, 0.28f * F.getHeight()), 0.6f * r);
    g.setColour (juce::Colours::white.withAlpha (0.24f));
    g.fillRoundedRectangle (safeRect (F.getX() + 3, F.getY() + 1.8f, F.getWidth() - 6, 0.36f * F.getHeight()), 0.7f * r);
    g.setColour (juce::Colours::white.withAlpha (highlighted ? 0.55f : 0.32f));
    // On very low plates r can be smaller than px, so the inner radius is floored at zero.
    g.drawRoundedRectangle (ControlPainting::insetSafely (F, 1.2f * px), juce::jmax (0.0f, r - px), px);
    g.setColour (plateInk);
    g.drawRoundedRectangle (F, r, 1.7f * px);
    return F;
}
