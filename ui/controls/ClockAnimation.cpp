/*
 * Decides in ownArea whether and where the control moves; frame repaints that area at once, while
 * frameArea only reports it in an ancestor's coordinates. An empty rectangle means nothing to
 * repaint throughout.
 */
#include "ui/controls/ClockAnimation.h"

ClockAnimation::ClockAnimation (juce::Component& c, std::function<bool()> isMoving) : control (c), moving (std::move (isMoving))
{
    startTimerHz (ownRateHz);
}

ClockAnimation::~ClockAnimation() { stopTimer(); }

// Nothing here starts the timer again, so the owner must keep supplying frames from then on.
void ClockAnimation::followFrames() { stopTimer(); }

juce::Rectangle<int> ClockAnimation::ownArea (bool windowShowing) const
{
    if (windowShowing && control.isVisible() && (! moving || moving()))
        return movingArea ? movingArea() : control.getLocalBounds();
    return {};
}

void ClockAnimation::frame (bool windowShowing)
{
    if (const auto area = ownArea (windowShowing); ! area.isEmpty())
        control.repaint (area);
}

juce::Rectangle<int> ClockAnimation::frameArea (const juce::Component& ancestor, bool windowShowing) const
{
    const auto area = ownArea (windowShowing);
    if (area.isEmpty())
        return {};
    // A control in a hidden group shows nothing that moves.
    for (auto* c = control.getParentComponent(); c != nullptr && c != &ancestor; c = c->getParentComponent())
        if (! c->isVisible())
            return {};
    // The walk above stops short of the ancestor, whose own visibility is not tested.
    return ancestor.getLocalArea (&control, area);
}
