#include "ui/editor/ChannelRow.h"

void ChannelRow::addTo (juce::Component& editor, const juce::String& channelName)
{
    nameLabel.setText (channelName, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0e8ff));
    nameLabel.setInterceptsMouseClicks (false, false);
    editor.addAndMakeVisible (nameLabel);
}

void ChannelRow::place (const EditorLayout::Frame& frame, int row)
{
    const float top = EditorLayout::rowTop (row);
    const auto& name = EditorLayout::rowControls[0];
    nameLabel.setBounds (frame.designRect (name.x, top + name.y, name.w, name.h));
    nameLabel.setFont (juce::Font (juce::jmax (8.0f, 12.5f * frame.scale), juce::Font::bold));
}
