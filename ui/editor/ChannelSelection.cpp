#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

void VantrelAudioProcessorEditor::selectChannel (int row)
{
    if (row < 0 || row >= EditorLayout::rowCount)
        return;

    const bool changed = row != selectedRow;
    const auto old = (size_t) juce::jlimit (0, 8, selectedRow);
    if (changed)
    {
        // Each row keeps its own zoom, so going back to a row finds it as it was left.
        rowZoom[old] = waveZoom;
        rowZoomCentre[old] = zoomCentre;
        waveZoom = rowZoom[(size_t) row];
        zoomCentre = rowZoomCentre[(size_t) row];
        zoomSlider.setValue (waveZoom, juce::dontSendNotification);
        zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
    }

    if (const auto w = processor.getLaneWaveform (rowChannel[old]); w.frames > 0)
        rowWaveforms[old] = w;
    if (changed)
        rowSelected.fill (false);

    selectedRow = row;
    const int channel = rowChannel[(size_t) row];
    selectedWaveform = processor.getLaneWaveform (channel);
    laneEditing.selectionStart = laneEditing.selectionEnd = -1.0f;
    if (selectedWaveform.frames > 0)
        rowWaveforms[(size_t) row] = selectedWaveform;

    refreshPanels();

    repeatButton.setButtonText (processor.isLaneRepeatEnabled (channel) ? "REPEAT ON" : "REPEAT OFF");
    repeatCycleBox.setSelectedId (processor.getLaneRepeatCycle (channel), juce::dontSendNotification);
    fadeInDial.setValue (selectedWaveform.fadeIn, juce::dontSendNotification);
    fadeOutDial.setValue (selectedWaveform.fadeOut, juce::dontSendNotification);
    repaint();
}

void VantrelAudioProcessorEditor::refreshPanels()
{
    // Each panel reloads the selected channel here, in the order EQ, transient, pump, FX panel, FX strip.
    eqPanel.refresh();
    transientPanel.refresh();
    pumpPanel.refresh();
    fxPanel.refresh();
    fxStrip.refresh();
}
