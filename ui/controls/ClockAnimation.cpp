#include "ui/controls/ClockAnimation.h"

ClockAnimation::ClockAnimation (juce::Component& c, std::function<bool()> isMoving) : control (c), moving (std::move (isMoving))
{
    startTimerHz (ownRateHz);
}

ClockAnimation::~ClockAnimation() { stopTimer(); }

void ClockAnimation::followFrames() { stopTimer(); }

void ClockAnimation::frame (bool windowShowing)
{
    if (windowShowing && control.isVisible() && (! moving || moving()))
        control.repaint (movingArea ? movingArea() : control.getLocalBounds());
}
