/*
 * Makes eqPanel and pumpPanel visible children of the editor, then calls setUpFxPanels.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

void VantrelAudioProcessorEditor::setUpChannelPanels()
{
    eqPanel.isOnScreen = [this] { return showingAtTick; };
    addAndMakeVisible (eqPanel);
    addAndMakeVisible (pumpPanel);
    setUpFxPanels();
}
