#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

#include <limits>

using namespace WaveformGeometry;

namespace
{
constexpr int noHandle = 0, fadeInHandle = 1, fadeOutHandle = 2, trimStartHandle = 3, trimEndHandle = 4, regionHandle = 5;

/** Design y of row r's lane top. */
float laneTop (int row) noexcept { return EditorLayout::rowTop (row) + 3.0f; }

/** The row whose band (design y 145 + 56 r to 201 + 56 r, x 12 to 1520) holds a design point, or -1. */
int rowAtDesign (juce::Point<float> d) noexcept
{
    if (d.x < 12.0f || d.x >= 1520.0f)
        return -1;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        if (d.y >= EditorLayout::rowTop (r) - 1.0f && d.y < EditorLayout::rowTop (r) + 55.0f)
            return r;
    return -1;
}

int barsOf (const LaneInfo& info) noexcept
{
    return info.hasSample ? juce::jlimit (1, 4096, (int) info.loopBars) : 1;
}
} // namespace

void VantrelAudioProcessorEditor::setUpWaveformEditing()
{
    addChildComponent (waveMenuAnchor);
    waveMenuAnchor.setInterceptsMouseClicks (false, false);

    fadeInDial.onValueChange = [this] { storeFades(); };
    fadeOutDial.onValueChange = [this] { storeFades(); };
    zoomSlider.onValueChange = [this] {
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
        moveMode = ! moveMode;
        dragModeButton.setButtonText (moveMode ? "MOVE" : "SELECT");
        repaint();
    };
    trimButton.onClick = [this] {
        if (selectionStart >= 0.0f && selectionEnd >= 0.0f)
            setTrim (juce::jmin (selectionStart, selectionEnd), juce::jmax (selectionStart, selectionEnd));
    };
    resetTrimButton.onClick = [this] { setTrim (0.0f, 1.0f); };
    editUndoButton.onClick = [this] { undoRedoEdit (selectedRow, false); };
    editRedoButton.onClick = [this] { undoRedoEdit (selectedRow, true); };
    const std::pair<juce::Button*, int> commands[] = { { &splitButton, editSplit }, { &copyButton, editCopy },
                                                       { &cutButton, editCut }, { &pasteButton, editPaste },
                                                       { &duplicateButton, editDuplicate } };
    for (auto [button, op] : commands)
        button->onClick = [this, op = op] { editSelection (op); };
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        rows[(size_t) r].undoButton.onClick = [this, r] { undoRedoEdit (r, false); };
        rows[(size_t) r].redoButton.onClick = [this, r] { undoRedoEdit (r, true); };
        rows[(size_t) r].flipButton.onClick = [this, r] { flipRow (r); };
    }
}

//==============================================================================
juce::Rectangle<float> VantrelAudioProcessorEditor::waveformLaneBounds() const noexcept
{
    return EditorLayout::laneRect (juce::jlimit (0, 8, selectedRow));
}

double VantrelAudioProcessorEditor::pixelsPerBeat (int row) const
{
    const float visible = row == selectedRow ? View { waveZoom, zoomCentre }.visible() : 1.0f;
    const int bars = barsOf (processor.getLaneInfo (rowChannel[(size_t) juce::jlimit (0, 8, row)]));
    return (double) designScale() * laneWidth / visible / (4.0 * bars);
}

int VantrelAudioProcessorEditor::gridSubdivisions (int row) const
{
    const int id = gridBox.getSelectedId();
    return id == 100 || id <= 0 ? autoGridSubdivisions (pixelsPerBeat (row)) : id;
}

double VantrelAudioProcessorEditor::gridCellsInClip (int row) const
{
    const int bars = barsOf (processor.getLaneInfo (rowChannel[(size_t) juce::jlimit (0, 8, row)]));
    return 4.0 * bars * gridSubdivisions (row);
}

float VantrelAudioProcessorEditor::lanePositionToPixel (float p) const noexcept
{
    const View view { waveZoom, zoomCentre };
    return designScale() * (laneX + (p - view.start()) * laneWidth / view.visible());
}

float VantrelAudioProcessorEditor::pixelToLanePosition (float x) const noexcept
{
    const auto f = frame();
    const View view { waveZoom, zoomCentre };
    return juce::jlimit (0.0f, 1.0f, view.positionAt (((x - f.offsetX) / f.scale - laneX) / laneWidth));
}

Snap VantrelAudioProcessorEditor::snapToGrid (float p) const
{
    const double clipPixels = designScale() * laneWidth / View { waveZoom, zoomCentre }.visible();
    return WaveformGeometry::snapToGrid (p, gridCellsInClip (selectedRow), clipPixels, snapButton.getToggleState());
}

float VantrelAudioProcessorEditor::snapToGridAndMark (float p)
{
    const auto snap = snapToGrid (p);
    pressPosition = snap.line;
    return snap.position;
}

bool VantrelAudioProcessorEditor::inSelectedLane (juce::Point<float> pointer) const noexcept
{
    return waveformLaneBounds().contains (frame().toDesign (pointer));
}

int VantrelAudioProcessorEditor::hitWaveformHandle (juce::Point<float> pointer) const
{
    const auto f = frame();
    const float s = f.scale, X = pointer.x - f.offsetX, Y = pointer.y - f.offsetY;
    const float L = laneTop (juce::jlimit (0, 8, selectedRow));
    if (selectedWaveform.frames <= 0 || Y < (L - 1.0f) * s || Y > (L + laneHeight) * s + 2.0f
        || X < (laneX - 10.0f) * s || X > (laneX + laneWidth + 10.0f) * s)
        return noHandle;

    const bool repeat = processor.isLaneRepeatEnabled (getChannel());
    const float fi = (float) fadeInDial.getValue(), fo = (float) fadeOutDial.getValue();
    const float ts = selectedWaveform.trimStart, te = selectedWaveform.trimEnd;
    const float xs = lanePositionToPixel (ts), xe = lanePositionToPixel (te);

    if (fi > 0.0005f || fo > 0.0005f || repeat)
    {
        const float span = juce::jmax (te - ts, 0.001f), dotY = (L + 6.0f) * s;
        const float dIn = juce::Point<float> (lanePositionToPixel (ts + span * fi), dotY).getDistanceFrom ({ X, Y });
        const float dOut = juce::Point<float> (lanePositionToPixel (te - span * fo), dotY).getDistanceFrom ({ X, Y });
        if (juce::jmin (dIn, dOut) <= 8.0f * s)
            return dIn <= dOut ? fadeInHandle : fadeOutHandle;
    }

    const float reachStart = (ts > 0.0005f || repeat ? 9.0f : 6.0f) * s;
    const float reachEnd = (te < 0.9995f || repeat ? 9.0f : 6.0f) * s;
    const float toStart = std::abs (X - xs), toEnd = std::abs (X - xe);
    if (toStart <= reachStart)
        return toEnd <= reachEnd && toEnd < toStart ? trimEndHandle : trimStartHandle;
    if (toEnd <= reachEnd)
        return trimEndHandle;
    if (repeat && X > xs && X < xe && Y >= (L + 1.0f) * s && Y <= (L + 12.0f) * s)
        return regionHandle;
    return noHandle;
}

//==============================================================================
void VantrelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const auto f = frame();
    const float s = f.scale;
    const auto pointer = e.position;
    const auto design = f.toDesign (pointer);
    const float X = pointer.x - f.offsetX, Y = pointer.y - f.offsetY;

    // Clicking a peak readout resets its hold.
    for (int k = 0; k < EditorLayout::rowCount; ++k)
    {
        const float top = 180.0f + EditorLayout::rowPitch * (float) k;
        if (X >= 294.0f * s - 2.0f && X < 354.0f * s + 2.0f && Y >= top * s - 2.0f && Y < (top + 18.0f) * s + 2.0f)
        {
            const int c = rowChannel[(size_t) k];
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

    if (const int k = rowAtDesign (design); k >= 0)
    {
        const bool inLane = EditorLayout::laneRect (k).contains (design);
        if (e.mods.isCommandDown() && ! inLane && k != selectedRow)
        {
            rowSelected[(size_t) k] = ! rowSelected[(size_t) k];
            repaint();
            return;
        }
        if (k != selectedRow)
            selectChannel (k);
        if (! inLane && hitWaveformHandle (pointer) == noHandle)
            return;
        if (e.mods.isPopupMenu())
        {
            showWaveformMenu (pointer);
            return;
        }
    }

    if (const int h = hitWaveformHandle (pointer); h != noHandle)
    {
        grabKeyboardFocus();
        waveDragMode = h;
        downPosition = pixelToLanePosition (pointer.x);
        downTrimStart = selectedWaveform.trimStart;
        downTrimEnd = selectedWaveform.trimEnd;
        if (h >= trimStartHandle)
        {
            trimHistory[(size_t) selectedRow].push ({ downTrimStart, downTrimEnd, ++processor.editIdCounter });
            processor.clearClipRedo (getChannel());
        }
        repaint();
        return;
    }

    if (selectedWaveform.frames < 1 || ! inSelectedLane (pointer))
        return;
    grabKeyboardFocus();
    const auto& mods = e.mods;
    if (mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown())
    {
        laneDragSource = selectedRow;
        laneDragMix = false;
        laneDragTarget = -1;
        laneDragMouse = pointer;
        selectingDrag = false;
        repaint();
        return;
    }
    if (mods.isAltDown())
    {
        const float p = snapToGridAndMark (pixelToLanePosition (pointer.x));
        editCursor = selectionStart = selectionEnd = p;
        editSelection (editSplit);
        return;
    }

    const bool top = Y < (laneTop (selectedRow) + 0.32f * laneHeight) * s;
    const float u = pixelToLanePosition (pointer.x);
    pressMouse = pointer;
    slideStarted = false;
    if (! top && ! mods.isShiftDown() && selectionExists (selectionStart, selectionEnd)
        && u >= juce::jmin (selectionStart, selectionEnd) && u <= juce::jmax (selectionStart, selectionEnd))
    {
        moveRangeStart = juce::jmin (selectionStart, selectionEnd);
        moveRangeEnd = juce::jmax (selectionStart, selectionEnd);
        selectingDrag = moveArmed = true;
        slideDrag = moveDrag = false;
        downPosition = u;
        return;
    }

    selectingDrag = true;
    const float p = snapToGridAndMark (u);
    selectionStart = selectionEnd = editCursor = p;
    slideDrag = (mods.isShiftDown() != moveMode) || top;
    downPosition = u;
    repaint();
}

void VantrelAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const auto pointer = e.position;
    const auto f = frame();
    const float Y = pointer.y - f.offsetY, rowY = EditorLayout::rowTop (selectedRow);

    // A selection dragged off its row carries the whole lane to another row.
    if (laneDragSource < 0 && selectingDrag && ! slideStarted && ! moveDrag && ! slideDrag && selectedWaveform.frames > 0
        && (Y < (rowY - 12.0f) * f.scale || Y > (rowY + 66.0f) * f.scale))
    {
        selectingDrag = moveArmed = laneDragMix = false;
        laneDragSource = selectedRow;
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    if (laneDragSource >= 0)
    {
        commitWaveformDrag (laneDragSource, pointer, false);
        return;
    }
    if (waveDragMode != noHandle)
    {
        dragHandle (pixelToLanePosition (pointer.x));
        return;
    }
    if (! selectingDrag)
        return;
    if (moveArmed)
        dragMove (pointer);
    else if (slideDrag)
        dragSlide (pointer);
    else
    {
        selectionEnd = snapToGridAndMark (pixelToLanePosition (pointer.x));
        repaint();
    }
}

void VantrelAudioProcessorEditor::dragHandle (float p)
{
    const float ts = selectedWaveform.trimStart, te = selectedWaveform.trimEnd, span = juce::jmax (te - ts, 0.001f);
    float start = ts, end = te;
    switch (waveDragMode)
    {
        case fadeInHandle:
            fadeInDial.setValue (juce::jlimit (0.0, 0.49, (double) (p - ts) / span), juce::sendNotificationSync);
            break;
        case fadeOutHandle:
            fadeOutDial.setValue (juce::jlimit (0.0, 0.49, (double) (te - p) / span), juce::sendNotificationSync);
            break;
        case trimStartHandle:
            start = limitTrimStart (snapToGridAndMark (p), te);
            break;
        case trimEndHandle:
            end = limitTrimEnd (snapToGridAndMark (p), ts);
            break;
        default:
        {
            const float length = downTrimEnd - downTrimStart;
            start = limitRegionStart (snapToGridAndMark (p - downPosition + downTrimStart), length);
            end = start + length;
            break;
        }
    }
    if (waveDragMode >= trimStartHandle)
    {
        processor.setLaneTrim (getChannel(), start, end);
        refreshSelectedWaveform();
    }
    repaint();
}

void VantrelAudioProcessorEditor::dragMove (juce::Point<float> pointer)
{
    const int c = getChannel();
    if (! moveDrag)
    {
        const auto d = pointer - pressMouse;
        if (d.getDistanceFromOrigin() <= dragThresholdPixels)
            return;
        if (std::abs (d.y) > std::abs (d.x))
        {
            // Mostly vertical: the selected piece is carried onto another row and mixed there.
            moveArmed = selectingDrag = false;
            laneDragMix = true;
            laneDragRangeStart = moveRangeStart;
            laneDragRangeEnd = moveRangeEnd;
            laneDragSource = selectedRow;
            laneDragMouse = pointer;
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            commitWaveformDrag (selectedRow, pointer, false);
            return;
        }
        moveDrag = true;
        sentGestureOffset = std::numeric_limits<float>::quiet_NaN();
        processor.beginMoveSelection (c);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    float delta = pixelToLanePosition (pointer.x) - downPosition;
    pressPosition = -1.0f;
    const auto startSnap = snapToGrid (moveRangeStart + delta), endSnap = snapToGrid (moveRangeEnd + delta);
    const float startFix = startSnap.position - (moveRangeStart + delta), endFix = endSnap.position - (moveRangeEnd + delta);
    const bool useStart = startSnap.line >= 0.0f && (endSnap.line < 0.0f || std::abs (startFix) <= std::abs (endFix));
    if (useStart || endSnap.line >= 0.0f)
    {
        delta = useStart ? startSnap.position - moveRangeStart : endSnap.position - moveRangeEnd;
        pressPosition = useStart ? startSnap.line : endSnap.line;
    }
    delta = juce::jlimit (-moveRangeStart, 1.0f - moveRangeEnd, delta);
    selectionStart = moveRangeStart + delta;
    selectionEnd = moveRangeEnd + delta;
    if (delta != sentGestureOffset)
    {
        sentGestureOffset = delta;
        processor.moveSelectionTo (c, moveRangeStart, moveRangeEnd, delta);
        refreshSelectedWaveform();
    }
    repaint();
}

void VantrelAudioProcessorEditor::dragSlide (juce::Point<float> pointer)
{
    const int c = getChannel();
    if (! slideStarted)
    {
        if (pointer.getDistanceFrom (pressMouse) <= dragThresholdPixels)
            return;
        slideStarted = true;
        selectionStart = selectionEnd = -1.0f;
        slipAtPress = processor.getSlip (c);
        sentGestureOffset = std::numeric_limits<float>::quiet_NaN();
        processor.beginSlip (c);
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }

    const float delta = pixelToLanePosition (pointer.x) - downPosition;
    const float total = slipAtPress + delta;
    pressPosition = -1.0f;
    // The slip amount snaps, so the clip moves by whole grid cells.
    const auto snap = snapToGrid (std::abs (total));
    const float offset = snap.line >= 0.0f ? (total < 0.0f ? -snap.position : snap.position) - slipAtPress : delta;
    if (snap.line >= 0.0f)
        pressPosition = snap.line;
    if (offset != sentGestureOffset)
    {
        sentGestureOffset = offset;
        processor.slipTo (c, offset);
        refreshSelectedWaveform();
    }
    repaint();
}

void VantrelAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (pressPosition >= 0.0f)
        pressPosition = -1.0f;

    if (laneDragSource >= 0)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        commitWaveformDrag (laneDragSource, e.position, true);
        selectingDrag = moveArmed = moveDrag = slideDrag = slideStarted = false;
        repaint();
        return;
    }
    if (waveDragMode != noHandle)
    {
        waveDragMode = noHandle;
    }
    else if (selectingDrag)
    {
        if (moveArmed || slideStarted)
        {
            moveArmed = moveDrag = slideDrag = slideStarted = false;
            setMouseCursor (juce::MouseCursor::NormalCursor);
        }
        else
        {
            slideDrag = false;
            selectionEnd = snapToGridAndMark (pixelToLanePosition (e.position.x));
            pressPosition = -1.0f;
        }
        selectingDrag = false;
    }
    repaint();
}

void VantrelAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    if (selectedWaveform.frames < 2 || ! inSelectedLane (e.position) || hitWaveformHandle (e.position) != noHandle
        || e.mods.isRightButtonDown())
        return;
    // Window managers often take Alt+click for themselves: a double-click splits as well.
    slideDrag = slideStarted = selectingDrag = false;
    const float p = snapToGridAndMark (pixelToLanePosition (e.position.x));
    editCursor = selectionStart = selectionEnd = p;
    editSelection (editSplit);
}

void VantrelAudioProcessorEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const auto pointer = e.position;
    const float s = designScale(), Y = pointer.y - frame().offsetY, L = laneTop (selectedRow);
    const int h = hitWaveformHandle (pointer);
    const float u = pixelToLanePosition (pointer.x);
    auto shape = juce::MouseCursor::NormalCursor;
    if (h != noHandle)
        shape = h == regionHandle ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::LeftRightResizeCursor;
    else if (selectedWaveform.frames > 0 && ! e.mods.isShiftDown() && selectionExists (selectionStart, selectionEnd)
             && u >= juce::jmin (selectionStart, selectionEnd) && u <= juce::jmax (selectionStart, selectionEnd)
             && Y > L * s && Y < (L + laneHeight) * s && inSelectedLane (pointer))
        shape = juce::MouseCursor::DraggingHandCursor;
    else if (selectedWaveform.frames > 0 && e.mods.isShiftDown() != moveMode && inSelectedLane (pointer))
        shape = juce::MouseCursor::DraggingHandCursor;
    setMouseCursor (shape);
}

void VantrelAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto e = event.getEventRelativeTo (this);
    const auto design = frame().toDesign (e.position);
    const int h = rowAtDesign (design);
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

    const View view { waveZoom, zoomCentre };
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
    zoomCentre = juce::jlimit (0.0f, 1.0f, view.centre);
    zoomSlider.setValue (waveZoom, juce::dontSendNotification);
    zoomLabel.setText ("ZOOM " + juce::String (waveZoom, 2) + "x", juce::dontSendNotification);
    rowZoom[(size_t) selectedRow] = waveZoom;
    rowZoomCentre[(size_t) selectedRow] = zoomCentre;
    // Only the lane's look changes.
    repaint (frame().enclosing (laneX, laneTop (selectedRow), laneWidth, laneHeight).expanded (2));
}

//==============================================================================
void VantrelAudioProcessorEditor::commitWaveformDrag (int row, juce::Point<float> pointer, bool commit)
{
    const int g = rowAtDesign (frame().toDesign (pointer));
    laneDragMouse = pointer;
    laneDragSource = commit ? -1 : row;
    if (! commit)
    {
        laneDragTarget = g == row ? -1 : g;
        repaint();
        return;
    }

    laneDragTarget = -1;
    if (g >= 0 && g != row && row >= 0 && row < EditorLayout::rowCount)
    {
        const int from = rowChannel[(size_t) row], to = rowChannel[(size_t) g];
        const bool ok = laneDragMix ? processor.mixRangeIntoLane (from, to, laneDragRangeStart, laneDragRangeEnd)
                                    : processor.copyLaneContent (from, to);
        if (ok)
        {
            trimHistory[(size_t) g].clear();
            refreshSampleLabels();
            selectChannel (g);
            refreshKeyControls();   // the target row's detected key came with its new content
        }
    }
    laneDragMix = false;
    repaint();
}

void VantrelAudioProcessorEditor::setTrim (float start, float end)
{
    if (selectedWaveform.frames <= 0 || ! (end - start >= minimumSelection))
        return;
    const int c = getChannel();
    trimHistory[(size_t) selectedRow].push ({ selectedWaveform.trimStart, selectedWaveform.trimEnd, ++processor.editIdCounter });
    processor.clearClipRedo (c);
    processor.setLaneTrim (c, start, end);
    refreshSelectedWaveform();
    selectionStart = selectionEnd = -1.0f;
    repaint();
}

void VantrelAudioProcessorEditor::storeFades()
{
    const float fadeIn = (float) fadeInDial.getValue(), fadeOut = (float) fadeOutDial.getValue();
    processor.setLaneFades (getChannel(), fadeIn, fadeOut);
    refreshSelectedWaveform();
    // Rows grouped with Ctrl+click take the same fades.
    for (size_t i = 0; i < rowSelected.size(); ++i)
        if ((int) i != selectedRow && rowSelected[i])
        {
            processor.setLaneFades (rowChannel[i], fadeIn, fadeOut);
            if (const auto w = processor.getLaneWaveform (rowChannel[i]); w.frames > 0)
                rowWaveforms[i] = w;
        }
    repaint();
}

void VantrelAudioProcessorEditor::refreshSelectedWaveform()
{
    selectedWaveform = processor.getLaneWaveform (getChannel());
}
