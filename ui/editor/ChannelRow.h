#pragma once

#include "ui/editor/EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One channel row's controls, children of the editor placed by the row table of the layout. */
struct ChannelRow
{
    juce::Label nameLabel;

    /** Adds the row's controls to the editor, named after the channel. */
    void addTo (juce::Component& editor, const juce::String& channelName);

    /** Places the controls of row r for the editor's frame. */
    void place (const EditorLayout::Frame& frame, int row);
};
