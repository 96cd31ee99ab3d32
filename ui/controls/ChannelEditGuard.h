#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/**
    Keeps a channel panel's edits on the channel it loaded. The selected channel can change under a
    panel while it pauses its refresh for a drag (a row selection, a state restore that reorders the
    rows): a write then would land on another channel. The panel asks for the channel to write to
    before every write; when the provider now names another channel the write is dropped, any open
    host gesture ends and `onChannelChanged` tells the panel to end its drag and reload. A press that
    was held on the panel while its channel changed writes nothing more until it is released, so a
    dial dragged on one channel never goes on to move the next one.

    Host change gestures (parameter indices 0..63) are remembered with the channel they began on and
    ended on that channel when the panel loads another channel, is hidden or is destroyed, or when
    its owner calls `endAllGestures` (e.g. on switching the module it shows).
*/
class ChannelEditGuard : private juce::ComponentListener
{
public:
    /** Begins (true) or ends (false) a host change gesture of a parameter of a channel. */
    using GestureSink = std::function<void (int channel, int parameterIndex, bool begin)>;

    ChannelEditGuard (juce::Component& panel, std::function<int()> getChannel, GestureSink gestures = {});
    ~ChannelEditGuard() override;

    /** The panel has loaded this channel; open gestures of another channel end first, and a press
        held on the panel writes nothing more. */
    void loaded (int channel);
    int loadedChannel() const noexcept { return channel; }

    /** The channel a write may go to, or -1 (nothing may be written) when nothing is loaded, a press
        outlived a channel change, or the provider now names another channel; the last ends open
        gestures and calls `onChannelChanged`. */
    int writableChannel();

    /** Begins a gesture on the loaded channel unless it is open already; false when the channel
        is no longer writable or the index is out of range. */
    bool beginGesture (int parameterIndex);
    void endGesture (int parameterIndex);
    void endAllGestures();
    bool hasOpenGestures() const noexcept { return openGestures != 0; }

    /** Called when a write was refused because the channel changed: end the drag and reload. */
    std::function<void()> onChannelChanged;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void channelLeft();

    juce::Component& panel;
    std::function<int()> getChannel;
    GestureSink gestures;
    int channel = -1;
    int gestureChannel = -1;
    uint64_t openGestures = 0;
    bool heldAcrossChange = false;

    JUCE_DECLARE_NON_COPYABLE (ChannelEditGuard)
};
