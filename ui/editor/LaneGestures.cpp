/*
 * Turns mouse gestures on the selected row's lane into trims, fades, selections, moves, slips,
 * splits and drops onto other rows. press picks one gesture and records its starting values, drag
 * applies it as the pointer moves, and release ends it. They share the gesture flags: waveDragMode
 * for handles, selectingDrag with moveArmed or slideDrag for work inside the lane, and
 * laneDragSource for a lane carried to another row. Clip positions run from 0 to 1, and the
 * helpers convert them to and from pixels. After a change to the clip, selectedWaveform is read
 * again because later steps take the trim from it.
 */
#include "ui/editor/LaneEditingController.h"

#include "engine/VantrelAudioProcessor.h"

#include <limits>

using namespace WaveformGeometry;

namespace
{
// Gives at least 1, so the divisions by the bar count stay defined for an empty row too.
int barsOf (const LaneInfo& info) noexcept
{
    return info.hasSample ? juce::jlimit (1, 4096, (int) info.loopBars) : 1;
}
} // namespace

LaneEditingController::LaneEditingController (VantrelAudioProcessor& p, LaneWaveform& selected, Controls c)
    : processor (p), selectedWaveform (selected), controls (c)
{
}

// Bands include their top edge and exclude their bottom one, so a point on a border belongs to one
// row: y 201 ends row 0 and gives row 1.
int LaneEditingController::rowAtDesign (juce::Point<float> d) noexcept
{
    if (d.x < 12.0f || d.x >= 1520.0f)
        return -1;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        if (d.y >= EditorLayout::rowTop (r) - 1.0f && d.y < EditorLayout::rowTop (r) + 55.0f)
            return r;
    return -1;
}

//==============================================================================
juce::Rectangle<float> LaneEditingController::laneBounds() const noexcept
{
    return EditorLayout::laneRect (juce::jlimit (0, 8, selectedRow()));
}

double LaneEditingController::pixelsPerBeat (int row) const
{
    // Only the selected row follows the zoomed view; other rows count as fully visible. With half
    // the clip visible, a beat on the selected row is twice as wide.
    const float visible = row == selectedRow() ? window.view().visible() : 1.0f;
    const int bars = barsOf (processor.getLaneInfo (window.channelOfRow (row)));
    return (double) window.frame().scale * laneWidth / visible / (4.0 * bars);
}

int LaneEditingController::gridSubdivisions (int row) const
{
    const int id = controls.grid.getSelectedId();
    // Id 100 and an empty choice pick the subdivision from the current beat width, so it can
    // change with zoom. Other ids are themselves the number of cells per beat: id 4 on a 2-bar
    // clip makes 4 * 2 * 4 = 32 cells.
    return id == 100 || id <= 0 ? autoGridSubdivisions (pixelsPerBeat (row)) : id;
}

double LaneEditingController::gridCellsInClip (int row) const
{
    const int bars = barsOf (processor.getLaneInfo (window.channelOfRow (row)));
    return 4.0 * bars * gridSubdivisions (row);
}

float LaneEditingController::lanePositionToPixel (float p) const noexcept
{
    const View view = window.view();
    return window.frame().scale * (laneX + (p - view.start()) * laneWidth / view.visible());
}

float LaneEditingController::pixelToLanePosition (float x) const noexcept
{
    const auto f = window.frame();
    const View view = window.view();
    // The limit is the whole clip, not the visible part, so a drag that leaves the lane stops at
    // the clip's ends.
    return juce::jlimit (0.0f, 1.0f, view.positionAt (((x - f.offsetX) / f.scale - laneX) / laneWidth));
}

Snap LaneEditingController::snapToGrid (float p) const
{
    const double clipPixels = window.frame().scale * laneWidth / window.view().visible();
    return WaveformGeometry::snapToGrid (p, gridCellsInClip (selectedRow()), clipPixels, controls.snap.getToggleState());
}

float LaneEditingController::snapToGridAndMark (float p)
{
    // pressPosition holds the grid line that was caught, not the pointer. It is negative when
    // nothing snapped, which hides the marker.
    const auto snap = snapToGrid (p);
    pressPosition = snap.line;
    return snap.position;
}

bool LaneEditingController::inSelectedLane (juce::Point<float> pointer) const noexcept
{
    return laneBounds().contains (window.frame().toDesign (pointer));
}

LaneEditingController::Handle LaneEditingController::hitHandle (juce::Point<float> pointer) const
{
    const auto f = window.frame();
    // lanePositionToPixel leaves the window offset out, so it is taken off the pointer as well
    // before the two are compared.
    const float s = f.scale, X = pointer.x - f.offsetX, Y = pointer.y - f.offsetY;
    const float L = laneTop (juce::jlimit (0, 8, selectedRow()));
    if (selectedWaveform.frames <= 0 || Y < (L - 1.0f) * s || Y > (L + laneHeight) * s + 2.0f
        || X < (laneX - 10.0f) * s || X > (laneX + laneWidth + 10.0f) * s)
        return noHandle;

    const bool repeat = processor.isLaneRepeatEnabled (channel());
    const float fi = (float) controls.fadeIn.getValue(), fo = (float) controls.fadeOut.getValue();
    const float ts = selectedWaveform.trimStart, te = selectedWaveform.trimEnd;
    const float xs = lanePositionToPixel (ts), xe = lanePositionToPixel (te);

    // Fade dots are tested before the trim edges because a fade of 0 in repeat mode puts its dot
    // right on the edge. The fade is a share of the trimmed span: trim 0.2 to 0.8 with a fade-in
    // of 0.25 puts the dot at 0.2 + 0.6 * 0.25 = 0.35.
    if (fi > 0.0005f || fo > 0.0005f || repeat)
    {
        const float span = juce::jmax (te - ts, 0.001f), dotY = (L + 6.0f) * s;
        const float dIn = juce::Point<float> (lanePositionToPixel (ts + span * fi), dotY).getDistanceFrom ({ X, Y });
        const float dOut = juce::Point<float> (lanePositionToPixel (te - span * fo), dotY).getDistanceFrom ({ X, Y });
        if (juce::jmin (dIn, dOut) <= 8.0f * s)
            return dIn <= dOut ? fadeInHandle : fadeOutHandle;
    }

    // An edge is easier to grab once it has been trimmed or while repeat is on: 9 design units to
    // either side instead of 6.
    const float reachStart = (ts > 0.0005f || repeat ? 9.0f : 6.0f) * s;
    const float reachEnd = (te < 0.9995f || repeat ? 9.0f : 6.0f) * s;
    const float toStart = std::abs (X - xs), toEnd = std::abs (X - xe);
    // On a very short region both edges can be in reach. The nearer one wins, and a tie goes to
    // the start.
    if (toStart <= reachStart)
        return toEnd <= reachEnd && toEnd < toStart ? trimEndHandle : trimStartHandle;
    if (toEnd <= reachEnd)
        return trimEndHandle;
    // Only a thin strip at the top of the region moves it, which leaves the rest of the lane for
    // selecting and sliding.
    if (repeat && X > xs && X < xe && Y >= (L + 1.0f) * s && Y <= (L + 12.0f) * s)
        return regionHandle;
    return noHandle;
}

float LaneEditingController::snapMarker() const noexcept
{
    return pressPosition >= 0.0f && (moveDrag || waveDragMode != noHandle || selectingDrag) ? pressPosition : -1.0f;
}

//==============================================================================
void LaneEditingController::press (juce::Point<float> pointer, juce::ModifierKeys mods)
{
    if (const int h = hitHandle (pointer); h != noHandle)
    {
        window.grabFocus();
        waveDragMode = h;
        downPosition = pixelToLanePosition (pointer.x);
        downTrimStart = selectedWaveform.trimStart;
        downTrimEnd = selectedWaveform.trimEnd;
        // Relies on the order of the Handle values: those from trimStartHandle up change the trim,
        // the fades below do not. The old trim is stored once at the press, so the whole drag
        // becomes one undo step.
        if (h >= trimStartHandle)
        {
            trimHistory[(size_t) selectedRow()].push ({ downTrimStart, downTrimEnd, processor.nextEditId() });
            processor.clearClipRedo (channel());
        }
        window.repaint();
        return;
    }

    if (selectedWaveform.frames < 1 || ! inSelectedLane (pointer))
        return;
    window.grabFocus();
    // A Command or Ctrl press carries the whole lane. Nothing is copied until release finds
    // another row under the pointer.
    if (mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown())
    {
        laneDragSource = selectedRow();
        laneDragMix = false;
        laneDragTarget = -1;
        laneDragMouse = pointer;
        selectingDrag = false;
        window.repaint();
        return;
    }
    if (mods.isAltDown())
    {
        const float p = snapToGridAndMark (pixelToLanePosition (pointer.x));
        editCursor = selectionStart = selectionEnd = p;
        editSelection (editSplit);
        return;
    }

    const auto f = window.frame();
    const float Y = pointer.y - f.offsetY;
    // The upper 32 percent of the lane is the slide zone, whatever the mode or Shift says.
    const bool top = Y < (laneTop (selectedRow()) + 0.32f * laneHeight) * f.scale;
    const float u = pixelToLanePosition (pointer.x);
    pressMouse = pointer;
    slideStarted = false;
    if (! top && ! mods.isShiftDown() && selectionExists (selectionStart, selectionEnd)
        && u >= juce::jmin (selectionStart, selectionEnd) && u <= juce::jmax (selectionStart, selectionEnd))
    {
        // A press inside the selection only arms a move. The range is stored in rising order,
        // since a selection dragged leftwards has its end before its start, and dragMove measures
        // each offset from this range.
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
    // Shift swaps the two modes: in SELECT a plain drag selects and a Shift drag slides, in MOVE
    // it is the other way round.
    slideDrag = (mods.isShiftDown() != moveMode) || top;
    downPosition = u;
    window.repaint();
}

void LaneEditingController::drag (juce::Point<float> pointer)
{
    const auto f = window.frame();
    const float Y = pointer.y - f.offsetY, rowY = EditorLayout::rowTop (selectedRow());

    // A selection dragged off its row carries the whole lane to another row.
    if (laneDragSource < 0 && selectingDrag && ! slideStarted && ! moveDrag && ! slideDrag && selectedWaveform.frames > 0
        && (Y < (rowY - 12.0f) * f.scale || Y > (rowY + 66.0f) * f.scale))
    {
        // The limits lie 11 design units outside the row's own band, so a slightly uneven
        // selection drag does not turn into a lane drag. Clearing selectingDrag hands the gesture
        // to the branch below.
        selectingDrag = moveArmed = laneDragMix = false;
        laneDragSource = selectedRow();
        window.setCursor (juce::MouseCursor::DraggingHandCursor);
    }

    if (laneDragSource >= 0)
    {
        commitLaneDrag (laneDragSource, pointer, false);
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
        window.repaint();
    }
}

void LaneEditingController::dragHandle (float p)
{
    const float ts = selectedWaveform.trimStart, te = selectedWaveform.trimEnd, span = juce::jmax (te - ts, 0.001f);
    float start = ts, end = te;
    switch (waveDragMode)
    {
        case fadeInHandle:
            // Fades are stored relative to the trimmed span and do not snap. With trim 0.2 to 0.8,
            // a pointer at 0.35 gives 0.15 / 0.6 = 0.25. The cap of 0.49 keeps the two fades from
            // meeting.
            controls.fadeIn.setValue (juce::jlimit (0.0, 0.49, (double) (p - ts) / span), juce::sendNotificationSync);
            break;
        case fadeOutHandle:
            controls.fadeOut.setValue (juce::jlimit (0.0, 0.49, (double) (te - p) / span), juce::sendNotificationSync);
            break;
        case trimStartHandle:
            start = limitTrimStart (snapToGridAndMark (p), te);
            break;
        case trimEndHandle:
            end = limitTrimEnd (snapToGridAndMark (p), ts);
            break;
        default:
        {
            // Works from the trim at the press, so the length stays constant and rounding does not
            // add up. It is the region's start that snaps, not the pointer: a region 0.25 to 0.5
            // gripped at 0.3 and dragged to 0.55 becomes 0.5 to 0.75.
            const float length = downTrimEnd - downTrimStart;
            start = limitRegionStart (snapToGridAndMark (p - downPosition + downTrimStart), length);
            end = start + length;
            break;
        }
    }
    if (waveDragMode >= trimStartHandle)
    {
        processor.setLaneTrim (channel(), start, end);
        refreshSelectedWaveform();
    }
    window.repaint();
}

void LaneEditingController::dragMove (juce::Point<float> pointer)
{
    const int c = channel();
    if (! moveDrag)
    {
        // The direction is decided once, when the pointer passes the threshold; until then a press
        // with a slight tremor changes nothing.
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
            laneDragSource = selectedRow();
            laneDragMouse = pointer;
            window.setCursor (juce::MouseCursor::DraggingHandCursor);
            commitLaneDrag (selectedRow(), pointer, false);
            return;
        }
        moveDrag = true;
        // NaN differs from every number, so the first offset is handed over even when it is 0.
        sentGestureOffset = std::numeric_limits<float>::quiet_NaN();
        processor.beginMoveSelection (c);
        window.setCursor (juce::MouseCursor::DraggingHandCursor);
    }

    float delta = pixelToLanePosition (pointer.x) - downPosition;
    pressPosition = -1.0f;
    // Either edge may catch a grid line, and the smaller correction wins. Range 0.20 to 0.40 moved
    // by 0.04 on cells of 0.125: the start needs 0.01 to reach 0.25, the end 0.06 to reach 0.5. If
    // both catch, the start decides and the offset becomes 0.05.
    const auto startSnap = snapToGrid (moveRangeStart + delta), endSnap = snapToGrid (moveRangeEnd + delta);
    const float startFix = startSnap.position - (moveRangeStart + delta), endFix = endSnap.position - (moveRangeEnd + delta);
    const bool useStart = startSnap.line >= 0.0f && (endSnap.line < 0.0f || std::abs (startFix) <= std::abs (endFix));
    if (useStart || endSnap.line >= 0.0f)
    {
        delta = useStart ? startSnap.position - moveRangeStart : endSnap.position - moveRangeEnd;
        pressPosition = useStart ? startSnap.line : endSnap.line;
    }
    // Keeps the moved range within the clip, after snapping: 0.2 to 0.4 can travel from -0.2 to
    // 0.6.
    delta = juce::jlimit (-moveRangeStart, 1.0f - moveRangeEnd, delta);
    selectionStart = moveRangeStart + delta;
    selectionEnd = moveRangeEnd + delta;
    if (delta != sentGestureOffset)
    {
        sentGestureOffset = delta;
        processor.moveSelectionTo (c, moveRangeStart, moveRangeEnd, delta);
        refreshSelectedWaveform();
    }
    window.repaint();
}

void LaneEditingController::dragSlide (juce::Point<float> pointer)
{
    const int c = channel();
    if (! slideStarted)
    {
        if (pointer.getDistanceFrom (pressMouse) <= dragThresholdPixels)
            return;
        slideStarted = true;
        // The sound moves away beneath the selection, so the old range is dropped.
        selectionStart = selectionEnd = -1.0f;
        slipAtPress = processor.getSlip (c);
        sentGestureOffset = std::numeric_limits<float>::quiet_NaN();
        processor.beginSlip (c);
        window.setCursor (juce::MouseCursor::DraggingHandCursor);
    }

    const float delta = pixelToLanePosition (pointer.x) - downPosition;
    const float total = slipAtPress + delta;
    pressPosition = -1.0f;
    // The slip amount snaps, so the clip moves by whole grid cells.
    const auto snap = snapToGrid (std::abs (total));
    // The size is snapped without its sign, which is put back here, so both directions use the
    // same grid. The result is relative to the slip at the press: slip 0.1 plus a drag of 0.16 is
    // 0.26, snaps to 0.25 on cells of 0.125, and gives the offset 0.15.
    const float offset = snap.line >= 0.0f ? (total < 0.0f ? -snap.position : snap.position) - slipAtPress : delta;
    if (snap.line >= 0.0f)
        pressPosition = snap.line;
    if (offset != sentGestureOffset)
    {
        sentGestureOffset = offset;
        processor.slipTo (c, offset);
        refreshSelectedWaveform();
    }
    window.repaint();
}

void LaneEditingController::release (juce::Point<float> pointer)
{
    if (pressPosition >= 0.0f)
        pressPosition = -1.0f;

    if (laneDragSource >= 0)
    {
        window.setCursor (juce::MouseCursor::NormalCursor);
        commitLaneDrag (laneDragSource, pointer, true);
        selectingDrag = moveArmed = moveDrag = slideDrag = slideStarted = false;
        window.repaint();
        return;
    }
    if (waveDragMode != noHandle)
    {
        // The drag has already written the trim or fade, so only the mode needs clearing.
        waveDragMode = noHandle;
    }
    else if (selectingDrag)
    {
        if (moveArmed || slideStarted)
        {
            moveArmed = moveDrag = slideDrag = slideStarted = false;
            window.setCursor (juce::MouseCursor::NormalCursor);
        }
        else
        {
            // A slide that never passed the threshold ends here too and acts as a plain click that
            // sets the selection.
            slideDrag = false;
            selectionEnd = snapToGridAndMark (pixelToLanePosition (pointer.x));
            // snapToGridAndMark has just set the marker again, so it must be cleared a second
            // time.
            pressPosition = -1.0f;
        }
        selectingDrag = false;
    }
    window.repaint();
}

void LaneEditingController::doubleClick (juce::Point<float> pointer, juce::ModifierKeys mods)
{
    // Handles are left out so that a double-click on a trim edge or fade dot does not split the
    // clip.
    if (selectedWaveform.frames < 2 || ! inSelectedLane (pointer) || hitHandle (pointer) != noHandle
        || mods.isRightButtonDown())
        return;
    // Window managers often take Alt+click for themselves: a double-click splits as well.
    slideDrag = slideStarted = selectingDrag = false;
    const float p = snapToGridAndMark (pixelToLanePosition (pointer.x));
    editCursor = selectionStart = selectionEnd = p;
    editSelection (editSplit);
}

void LaneEditingController::hover (juce::Point<float> pointer, juce::ModifierKeys mods)
{
    const auto f = window.frame();
    const float s = f.scale, Y = pointer.y - f.offsetY, L = laneTop (selectedRow());
    const int h = hitHandle (pointer);
    const float u = pixelToLanePosition (pointer.x);
    auto shape = juce::MouseCursor::NormalCursor;
    // Tests handles first and the selection next, in the order press uses, so the cursor announces
    // what a press would grab.
    if (h != noHandle)
        shape = h == regionHandle ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::LeftRightResizeCursor;
    else if (selectedWaveform.frames > 0 && ! mods.isShiftDown() && selectionExists (selectionStart, selectionEnd)
             && u >= juce::jmin (selectionStart, selectionEnd) && u <= juce::jmax (selectionStart, selectionEnd)
             && Y > L * s && Y < (L + laneHeight) * s && inSelectedLane (pointer))
        shape = juce::MouseCursor::DraggingHandCursor;
    else if (selectedWaveform.frames > 0 && mods.isShiftDown() != moveMode && inSelectedLane (pointer))
        shape = juce::MouseCursor::DraggingHandCursor;
    window.setCursor (shape);
}

//==============================================================================
void LaneEditingController::commitLaneDrag (int row, juce::Point<float> pointer, bool commit)
{
    const int g = rowAtDesign (window.frame().toDesign (pointer));
    laneDragMouse = pointer;
    // The source is cleared before the drop is tried, so the drag ends even if the pointer is over
    // no row or the processor refuses.
    laneDragSource = commit ? -1 : row;
    if (! commit)
    {
        laneDragTarget = g == row ? -1 : g;
        window.repaint();
        return;
    }

    laneDragTarget = -1;
    if (g >= 0 && g != row && row >= 0 && row < EditorLayout::rowCount)
    {
        const int from = window.channelOfRow (row), to = window.channelOfRow (g);
        const bool ok = laneDragMix ? processor.mixRangeIntoLane (from, to, laneDragRangeStart, laneDragRangeEnd)
                                    : processor.copyLaneContent (from, to);
        if (ok)
        {
            // The target's stored trims describe the lane as it was before the drop, so undoing to
            // them would no longer fit. A refused drop leaves them alone.
            trimHistory[(size_t) g].clear();
            window.rowsChanged();
            window.selectRow (g);
            window.keysChanged();   // the target row's detected key came with its new content
        }
    }
    laneDragMix = false;
    window.repaint();
}

void LaneEditingController::setTrim (float start, float end)
{
    // Written as a negated comparison so that NaN is refused too; a plain less-than test would let
    // it through.
    if (selectedWaveform.frames <= 0 || ! (end - start >= minimumSelection))
        return;
    const int c = channel();
    // The old trim must be stored before the refresh below overwrites selectedWaveform with the
    // new one.
    trimHistory[(size_t) selectedRow()].push ({ selectedWaveform.trimStart, selectedWaveform.trimEnd, processor.nextEditId() });
    processor.clearClipRedo (c);
    processor.setLaneTrim (c, start, end);
    refreshSelectedWaveform();
    selectionStart = selectionEnd = -1.0f;
    window.repaint();
}

void LaneEditingController::refreshSelectedWaveform()
{
    // selectedWaveform is a reference, so this assignment also updates the object given to the
    // constructor.
    selectedWaveform = processor.getLaneWaveform (channel());
}
