#pragma once

#include "ui/controls/DragOutButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A transparent click area over a button of the illustrated background: a thin outline while
    hovered or pressed, never its text, and an optional drag gesture. */
class VantrelHotspot : public DragOutButton
{
public:
    explicit VantrelHotspot (const juce::String& name) : DragOutButton (name, dragThreshold) {}

    static constexpr int dragThreshold = 8;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelHotspot)
};

/** A hotspot that can flash a green "copied" overlay for a time its owner chooses. */
class VantrelCopyHotspot : public VantrelHotspot, private juce::Timer
{
public:
    using VantrelHotspot::VantrelHotspot;
    ~VantrelCopyHotspot() override;

    /** Shows the overlay with this caption for the given time; a second flash restarts the time. */
    void flashCopied (const juce::String& caption, int milliseconds);

    juce::String copiedText;
    bool copiedFlash = false;

    bool isFlashTimerRunning() const noexcept { return isTimerRunning(); }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;
};

/** Paints the shaded rounded plate of the pills and the folder button and returns its face,
    moved down by 1 when pressed, for the caller to lay its content on. px scales its fixed pixel
    sizes (see ControlPainting::pixelScaleOf). */
juce::Rectangle<float> drawShadedPlate (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour accent,
                                        bool highlighted, bool down, float px = 1.0f);

/** The face drawShadedPlate returns, without drawing anything. */
juce::Rectangle<float> shadedPlateFace (juce::Rectangle<float> bounds, bool down, float px = 1.0f) noexcept;

/** The ink of the plates' icons and captions. */
inline const juce::Colour plateInk { 0xff12081c };
