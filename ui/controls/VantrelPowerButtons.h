#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The circular on/bypass switch of the EQ, FX and transient panels. The panels give it the caption
    "ON", which it does not draw. */
class VantrelPowerButton : public juce::ToggleButton
{
public:
    VantrelPowerButton() = default;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

/** The per-row ON/OFF button: a text button in the fill colour its owner sets
    (TextButton::buttonColourId), its caption black on light fills and white on dark ones. */
class VantrelOnOffButton : public juce::TextButton
{
public:
    VantrelOnOffButton() = default;

    /** The caption colour for a fill: black above a perceived brightness of 0.55, else white. */
    static juce::Colour captionColourFor (juce::Colour fill) noexcept;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
