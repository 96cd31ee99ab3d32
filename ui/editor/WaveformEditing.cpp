/*
 * Links the waveform lanes to the mouse, the toolbar buttons and the fade and zoom controls. The
 * setup gives laneEditing callbacks that read the editor's frame, zoom and selected row when
 * needed, so no second copy has to be kept in step. Mouse events are turned into editor
 * coordinates and mostly passed on, after peak readouts, row grouping and the context menu have
 * been dealt with here. Wheel events and the zoom slider both end in applyZoom, which updates the
 * zoom state, slider, label and saved row view together.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

using namespace WaveformGeometry;

namespace
{
constexpr auto noHandle = LaneEditingController::noHandle;
} // namespace

void VantrelAudioProcessorEditor::setUpWaveformEditing()
{
    // The anchor is added hidden and lets clicks through; showWaveformMenu uses it only to give
    // the popup menu a position.
    addChildComponent (waveMenuAnchor);
    waveMenuAnchor.setInterceptsMouseClicks (false, false);

    auto& lane = laneEditing.window;
    lane.frame = [this] { return frame(); };
    lane.view = [this] { return View { waveZoom, zoomCentre }; };
    lane.selectedRow = [this] { return selectedRow; };
    lane.channelOfRow = [this] (int row) { return channelForRow (row); };
    lane.selectRow = [this] (int row) { selectChannel (row); };
    lane.rowsChanged = [this] { refreshSampleLabels(); };
    lane.keysChanged = [this] { refreshKeyControls(); };
    lane.repaint = [this] { repaint(); };
    lane.setCursor = [this] (juce::MouseCursor::StandardCursorType shape) { setMouseCursor (shape); };
    lane.grabFocus = [this] { grabKeyboardFocus(); };
    // triggerClick posts the click, so the button's onClick runs later from the message loop and
    // not inside this call.
    lane.clickToolbar = [this] (LaneEditingController::ToolbarButton button) {
        using B = LaneEditingController::ToolbarButton;
        (button == B::trim ? trimButton : button == B::resetTrim ? resetTrimButton : button == B::undo ? editUndoButton : editRedoButton)
            .triggerClick();
    };

    fadeInDial.onValueChange = [this] { storeFades(); };
    fadeOutDial.onValueChange = [this] { storeFades(); };
    zoomSlider.onValueChange = [this] {
        // The old zoom is read before applyZoom overwrites it. Going from 1x to 2x with the clip
        // playing at 0.75 centres there and shows 0.5 to 1.0; a negative play position gives the
        // middle instead.
        const float before = waveZoom;
        View view { (float) zoomSlider.getValue(), zoomCentre };
        // Zooming in from the whole clip goes to where the clip is playing.
        if (before <= 1.001f && view.zoom > 1.001f)
            view.centre = selectedWaveform.playPosition >= 0.0 ? (float) juce::jmin (1.0, selectedWaveform.playPosition) : 0.5f;
        applyZoom (view);
    };
    repeatButton.onClick = [this] {
        const int c = getChannel();
        processor.setLaneRepeatEnabled (c, ! processor.isLaneRepeatEnabled (c));
        repeatButton.setButtonText (processor.isLaneRepeatEnabled (c) ? "REPEAT ON" : "REPEAT OFF");
        repaint();
    };
    repeatCycleBox.onChange = [this] { processor.setLaneRepeatCycle (getChannel(), repeatCycleBox.getSelectedId()); };
    dragModeButton.onClick = [this] {
        laneEditing.moveMode = ! laneEditing.moveMode;
        dragModeButton.setButtonText (laneEditing.moveMode ? "MOVE" : "SELECT");
        repaint();
    };
    trimButton.onClick = [this] {
        // The ends are sorted because they can be in either order, and a negative end means there
        // is no selection to trim to.
        const float a = laneEditing.selectionStart, b = laneEditing.selectionEnd;
        if (a >= 0.0f && b >= 0.0f)
            laneEditing.setTrim (juce::jmin (a, b), juce::jmax (a, b));
    };
    resetTrimButton.onClick = [this] { laneEditing.setTrim (0.0f, 1.0f); };
    editUndoButton.onClick = [this] { laneEditing.undoRedoEdit (selectedRow, false); };
    editRedoButton.onClick = [this] { laneEditing.undoRedoEdit (selectedRow, true); };
    using L = LaneEditingController;
    const std::pair<juce::Button*, int> commands[] = { { &splitButton, L::editSplit }, { &copyButton, L::editCopy },
                                                       { &cutButton, L::editCut }, { &pasteButton, L::editPaste },
                                                       { &duplicateButton, L::editDuplicate } };
    for (auto [button, op] : commands)
        button->onClick = [this, op = op] { laneEditing.editSelection (op); };
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        rows[(size_t) r].undoButton.onClick = [this, r] { laneEditing.undoRedoEdit (r, false); };
        rows[(size_t) r].redoButton.onClick = [this, r] { laneEditing.undoRedoEdit (r, true); };
        rows[(size_t) r].flipButton.onClick = [this, r] { laneEditing.flipRow (r); };
    }
}

//==============================================================================
void VantrelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const auto f = frame();
    const float s = f.scale;
    const auto pointer = e.position;
    const auto design = f.toDesign (pointer);
    // X and Y are still in pixels, so the readout bounds below are multiplied by s while their 2
    // pixel margin stays the same at any scale.
    const float X = pointer.x - f.offsetX, Y = pointer.y - f.offsetY;

    // Clicking a peak readout resets its hold.
    for (int k = 0; k < EditorLayout::rowCount; ++k)
    {
        const float top = 180.0f + EditorLayout::rowPitch * (float) k;
        if (X >= 294.0f * s - 2.0f && X < 354.0f * s + 2.0f && Y >= top * s - 2.0f && Y < (top + 18.0f) * s + 2.0f)
        {
            const int c = rowChannel[(size_t) k];
            // A row with a negative channel clears all ten holds, any other row only its own.
            for (int i = 0; i <= 9; ++i)
                if (c < 0 || i == c)
                    processor.meters.peakHold[(size_t) i].store (0.0f);
            repaint();
            return;
        }
    }
    if (juce::Rectangle<float> (1704.0f, 463.0f, 40.0f, 27.0f).contains (design))
    {
        master.peakDb = -100.0f;
        processor.meters.peakHold[9].store (0.0f);
        repaint();
        return;
    }

    if (const int k = LaneEditingController::rowAtDesign (design); k >= 0)
    {
        const bool inLane = EditorLayout::laneRect (k).contains (design);
        // Command-click outside the lane groups a row without selecting it, for storeFades to pick
        // up. Inside the lane, or on the selected row, it goes on as a normal press.
        if (e.mods.isCommandDown() && ! inLane && k != selectedRow)
        {
            rowSelected[(size_t) k] = ! rowSelected[(size_t) k];
            repaint();
            return;
        }
        // Selecting comes first so that the controller, which asks for the selected row, works on
        // the one that was clicked.
        if (k != selectedRow)
            selectChannel (k);
        if (! inLane && laneEditing.hitHandle (pointer) == noHandle)
            return;
        if (e.mods.isPopupMenu())
        {
            showWaveformMenu (pointer);
            return;
        }
    }

    laneEditing.press (pointer, e.mods);
}

// Drags and releases are passed on even when mouseDown returned early, as for a peak readout, so
// the controller can't count on a press before them.
void VantrelAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    laneEditing.drag (event.getEventRelativeTo (this).position);
}

void VantrelAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    laneEditing.release (event.getEventRelativeTo (this).position);
}

void VantrelAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    laneEditing.doubleClick (e.position, e.mods);
}

void VantrelAudioProcessorEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    laneEditing.hover (e.position, e.mods);
}

void VantrelAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto e = event.getEventRelativeTo (this);
    const auto design = frame().toDesign (e.position);
    const int h = LaneEditingController::rowAtDesign (design);
    // h is not tested until the next condition, so it is limited here to keep the index valid when
    // the pointer is off the rows.
    const auto& waveform = h == selectedRow ? selectedWaveform : rowWaveforms[(size_t) juce::jlimit (0, 8, h)];
    // Under the mixer page the lanes are hidden: its own wheel events come here from the page.
    if (h < 0 || ! EditorLayout::laneRect (h).contains (design) || waveform.frames <= 0 || mixer.isVisible())
    {
        AudioProcessorEditor::mouseWheelMove (event, wheel);
        return;
    }
    if (h != selectedRow)
        selectChannel (h);
    if (selectedWaveform.frames <= 0)
        return;

    // Read after selectChannel, which may change the zoom state.
    const View view { waveZoom, zoomCentre };
    // A mainly horizontal wheel scrolls, shift makes a vertical wheel scroll, and the rest zooms
    // about the pointer: design.x 774 gives (774 - 362) / 824 = 0.5, the lane's middle.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
        applyZoom (scrolled (view, wheel.deltaX));
    else if (e.mods.isShiftDown())
        applyZoom (scrolled (view, -wheel.deltaY));
    else
        applyZoom (zoomedAbout (view, (design.x - laneX) / laneWidth, wheel.isReversed ? -wheel.deltaY : wheel.deltaY));
}

void VantrelAudioProcessorEditor::applyZoom (View view)
{
    waveZoom = juce::jlimit (minZoom, maxZoom, view.zoom);
    // The centre is only held to 0..1 here; View::start keeps the window inside the clip, so
    // centre 0 at 2x simply starts at 0.
    zoomCentre = juce::jlimit (0.0f, 1.0f, view.centre);
    // With a notification the slider's onValueChange would call applyZoom again.
    zoomSlider.setValue (waveZoom, juce::dontSendNotification);
    zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
    rowZoom[(size_t) selectedRow] = waveZoom;
    rowZoomCentre[(size_t) selectedRow] = zoomCentre;
    // Only the lane's look changes.
    repaint (frame().enclosing (laneX, LaneEditingController::laneTop (selectedRow), laneWidth, laneHeight).expanded (2));
}

//==============================================================================
void VantrelAudioProcessorEditor::storeFades()
{
    const float fadeIn = (float) fadeInDial.getValue(), fadeOut = (float) fadeOutDial.getValue();
    processor.setLaneFades (getChannel(), fadeIn, fadeOut);
    laneEditing.refreshSelectedWaveform();
    // Rows grouped with Ctrl+click take the same fades.
    for (size_t i = 0; i < rowSelected.size(); ++i)
        if ((int) i != selectedRow && rowSelected[i])
        {
            processor.setLaneFades (rowChannel[i], fadeIn, fadeOut);
            // An empty result is dropped, so the row keeps the waveform it had.
            if (const auto w = processor.getLaneWaveform (rowChannel[i]); w.frames > 0)
                rowWaveforms[i] = w;
        }
    repaint();
}


void VantrelAudioProcessorEditor::showWaveformMenu (juce::Point<float> pointer)
{
    if (selectedWaveform.frames < 2)
        return;
    grabKeyboardFocus();
    // p is fixed when the menu opens, so the chosen command gets the position of the click,
    // wherever the pointer has gone since.
    const float p = laneEditing.placeMenuCursor (pointer);
    auto menu = laneEditing.laneMenu();
    menu.setLookAndFeel (&menuLook);
    waveMenuAnchor.setBounds (juce::Rectangle<int> (1, 1).withPosition (pointer.toInt()));
    // The choice can arrive after the editor has closed, so the lambda holds a SafePointer and
    // checks for null. Id 0 means the menu was dismissed without a choice.
    menus.show (std::move (menu), &waveMenuAnchor, [safe = juce::Component::SafePointer<juce::Component> (this), p] (int id) {
        if (auto* editor = editorFromComponent (safe); editor != nullptr && id != 0)
            editor->laneEditing.waveformMenuChosen (id, p);
    });
}
