#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Repaints a control whose look follows the animation clock. On its own it ticks at 24 Hz while
    the control shows. A window that refreshes at a frame rate anyway takes the ticks over
    (`followFrames`), so all its animated controls repaint in the same frame: one paint per frame
    instead of one per control timer. */
class ClockAnimation : private juce::Timer
{
public:
    /** `moving` says whether the look currently changes with the clock (always when empty). */
    explicit ClockAnimation (juce::Component& control, std::function<bool()> moving = {});
    ~ClockAnimation() override;

    /** The part of the control that moves with the clock, in its own coordinates; a frame
        repaints only that (the whole control when empty). */
    std::function<juce::Rectangle<int>()> movingArea;

    /** Stops the own timer: from now on the owner's frames call `frame` or `frameArea`. */
    void followFrames();
    /** Repaints the control when it moves and is visible in a window that shows. */
    void frame (bool windowShowing);
    /** What `frame` would repaint, in the coordinates of one of the control's ancestors, for an
        owner that gathers a frame's repaints into a few rectangles; empty when nothing moves. */
    juce::Rectangle<int> frameArea (const juce::Component& ancestor, bool windowShowing) const;

    bool isTicking() const noexcept { return isTimerRunning(); }

    static constexpr int ownRateHz = 24;

private:
    void timerCallback() override { frame (control.isShowing()); }
    juce::Rectangle<int> ownArea (bool windowShowing) const;

    juce::Component& control;
    std::function<bool()> moving;
};
