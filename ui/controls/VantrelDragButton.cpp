#include "ui/controls/VantrelDragButton.h"

#include "ui/controls/Painting.h"

#include <atomic>
#include <cmath>

using ControlPainting::safeRect;

namespace
{
std::atomic<int> dragButtonsBuilt { 0 };
}

VantrelDragButton::VantrelDragButton (const juce::String& buttonText)
    : DragOutButton (buttonText, dragThreshold), phase (phaseForIndex (dragButtonsBuilt++))
{
}

VantrelDragButton::~VantrelDragButton() { stopTimer(); }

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
    stopTimer();
    copiedFlash = false;
    repaint();
}

void VantrelDragButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float x = 2.5f, W = juce::jmax (0.0f, (float) getWidth() - 5.0f), H = juce::jmax (0.0f, (float) getHeight() - 5.0f);
    const float y = 2.5f + (down ? 1.0f : 0.0f);
    const float px = ControlPainting::pixelScaleOf (*this);
    const float k = juce::jmin (0.3f * H, 9.0f * px);
    const auto base = copiedFlash ? juce::Colour (0xff53ff7a) : accentColour;
    const juce::Rectangle<float> body (x, y, W, H);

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
    if (highlighted && ! down)
    {
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawRoundedRectangle (body.expanded (px), k + px, 1.2f * px);
    }

    const auto box = safeRect (x + 3, y + 2, W - 6, H - 4);
    const float cw = box.getWidth(), ch = box.getHeight();
    g.setColour (juce::Colour (0xff0b0a10));
    if (copiedFlash)
    {
        ControlPainting::drawFittedCaption (g, "COPIED", box.toNearestInt(), juce::Font (juce::jlimit (8.0f, 13.0f * px, 0.36f * ch), juce::Font::bold),
                                            juce::Justification::centred, 0.8f);
        return;
    }

    const float iH = 0.46f * ch, tH = 0.38f * ch, gp = 0.04f * ch;
    const float sy = box.getY() + ch / 2 - (iH + gp + tH) / 2;
    const float mx = box.getCentreX();
    const float s = juce::jmin (0.95f * iH, 0.34f * cw);
    const float t = (float) ControlPainting::animationSeconds();
    const float b = (0.5f * std::sin (4.0f * t + phase) + 0.5f) * 0.22f * iH;
    const float ib = sy + iH;
    const float ty = ib - 3 - 0.11f * iH + 0.5f * b;

    juce::Path arrow;
    arrow.startNewSubPath (mx, sy + 0.5f + 0.55f * b);
    arrow.lineTo (mx, ty);
    arrow.startNewSubPath (mx - 0.42f * s, ty - 0.42f * s);
    arrow.lineTo (mx, ty);
    arrow.lineTo (mx + 0.42f * s, ty - 0.42f * s);
    arrow.startNewSubPath (mx - 0.62f * s, ib - 0.5f);
    arrow.lineTo (mx + 0.62f * s, ib - 0.5f);
    g.strokePath (arrow, juce::PathStrokeType (juce::jmax (0.075f * ch, 1.6f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    ControlPainting::drawFittedCaption (g, getButtonText(), juce::Rectangle<float> (box.getX(), ib + gp, cw, tH).toNearestInt(),
                                        juce::Font (juce::jlimit (8.0f, 12.5f * px, tH), juce::Font::bold), juce::Justification::centred, 0.8f);
}
