#pragma once

#include "ui/controls/ClockAnimation.h"
#include "ui/controls/DragOutButton.h"
#include "ui/controls/StillLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Each row's DRAG button: dragging it starts a drag-out of the channel's audio, clicking copies the
    audio and flashes "COPIED" for 1.4 s. A bobbing arrow animates it while it shows (not while the
    flash stands); the arrows of the rows bob out of step. */
class VantrelDragButton : public DragOutButton, private juce::Timer
{
public:
    explicit VantrelDragButton (const juce::String& text = "DRAG");
    ~VantrelDragButton() override;

    std::function<void()> onCopy;
    juce::Colour accentColour { 0xff38e4e4 };
    bool copiedFlash = false;
    float phase = 0.0f;

    static constexpr int dragThreshold = 6;
    static constexpr int copiedFlashMs = 1400;
    /** The smallest caption height drawn under the arrow, in pixels. */
    static constexpr float smallestCaption = 6.0f;

    /** The arrow phase of the n-th drag button built in this process. */
    static float phaseForIndex (int n) noexcept { return (float) (n % 9) * 0.7f; }

    bool isFlashTimerRunning() const noexcept { return isTimerRunning(); }

    ClockAnimation animation { *this, [this] { return ! copiedFlash; } };

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    /** Where the arrow bobs, with its stroke. */
    juce::Rectangle<int> arrowArea() const;
    /** Everything but the bobbing arrow: the body, its lines and the caption, or the flash. */
    void paintStill (juce::Graphics& g, bool highlighted, bool down);

    StillLayer still;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelDragButton)
};
