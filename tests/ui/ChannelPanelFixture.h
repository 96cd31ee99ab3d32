#pragma once

#include "engine/VantrelAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A channel panel on a processor of its own, showing one channel under its name, sized and loaded. */
template <typename Panel>
struct ChannelPanelFixture
{
    ChannelPanelFixture (int shownChannel, const char* channelName, int width, int height)
        : channel (shownChannel), name (channelName)
    {
        panel.setSize (width, height);
        panel.refresh();
    }

    const EngineSnapshot* published() const { return processor.getPublishedSnapshot(); }

    VantrelAudioProcessor processor;
    int channel;
    juce::String name;
    Panel panel { &processor, [this] { return channel; }, [this] { return name; } };
};
