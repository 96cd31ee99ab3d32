#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rows' HOLD, MUTE and SOLO toggles: one class, three looks chosen at every paint. The caption
    "HOLD" draws an LED under a caption strip; a non-zero glyph draws a square key with that letter
    (the rows give MUTE 'M' and SOLO 'S' and an empty caption); anything else draws a plain fill
    only when on or hovered. */
class VantrelToggle : public juce::ToggleButton, private juce::Timer
{
public:
    explicit VantrelToggle (const juce::String& text);
    ~VantrelToggle() override;

    juce::juce_wchar glyph = 0;
    juce::Colour accentColour { 0xffff287b };

    using juce::Timer::startTimerHz;
    using juce::Timer::stopTimer;
    using juce::Timer::isTimerRunning;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override { repaint(); }

    void paintHold (juce::Graphics& g, bool on, bool hot);
    void paintGlyphKey (juce::Graphics& g, bool on, bool highlighted, bool down);
    void paintPlain (juce::Graphics& g, bool on, bool highlighted);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelToggle)
};
