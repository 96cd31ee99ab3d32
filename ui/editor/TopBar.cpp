// The top bar's global controls: the target key of the melodic channels, the GENERATE sync point
// and groove style, and the status line they keep in step.
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

void VantrelAudioProcessorEditor::setUpGlobalControls()
{
    const auto keyChanged = [this] {
        processor.setMelodicTargetKey (targetKeyBox.getSelectedId() - 2, keyModeBox.getSelectedId() == 2);
        refreshKeyControls();
    };
    keyModeBox.onChange = keyChanged;
    targetKeyBox.onChange = keyChanged;

    syncButton.setTooltip ("GENERATE sync: the new groove enters NOW (immediately, still locked to the host grid), on "
                           "the next 1/16, the next BEAT or the next BAR (all channels together). Click to change.");
    syncButton.onClick = [this] {
        processor.generateQuantize.store (juce::jmax (0, (processor.generateQuantize.load() + 1) % 4));
        updateSyncCaption();
    };
    updateSyncCaption();

    grooveStyleBox.setTooltip ("House / Tech House rhythmic patterns");
    grooveStyleBox.onChange = [this] { processor.grooveStyle.store (juce::jlimit (0, 3, grooveStyleBox.getSelectedId() - 1)); };

    statusLabel.setInterceptsMouseClicks (false, false);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffff00));
    statusLabel.setFont (juce::Font (12.0f, juce::Font::bold));
}

void VantrelAudioProcessorEditor::updateSyncCaption()
{
    static const char* const captions[] = { "SYNC: 1/16", "SYNC: BEAT", "SYNC: BAR", "SYNC: NOW" };
    const juce::String caption = captions[juce::jlimit (0, 3, processor.generateQuantize.load())];
    if (syncButton.getButtonText() != caption)
        syncButton.setButtonText (caption);
}

void VantrelAudioProcessorEditor::refreshKeyControls()
{
    // The boxes show a key only when BASS, SYNTH and VOCAL share it.
    const int root = processor.getLaneTargetRoot (Category::bass);
    const bool minor = processor.getLaneTargetMinor (Category::bass);
    bool common = true;
    for (const int lane : { Category::synth, Category::vocal })
        common = common && processor.getLaneTargetRoot (lane) == root
                 && (root < 0 || processor.getLaneTargetMinor (lane) == minor);

    keyModeBox.setEnabled (true);
    targetKeyBox.setEnabled (true);
    targetKeyBox.setSelectedId (common ? root + 2 : 0, juce::dontSendNotification);
    if (common && root >= 0)
        keyModeBox.setSelectedId (minor ? 2 : 1, juce::dontSendNotification);
    updateStatusLine();
}

void VantrelAudioProcessorEditor::updateStatusLine()
{
    if (selectedRow < 0 || selectedRow > 8)
        return;
    const int ch = channelForRow (selectedRow);
    juce::String text = ChannelRow::categoryName (juce::jlimit (0, Category::count - 1, processor.getLaneDisplayCategory (ch)))
                        + "  |  " + selectedWaveform.name + "  |  LIVE SAMPLER";
    if (const auto key = processor.getLaneKeyText (ch); key.isNotEmpty())
    {
        text << "  |  KEY " << key;
        if (processor.getLaneTargetRoot (ch) >= 0 && key != "?")
            text << "  >  " << juce::String (processor.getLaneKeyShift (ch), 1) << " st";
    }
    if (statusLabel.getText() != text)
        statusLabel.setText (text, juce::dontSendNotification);
}
