/*
 * Keeps the open host gestures as bits of one 64-bit mask, with the single channel they all began
 * on. A channel change seen by loaded or writableChannel goes through channelLeft, which ends
 * those gestures and notes whether a mouse button is still down on the panel. That note blocks
 * writes until a later writableChannel call finds the button up.
 */
#include "ui/controls/ChannelEditGuard.h"

namespace
{
constexpr int gestureSlots = 64;

bool isGestureSlot (int index) noexcept
{
    return index >= 0 && index < gestureSlots;
}

uint64_t slotBit (int index) noexcept
{
    // Widened to 64 bits before the shift: shifting a plain int by 40, say, would be undefined.
    return uint64_t { 1 } << index;
}
} // namespace

ChannelEditGuard::ChannelEditGuard (juce::Component& p, std::function<int()> provider, GestureSink sink)
    : panel (p), getChannel (std::move (provider)), gestures (std::move (sink))
{
    panel.addComponentListener (this);
}

ChannelEditGuard::~ChannelEditGuard()
{
    panel.removeComponentListener (this);
    endAllGestures();
}

void ChannelEditGuard::loaded (int newChannel)
{
    if (newChannel != channel)
        channelLeft();
    channel = newChannel;
}

int ChannelEditGuard::writableChannel()
{
    if (heldAcrossChange && ! panel.isMouseButtonDown (true))
        heldAcrossChange = false;
    if (channel < 0 || heldAcrossChange)
        return -1;
    if (getChannel == nullptr || getChannel() == channel)
        return channel;

    // The loaded channel stays the old one here; until the panel calls loaded, later calls fail
    // again, repeating the callback once no press is held.
    channelLeft();
    if (onChannelChanged != nullptr)
        onChannelChanged();
    return -1;
}

void ChannelEditGuard::channelLeft()
{
    endAllGestures();
    heldAcrossChange = panel.isMouseButtonDown (true);
}

bool ChannelEditGuard::beginGesture (int parameterIndex)
{
    if (! isGestureSlot (parameterIndex) || writableChannel() < 0)
        return false;
    if ((openGestures & slotBit (parameterIndex)) != 0)
        return true;

    gestureChannel = channel;
    openGestures |= slotBit (parameterIndex);
    if (gestures != nullptr)
        gestures (gestureChannel, parameterIndex, true);
    return true;
}

void ChannelEditGuard::endGesture (int parameterIndex)
{
    if (! isGestureSlot (parameterIndex) || (openGestures & slotBit (parameterIndex)) == 0)
        return;
    // Cleared before the sink runs, so a nested call from it cannot end the same gesture twice.
    openGestures &= ~slotBit (parameterIndex);
    if (gestures != nullptr)
        gestures (gestureChannel, parameterIndex, false);
}

void ChannelEditGuard::endAllGestures()
{
    for (int i = 0; i < gestureSlots && openGestures != 0; ++i)
        endGesture (i);
}

void ChannelEditGuard::componentVisibilityChanged (juce::Component&)
{
    if (! panel.isVisible())
        endAllGestures();
}
