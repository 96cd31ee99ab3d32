/*
 * Connects the window's export pills, mixer strips and row buttons to the export controller.
 * Controls know row positions while the controller works on channels, so handlers translate
 * through channelForRow when the gesture happens, and -1 asks for all channels. The controller's
 * window callbacks are filled in here as well, and its exports and notices call them without a
 * check, so this has to run before any export starts.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

namespace
{
constexpr int copiedFlashMs = 1400;
} // namespace

void VantrelAudioProcessorEditor::setUpExportAndDrag()
{
    // The controller reaches the row order and labels through these calls, so it sees them as they
    // are at export time.
    exporter.window.channelOfRow = [this] (int row) { return channelForRow (row); };
    exporter.window.rowFileName = [this] (int row) { return fileNamePart (row); };
    exporter.window.showNotice = [this] (int kind, const juce::String& title, const juce::String& message, const juce::String& detail) {
        showNotice (kind, title, message, detail, false);
    };

    addAndMakeVisible (exportAudioPill);
    exportAudioPill.onClick = [this] { exporter.showExportMenu(); };
    addAndMakeVisible (dragToExportPill);
    dragToExportPill.onDrag = [this] { exporter.dragAudioOut (-1); };
    dragToExportPill.onClick = [this] {
        exporter.copyAudioToClipboard (-1);
        dragToExportPill.flashCopied ("COPIED!", copiedFlashMs);
    };
    dragToExportPill.setTooltip ("Drag to export all nine loops onto the DAW. Click to copy to clipboard");
    addAndMakeVisible (exportMidiPill);
    exportMidiPill.onClick = [this] { exporter.exportWithChooser (-1, false); };
    exportMidiPill.setButtonText ({});
    exportMidiPill.setTooltip ("Save nine separate MIDI files in a selected folder");
    exportAudioPill.setTooltip ("Export full mix WAV or nine separate WAV stems");
    exportAudioPill.setButtonText ({});
    exportAudioPill.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffec328f));
    exportAudioPill.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    exportAudioPill.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffff00));
    exportAudioPill.setConnectedEdges (0);

    // The mixer's strips stand for row positions, like the rows themselves.
    const auto stripChannel = [this] (int strip) { return strip >= 0 && strip < 9 ? channelForRow (strip) : -2; };
    mixer.dragOut = [this, stripChannel] (int strip) {
        if (const int c = stripChannel (strip); c >= 0)
            exporter.dragAudioOut (c);
    };
    mixer.copyToClipboard = [this, stripChannel] (int strip) {
        if (const int c = stripChannel (strip); c >= 0)
            exporter.copyAudioToClipboard (c);
    };
}

// Expects a row from 0 to 8. The clamp applies to finding the buttons; the handlers keep the
// number as it was passed.
void VantrelAudioProcessorEditor::wireRowDragButtons (int row)
{
    // The channel is looked up at each gesture: the row order can change under the buttons.
    auto& r = rows[(size_t) juce::jlimit (0, 8, row)];
    r.audioButton.onClick = [this, row] { exporter.exportWithChooser (channelForRow (row), true); };
    r.audioButton.onDrag = [this, row] { exporter.dragAudioOut (channelForRow (row)); };
    r.midiButton.onClick = [this, row] { exporter.exportWithChooser (channelForRow (row), false); };
    r.midiButton.onDrag = [this, row] { exporter.dragMidiOut (channelForRow (row)); };
    r.dragButton.onCopy = [this, row] { exporter.copyAudioToClipboard (channelForRow (row)); };
    r.dragButton.onDrag = [this, row] { exporter.dragAudioOut (channelForRow (row)); };
}
