#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

VantrelAudioProcessorEditor::VantrelAudioProcessorEditor (VantrelAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    setSize (designWidth, designHeight);
}

void VantrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15161a));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred);
}
