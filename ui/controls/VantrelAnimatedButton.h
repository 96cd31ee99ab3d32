#pragma once

#include "ui/controls/DragOutButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A rounded button with a hover glow, a click ripple, an optional icon and an optional drag
    gesture: generation UNDO / REDO, MIX, SYNC, the waveform toolbar and each row's GENERATE, AUDIO
    and MIDI. Its 60 Hz timer runs only while the glow or the ripple moves. */
class VantrelAnimatedButton : public DragOutButton, private juce::Timer
{
public:
    enum Icon { noIcon = 0, hexagonIcon = 1, noteIcon = 2, plusIcon = 3 };

    explicit VantrelAnimatedButton (const juce::String& text);
    ~VantrelAnimatedButton() override;

    void setAppearance (bool lit, int iconId, const juce::String& caption);

    juce::Colour accentColour { 0xffff287b };
    bool lit = false;
    int iconId = noIcon;
    juce::String captionOverride;
    float glow = 0.0f;
    float ripple = 0.0f;
    juce::Point<float> rippleCentre;

    using juce::Timer::isTimerRunning;

    static constexpr int dragThreshold = 8;

    /** Draws one of the icons in the square (any other id draws nothing); px scales its strokes. */
    static void drawIcon (juce::Graphics& g, int iconId, juce::Rectangle<float> square, float px = 1.0f);

    void mouseDown (const juce::MouseEvent& e) override;

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAnimatedButton)
};
