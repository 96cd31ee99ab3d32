/*
 * Carries out the lane's editing commands: clip edits, gain steps, crops, nudges, undo, flip and
 * the context menu that reaches them. A menu choice arrives as an id with a position and is passed
 * on to the matching command, or to the toolbar for trims and undo. Positions run from 0 to 1
 * along the lane, and a selection of -1 means none. The processor owns the clip and its edit
 * history, while trim steps are kept here per row; undo merges the two by comparing edit ids.
 * Commands that change the selected clip must fetch its waveform again before repainting.
 */
#include "ui/editor/LaneEditingController.h"

#include "engine/VantrelAudioProcessor.h"

using namespace WaveformGeometry;

namespace
{
constexpr juce::uint32 copiedMessageMs = 900, gainMessageMs = 1400;
/** The most a run of gain steps boosts a selection, as the processor's own limit for one step. */
constexpr float maxBoostDb = 18.0f;

/** The lane menu's ids. */
enum MenuId
{
    // The id blocks must stay contiguous and in step with the arrays below, because
    // waveformMenuChosen subtracts a block's first id to get a bar number or an index. Crop ids
    // are 20 plus the bar, so 21 to 36 stand for bars 1 to 16.
    menuSplit = 1, menuCopy, menuCut, menuPaste, menuDuplicate, menuDelete, menuReverse, menuNormalize,
    menuSelectAll, menuTrimToSelection, menuResetTrim, menuUndo, menuRedo,
    menuFullLoop = 20, menuLastBar = 36,
    menuEarlierBeat = 40, menuLaterBeat, menuEarlierSixteenth, menuLaterSixteenth,
    menuGainFirst = 50, menuGainLast = 56,
    menuShowFile = 90
};

/** The selection gain steps of menu ids 50..56, in dB. */
constexpr float menuGainSteps[] = { 1.0f, 3.0f, -1.0f, -3.0f, -6.0f, -12.0f, -60.0f };
/** The nudges of menu ids 40..43, in sixteenths. */
constexpr int menuNudges[] = { -4, 4, -1, 1 };

/** A menu item with its shortcut text, which the menu shows right-aligned in a column of its own
    (a tab inside the caption would be drawn as part of it). */
juce::PopupMenu::Item menuItem (int id, const char* caption, const char* shortcut, bool enabled = true)
{
    juce::PopupMenu::Item item (caption);
    item.setID (id).setEnabled (enabled);
    item.shortcutKeyDescription = shortcut;
    return item;
}
} // namespace

// Applies one clip operation to the selection, or to the whole lane when there is none. The
// selection's ends may be in either order.
void LaneEditingController::editSelection (int op)
{
    if (selectedWaveform.frames < 2)
        return;
    const float lo = selectionStart >= 0.0f ? juce::jmin (selectionStart, selectionEnd) : 0.0f;
    const float hi = selectionEnd >= 0.0f ? juce::jmax (selectionEnd, selectionStart) : 1.0f;
    // Split and paste work at a point and need no range. The test is written as a negated >= so
    // that a NaN edge is refused too.
    if (op != editSplit && op != editPaste && ! (hi - lo >= minimumSelection))
        return;

    const int c = channel();
    // With no selection start, a split falls in the middle of the lane.
    const float at = selectionStart >= 0.0f ? selectionStart : 0.5f;
    const bool split = op == editSplit;
    if (! processor.editClip (c, op, split ? at : lo, split ? at : hi, editCursor))
        return;
    refreshSelectedWaveform();

    // Copying leaves the clip as it was, so the selection and the redo steps stay; the other
    // operations drop both.
    if (op == editCopy)
    {
        laneMessage = "COPIADO";
        laneMessageUntil = juce::Time::getMillisecondCounter() + copiedMessageMs;
    }
    else
    {
        trimHistory[(size_t) selectedRow()].clearRedo();
        selectionStart = selectionEnd = -1.0f;
        if (op == editPaste || op == editDuplicate)
        {
            // The pasted piece becomes the selection, so it can be moved or pasted over at once.
            const float a = op == editPaste ? editCursor : hi;
            // A paste begins at the cursor and a duplicate at the end of the selection. With the
            // cursor at 0.9 and a clipboard length of 0.25 the new selection is 0.9 to 1.0, cut
            // off at the lane's end. A duplicate of a selection ending at 1.0 has no room and
            // leaves nothing selected.
            const float b = juce::jmin (a + processor.getClipboardLength (c), 1.0f);
            if (b - a > minimumSelection)
            {
                editCursor = b;
                // Ends any running gain total, so the first gain step on the new piece counts from
                // 0 dB.
                laneMessageUntil = 0;
                laneGainTotal = 0.0f;
                selectionStart = a;
                selectionEnd = b;
            }
        }
    }
    window.repaint();
}

void LaneEditingController::changeSelectionGain (float dB)
{
    if (selectedWaveform.frames < 2 || ! selectionExists (selectionStart, selectionEnd))
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // Steps made while the last message is still showing count as one run, and each accepted step
    // extends that time. After it runs out the total starts again from 0.
    const float running = now < laneMessageUntil ? laneGainTotal : 0.0f;
    // A held key stops boosting at the processor's own limit instead of stacking boost on boost.
    const float step = dB > 0.0f ? juce::jmin (dB, maxBoostDb - running) : dB;
    // With 17 dB already gained, a +3 dB step is cut to 1 dB; at 18 dB nothing is left and the
    // call ends here. Cuts pass unlimited, and a NaN step is refused.
    if (! (step > 0.0f || dB <= 0.0f))
        return;
    if (! processor.setRangeGain (channel(), juce::jmin (selectionStart, selectionEnd), juce::jmax (selectionStart, selectionEnd), step))
        return;
    trimHistory[(size_t) selectedRow()].clearRedo();
    refreshSelectedWaveform();

    laneGainTotal = running + step;
    laneMessage = gainMessage (dB, laneGainTotal);
    laneMessageUntil = now + gainMessageMs;
    window.repaint();
}

// Bars count from 1. In a 4-bar loop bar 3 trims to 0.5..0.75, and a number past the end takes the
// last bar. Zero, or a loop shorter than two bars, restores the full length.
void LaneEditingController::cropToBar (int bar)
{
    if (selectedWaveform.frames <= 0)
        return;
    const auto info = processor.getLaneInfo (channel());
    const int bars = info.hasSample ? juce::jmax (1, (int) info.loopBars) : 1;
    if (bar <= 0 || bars < 2)
    {
        setTrim (0.0f, 1.0f);
        return;
    }
    const int m = juce::jmin (bars, bar);
    setTrim ((float) (m - 1) / (float) bars, (float) m / (float) bars);
}

void LaneEditingController::nudgeSelection (int sixteenths)
{
    if (selectedWaveform.frames <= 0 || sixteenths == 0)
        return;
    const auto info = processor.getLaneInfo (channel());
    // A bar counts as 16 sixteenths, so a beat (4) in a 2-bar loop is 4 / 32 = 0.125 of the lane.
    // Negative values go earlier. The selection's edges aren't used.
    const int bars = info.hasSample && info.loopBars >= 2 ? (int) info.loopBars : 1;
    processor.beginSlip (channel());
    processor.slipTo (channel(), (float) sixteenths / (16.0f * (float) bars));
    refreshSelectedWaveform();
    window.repaint();
}

void LaneEditingController::undoRedoEdit (int row, bool redo)
{
    row = juce::jlimit (0, 8, row);
    // The row is selected first because the trim values and the waveform refresh below belong to
    // the selected row.
    if (row != selectedRow())
        window.selectRow (row);
    const int c = window.channelOfRow (row);
    auto& trims = trimHistory[(size_t) row];
    // An id of 0 means that history has no step in this direction. With clip step 7 and trim step
    // 5, the clip step goes first; a tie also goes to the clip.
    const auto clipId = processor.peekClipUndo (c, redo);
    const auto trimId = trims.newestId (redo);
    if (clipId == 0 && trimId == 0)
        return;

    // Whichever history holds the newer step goes first, so edits undo in the order they were made.
    if (clipId >= trimId)
    {
        processor.undoClipEdit (c, redo);
        // When the undo brought back the lane's content, the recorded trims no longer apply to it,
        // so they are dropped and the rows are refreshed.
        if (processor.takeContentRestoredFlag (c))
        {
            trims.clear();
            window.rowsChanged();
        }
    }
    else
    {
        TrimStep step;
        // The trim now in force is handed over with a fresh edit id, so it can take its place in
        // order among the steps in the other direction.
        if (trims.take (redo, { selectedWaveform.trimStart, selectedWaveform.trimEnd, processor.nextEditId() }, step))
            processor.setLaneTrim (c, step.start, step.end);
    }
    refreshSelectedWaveform();
    selectionStart = selectionEnd = -1.0f;
    window.repaint();
}

void LaneEditingController::flipRow (int row)
{
    // Works on any row without selecting it, which is why it ends by refreshing the rows and not
    // just the selected waveform.
    if (row < 0 || row >= EditorLayout::rowCount || ! processor.flipLane (window.channelOfRow (row)))
        return;
    trimHistory[(size_t) row].clearRedo();
    window.rowsChanged();
    window.repaint();
}

//==============================================================================
float LaneEditingController::placeMenuCursor (juce::Point<float> pointer)
{
    // Has to run before laneMenu, which enables items by the selection left here. A pointer within
    // 0.002 of the selection keeps it: with 0.25 to 0.50 selected, 0.501 keeps it and 0.51 clears
    // it.
    const float p = snapToGridAndMark (pixelToLanePosition (pointer.x));
    if (! selectionExists (selectionStart, selectionEnd) || p < juce::jmin (selectionStart, selectionEnd) - 0.002f
        || p > juce::jmax (selectionStart, selectionEnd) + 0.002f)
        selectionStart = selectionEnd = -1.0f;
    editCursor = p;
    window.repaint();
    return p;
}

juce::PopupMenu LaneEditingController::laneMenu()
{
    const bool sel = selectionExists (selectionStart, selectionEnd);
    const int c = channel();
    juce::PopupMenu menu;
    menu.addItem (menuItem (menuSplit, "Split here", "Alt+click"));
    menu.addSeparator();
    menu.addItem (menuItem (menuCopy, "Copy", "Ctrl+C", sel));
    menu.addItem (menuItem (menuCut, "Cut", "Ctrl+X", sel));
    menu.addItem (menuItem (menuPaste, "Paste here", "Ctrl+V"));
    menu.addItem (menuItem (menuDuplicate, "Duplicate", "Ctrl+D", sel));
    menu.addItem (menuItem (menuDelete, "Delete", "Del", sel));
    menu.addSeparator();
    // Reverse and Normalize stay enabled without a selection, because editSelection then takes the
    // whole lane.
    menu.addItem (menuItem (menuReverse, "Reverse", "R"));
    menu.addItem (menuItem (menuNormalize, "Normalize", "N"));
    menu.addSeparator();
    menu.addItem (menuSelectAll, "Select all");
    menu.addItem (menuTrimToSelection, "Trim to selection", sel);
    menu.addItem (menuResetTrim, "Reset trim");
    menu.addSeparator();
    menu.addItem (menuItem (menuUndo, "Undo", "Ctrl+Z"));
    menu.addItem (menuItem (menuRedo, "Redo", "Ctrl+Y"));
    menu.addSeparator();

    juce::PopupMenu gain;
    // The captions must keep the order of menuGainSteps, since an item's id is its index plus 50.
    const char* const gainCaptions[] = { "+1 dB   (Up)", "+3 dB", "-1 dB   (Down)", "-3 dB", "-6 dB", "-12 dB", "Mute this piece" };
    for (int i = 0; i < (int) std::size (gainCaptions); ++i)
        gain.addItem (menuGainFirst + i, gainCaptions[i], sel);
    menu.addSubMenu ("Volume of the selection", gain);
    menu.addSeparator();

    juce::PopupMenu crop;
    crop.addItem (menuFullLoop, "Full loop");
    const auto info = processor.getLaneInfo (c);
    for (int n = 1, bars = cropMenuBars (info.hasSample, info.loopBars); n <= bars; ++n)
        crop.addItem (menuFullLoop + n, "Bar " + juce::String (n));
    menu.addSubMenu ("Crop to bar", crop);

    juce::PopupMenu nudge;
    nudge.addItem (menuItem (menuEarlierBeat, "Earlier by 1 beat", "Alt+Left"));
    nudge.addItem (menuItem (menuLaterBeat, "Later by 1 beat", "Alt+Right"));
    nudge.addItem (menuItem (menuEarlierSixteenth, "Earlier by 1/16", "Alt+Shift+Left"));
    nudge.addItem (menuItem (menuLaterSixteenth, "Later by 1/16", "Alt+Shift+Right"));
    menu.addSubMenu ("Nudge", nudge);
    menu.addSeparator();
    const auto path = processor.getLaneSamplePath (c);
    menu.addItem (menuShowFile, "Show in Explorer", path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile());

    return menu;
}

void LaneEditingController::waveformMenuChosen (int id, float position)
{
    // A position that isn't finite would pass through the clamp unusably, so the choice is
    // dropped.
    if (! std::isfinite (position))
        return;
    position = juce::jlimit (0.0f, 1.0f, position);
    switch (id)
    {
        case menuSplit:
            // editSelection splits at selectionStart, so the clicked position is put there as an
            // empty selection.
            editCursor = selectionStart = selectionEnd = position;
            editSelection (editSplit);
            return;
        case menuCopy:      editSelection (editCopy); return;
        case menuCut:       editSelection (editCut); return;
        case menuPaste:
            editCursor = position;
            editSelection (editPaste);
            return;
        case menuDuplicate: editSelection (editDuplicate); return;
        case menuDelete:    editSelection (editDelete); return;
        case menuReverse:   editSelection (editReverse); return;
        case menuNormalize: editSelection (editNormalize); return;
        case menuSelectAll:
            selectionStart = 0.0f;
            selectionEnd = 1.0f;
            window.repaint();
            return;
        case menuTrimToSelection: window.clickToolbar (ToolbarButton::trim); return;
        case menuResetTrim:       window.clickToolbar (ToolbarButton::resetTrim); return;
        case menuUndo:            window.clickToolbar (ToolbarButton::undo); return;
        case menuRedo:            window.clickToolbar (ToolbarButton::redo); return;
        case menuShowFile:
        {
            // The path is checked again because the file may have gone while the menu was open.
            const auto path = processor.getLaneSamplePath (channel());
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                DesktopOpen::reveal (juce::File (path), *launcher);
            return;
        }
        default:
            break;
    }
    // Id 22 crops to bar 2, id 42 nudges by -1 sixteenth and id 56 applies -60 dB. Id 0, a
    // dismissed menu, matches no block.
    if (id >= menuFullLoop && id <= menuLastBar)
        cropToBar (id - menuFullLoop);
    else if (id >= menuEarlierBeat && id <= menuLaterSixteenth)
        nudgeSelection (menuNudges[id - menuEarlierBeat]);
    else if (id >= menuGainFirst && id <= menuGainLast)
        changeSelectionGain (menuGainSteps[id - menuGainFirst]);
}
