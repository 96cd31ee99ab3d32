#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

VantrelAudioProcessor* VantrelAudioProcessorEditor::panelProcessor() const noexcept
{
    // The base's reference is set before any member is built; the editor's own is set after.
    return static_cast<VantrelAudioProcessor*> (getAudioProcessor());
}

void VantrelAudioProcessorEditor::setUpChannelPanels()
{
    for (auto* panel : std::initializer_list<juce::Component*> { &eqPanel, &pumpPanel })
        panel->setInterceptsMouseClicks (true, true);
    eqPanel.isOnScreen = [this] { return showingProvider(); };
}
