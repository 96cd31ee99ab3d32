// The plug-in's entry points live with the editor, so the engine below never includes the window.
#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/QuillmothUpdate.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

juce::AudioProcessorEditor* VantrelAudioProcessor::createEditor()
{
    return new VantrelAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Only the plug-in itself asks the published update address; programs built from the same
    // code (tests, tools) construct the processor directly and never do.
    QuillmothUpdate::useSettings (QuillmothUpdate::publishedSettings());
    return new VantrelAudioProcessor();
}
