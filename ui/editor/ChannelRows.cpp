// The nine channel rows: their wiring, row dragging, the category menu, loading a sample file,
// GENERATE, SOLO, grouped VOL, and the refresh of their controls.
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"

#include <cmath>

namespace
{
/** The categories a row can be given, in menu order. */
constexpr int menuCategories[] = { Category::kick,   Category::clap,  Category::snare, Category::hiHat,
                                   Category::perc,   Category::perc2, Category::shaker, Category::synth,
                                   Category::bass,   Category::vocal, Category::topLoop };

// The address is a macro from the build configuration and must expand to a string literal; a build
// that doesn't define it fails to compile here.
constexpr const char* supportAddress = QUILLMOTH_SUPPORT_ADDRESS;   // set when the build is configured

// Button click callbacks carry no mouse event, so the modifier comes from JUCE's global key state
// at the moment of the call.
bool ctrlHeld() { return juce::ModifierKeys::currentModifiers.isCtrlDown(); }
} // namespace

// First pass over the rows: captions and the SEQ button. It has to run before setUpRows, because
// the LOOP and SEQ captions are meant to lie beneath the controls which that pass adds.
void VantrelAudioProcessorEditor::buildRows()
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int r = (int) i;
        auto& row = rows[i];
        // The stored channel number is clamped to 0..8 so that it can't index past the table of
        // names.
        row.build (*this, r, laneDisplayNames[juce::jlimit (0, 8, rowChannel[i])]);
        row.addCaptionButtons (*this);
        // The handler captures the row and looks up the channel at click time, since moveRow can
        // give the row another channel after the wiring is done. The state is read back from the
        // processor, so the button shows what was actually set.
        row.seqButton.onClick = [this, r] {
            const int ch = channelForRow (r);
            processor.setLaneSequencerEnabled (ch, ! processor.isLaneSequencerEnabled (ch));
            rows[(size_t) r].showSequencer (processor.isLaneSequencerEnabled (ch));
        };
    }
}

// Second pass over the rows: adds the main controls and connects their callbacks, all of them
// keyed by row for the same reason as the SEQ handler. The refreshes come after the loop, when
// each row's controls exist.
void VantrelAudioProcessorEditor::setUpRows()
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int r = (int) i;
        auto& row = rows[i];
        row.addControls (*this);
        row.categoryButton.onClick = [this, r] {
            if (draggedRow < 0)   // the release that ends a row drag is no click
                showCategoryMenu (r);
        };
        // JUCE runs a button's own mouseUp, and with it onClick, before it tells the button's
        // listeners. The click handler above therefore still sees draggedRow set when a drag ends;
        // dragRow clears it only after that.
        row.moveListener.drag = [this, r] (const juce::MouseEvent& e, bool up) { dragRow (r, e, up); };
        row.moveListener.dragging = [this] { return draggedRow >= 0; };
        row.loadButton.onClick = [this, r] { chooseSampleFile (r); };
        row.onOffButton.onClick = [this, r] {
            const int ch = channelForRow (r);
            const bool on = ! processor.isLanePlaybackEnabled (ch);
            processor.setLanePlaybackEnabled (ch, on);
            rows[(size_t) r].showPlayback (on);
        };
        row.generateButton.onClick = [this, r] { generateRow (r); };
        wireRowDragButtons (r);
        row.holdToggle.onClick = [this, r] { processor.setLaneHold (channelForRow (r), rows[(size_t) r].holdToggle.getToggleState()); };
        row.muteToggle.onClick = [this, r] { processor.setLaneMute (channelForRow (r), rows[(size_t) r].muteToggle.getToggleState()); };
        row.soloToggle.onClick = [this, r] { soloClicked (r); };
        // The drag's starting position is the baseline for the group's first step.
        // refreshRowControls can move the dial silently without touching lastVolumePosition, so
        // without this line the first change could be measured from an old position and make the
        // other rows jump.
        row.volDial.onDragStart = [this, r] { lastVolumePosition[(size_t) r] = rows[(size_t) r].volDial.getValue(); };
        row.volDial.onValueChange = [this, r] { volumeChanged (r); };
        row.panDial.onValueChange = [this, r] { processor.setLanePan (channelForRow (r), (float) rows[(size_t) r].panDial.getValue()); };
        row.densDial.onValueChange = [this, r] { processor.setLaneDensity (channelForRow (r), (float) rows[(size_t) r].densDial.getValue()); };
        // refreshRowControls doesn't touch the ON/OFF button, so its first state is set here.
        row.showPlayback (processor.isLanePlaybackEnabled (channelForRow (r)));
    }
    refreshRowControls();
    refreshGenerationHistory();
}

//==============================================================================
int VantrelAudioProcessorEditor::channelForRow (int row) const noexcept
{
    // A row outside 0..8 gives the channel of the nearest end row instead of reading outside the
    // array.
    return rowChannel[(size_t) juce::jlimit (0, 8, row)];
}

juce::String VantrelAudioProcessorEditor::rowLabelText (int row) const
{
    return rows[(size_t) juce::jlimit (0, 8, row)].nameLabel.getText();
}

juce::String VantrelAudioProcessorEditor::fileNamePart (int row) const
{
    return ChannelRow::fileNamePart (rowLabelText (row));
}

//==============================================================================
void VantrelAudioProcessorEditor::generateAll()
{
    // Hold states are gathered by row, not by channel, since the animation's figures are indexed
    // by row position. They are read before the request goes out.
    std::array<bool, 9> held {};
    for (size_t r = 0; r < held.size(); ++r)
        held[r] = processor.isLaneHeld (channelForRow ((int) r));
    if (channelAnimation.enabled)
        channelAnimation.armGenerateAll (held);
    processor.requestGenerateAll();
    refreshSampleLabels();
    refreshKeyControls();
    repaint();
}

void VantrelAudioProcessorEditor::generateRow (int row)
{
    // A held channel's figure doesn't hop, but the request still goes to the processor, which is
    // left to deal with the hold.
    const int ch = channelForRow (row);
    generateBounce.kick (0.55f);
    if (channelAnimation.enabled && ! processor.isLaneHeld (ch))
        channelAnimation.figures[(size_t) juce::jlimit (0, 8, row)].armHop (0.0f);
    processor.requestLaneGeneration (ch);
    refreshSampleLabels();
    refreshKeyControls();
}

//==============================================================================
void VantrelAudioProcessorEditor::dragRow (int row, const juce::MouseEvent& e, bool isMouseUp)
{
    // The event's position is relative to the category button; the editor's own coordinates are
    // needed for the drop target and for painting the dragged row.
    const auto mouse = e.getEventRelativeTo (this).position;
    // Until the mouse is 8 pixels from where it was pressed, draggedRow stays -1 and the gesture
    // remains a click that opens the category menu. Once past the threshold the drag continues
    // even if the mouse comes back.
    if (draggedRow < 0)
    {
        if (isMouseUp || e.getDistanceFromDragStart() < 8)
            return;
        draggedRow = row;
    }

    const auto design = frame().toDesign (mouse);
    // The hit test works in design units, so it doesn't depend on the window's size. Row 0 takes y
    // from 145 up to but not including 201, and each later row is one rowPitch lower. Outside
    // these bands, or outside x 12 to 1520, the target stays -1 and a release there moves nothing.
    int target = -1;
    if (design.x >= 12.0f && design.x < 1520.0f)
        for (int k = 0; k < EditorLayout::rowCount; ++k)
            if (design.y >= 145.0f + EditorLayout::rowPitch * (float) k && design.y < 201.0f + EditorLayout::rowPitch * (float) k)
                target = k;
    dropRow = target;
    rowDragMouse = mouse;

    if (isMouseUp)
    {
        // The source row is saved and the drag state cleared before moveRow, so the refresh and
        // selection it sets off no longer see a drag in progress.
        const int from = draggedRow;
        draggedRow = dropRow = -1;
        if (target >= 0 && target != from && from >= 0 && from < EditorLayout::rowCount)
            moveRow (from, target);
    }
    repaint();
}

void VantrelAudioProcessorEditor::moveRow (int fromRow, int toRow)
{
    if (fromRow < 0 || fromRow > 8 || toRow < 0 || toRow > 8 || fromRow == toRow)
        return;
    // The new order is built in a copy by shifting the rows between the two positions by one. With
    // channels 0,1,2,3 in the first rows, moving row 1 to row 3 gives 0,2,3,1, and moving row 3 to
    // row 1 gives 0,3,1,2. The ranges overlap, so the downward move needs copy and the upward one
    // copy_backward; swapping them would overwrite entries before they are read.
    auto order = rowChannel;
    const int moved = order[(size_t) fromRow];
    if (fromRow < toRow)
        std::copy (order.begin() + fromRow + 1, order.begin() + toRow + 1, order.begin() + fromRow);
    else
        std::copy_backward (order.begin() + toRow, order.begin() + fromRow, order.begin() + fromRow + 1);
    order[(size_t) toRow] = moved;
    processor.setRowOrder (order);
    refreshAllRows();
    // The selection follows the moved channel to its new row.
    selectChannel (toRow);
}

//==============================================================================
void VantrelAudioProcessorEditor::showCategoryMenu (int row)
{
    if (row < 0 || row > 8)
        return;
    // Ctrl+click puts another row into the volume group or takes it out, without opening the menu.
    // The selected row belongs to the group anyway, so Ctrl+click on it goes on to the menu. A
    // plain click on a different row dissolves the group, because selectChannel clears rowSelected
    // when the row changes.
    if (ctrlHeld() && row != selectedRow)
    {
        rowSelected[(size_t) row] = ! rowSelected[(size_t) row];
        repaint();
        return;
    }
    selectChannel (row);

    const int current = processor.getLaneDisplayCategory (channelForRow (row));
    juce::PopupMenu menu;
    const bool listed = std::find (std::begin (menuCategories), std::end (menuCategories), current) != std::end (menuCategories);
    // A valid category that the menu doesn't list is put on top, ticked, so the current state is
    // still visible.
    if (current >= 0 && current < Category::count && ! listed)
    {
        menu.addItem (current + 1, ChannelRow::categoryName (current), true, true);
        menu.addSeparator();
    }
    // Ids are the category code plus one, because JUCE returns 0 when a menu is dismissed and code
    // 0 would look the same.
    for (const int code : menuCategories)
        menu.addItem (code + 1, ChannelRow::categoryName (code), true, code == current);

    // The answer can arrive after the editor has closed, so the callback goes through a safe
    // pointer and does nothing if the editor is gone.
    menus.show (std::move (menu), &rows[(size_t) row].categoryButton,
                [safe = juce::Component::SafePointer<juce::Component> (this), row] (int id) {
                    if (auto* editor = editorFromComponent (safe))
                        editor->categoryChosen (row, id);
                });
}

void VantrelAudioProcessorEditor::categoryChosen (int row, int menuId)
{
    // This also catches id 0, the dismissed menu.
    if (menuId < 1 || menuId > Category::count || row < 0 || row > 8)
        return;
    const int ch = channelForRow (row);
    if (processor.isLaneHeld (ch))
    {
        showNotice (QuillmothNotice::info, "Channel on HOLD", "Turn HOLD off before changing the category of this channel.", {}, false);
        return;
    }
    // The category is stored before laneHasCandidates is asked, since that call takes only the
    // channel and could not otherwise know the new choice. If there are no candidates, the new
    // category and label stay and no generation is requested.
    processor.setLaneCategory (ch, menuId - 1);
    rows[(size_t) row].nameLabel.setText (ChannelRow::categoryName (menuId - 1), juce::dontSendNotification);
    if (processor.laneHasCandidates (ch))
        processor.requestLaneGeneration (ch);
    else
        showNotice (QuillmothNotice::warning, "No samples found",
                    "The selected packs have no samples of this category in this LOOP / ONE SHOT mode. The previous sample was kept.",
                    {}, false);
    refreshSampleLabels();
    selectChannel (row);
}

//==============================================================================
void VantrelAudioProcessorEditor::chooseSampleFile (int row)
{
    FileDialogRequest request;
    request.title = "Select a sample";
    request.patterns = "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    fileDialogs.show (request, [safe = juce::Component::SafePointer<juce::Component> (this), row] (const juce::Array<juce::File>& chosen) {
        if (auto* editor = editorFromComponent (safe); editor != nullptr && ! chosen.isEmpty())
            editor->sampleFileChosen (row, chosen.getFirst());
    });
}

void VantrelAudioProcessorEditor::sampleFileChosen (int row, const juce::File& file)
{
    // The file may have been removed since it was chosen, and a folder fails this test too.
    if (! file.existsAsFile())
        return;
    // The channel is fixed before loading starts, so moving rows meanwhile doesn't send the sample
    // elsewhere. The load job refers to the processor and not to the editor; it can finish after
    // the editor closes, but the processor must outlive it.
    const int ch = channelForRow (row);
    // Decoding a long file takes seconds: it runs on the loader's thread, and the answer finds the
    // editor through a safe pointer when it comes back.
    sampleLoader.load ([&p = processor, ch, file] { return p.loadLaneSample (ch, file); },
                       [safe = juce::Component::SafePointer<juce::Component> (this), name = file.getFileName()] (bool ok) {
                           auto* editor = editorFromComponent (safe);
                           if (editor == nullptr)
                               return;
                           if (! ok)
                               editor->showNotice (QuillmothNotice::warning, "Could not load this file",
                                                   juce::String ("Try converting it to WAV. If it keeps happening, send quillmoth_log.txt to ")
                                                       + supportAddress + ".",
                                                   name, true);
                           // Runs after a failed load as well, so the labels show whatever the
                           // lane holds now.
                           editor->refreshSampleLabels();
                       });
}

//==============================================================================
void VantrelAudioProcessorEditor::soloClicked (int row)
{
    // The toggle has already flipped when this is called. Turning SOLO on with a plain click makes
    // it exclusive, with Ctrl it joins the rows already soloed; turning it off leaves the others
    // as they are.
    const bool on = rows[(size_t) row].soloToggle.getToggleState();
    if (on && ! ctrlHeld())
        for (int i = 0; i < EditorLayout::rowCount; ++i)
            if (i != row && rows[(size_t) i].soloToggle.getToggleState())
            {
                // Silent, so the other row's own click handler doesn't run; the processor is told
                // directly on the next line.
                rows[(size_t) i].soloToggle.setToggleState (false, juce::dontSendNotification);
                processor.setLaneSolo (channelForRow (i), false);
            }
    processor.setLaneSolo (channelForRow (row), on);
}

// Sets the row's own gain, then moves the rest of the volume group by the same distance on the
// dial. Offsets are kept in dial position and not in gain, so each row's gain is worked out again
// through FaderLaw.
void VantrelAudioProcessorEditor::volumeChanged (int row)
{
    const auto r = (size_t) row;
    const double v = rows[r].volDial.getValue();
    processor.setLaneVolume (channelForRow (row), FaderLaw::positionToGain ((float) v));
    const double previous = lastVolumePosition[r];
    lastVolumePosition[r] = v;
    // A negative stored position means there is no baseline yet, so the first change moves the
    // group by nothing.
    const double delta = previous < 0.0 ? 0.0 : v - previous;

    // The group is the Ctrl-marked rows plus the selected row, and exists only while at least one
    // row is marked. Moving a row outside it affects that row alone.
    const auto inGroup = [this] (int i) { return rowSelected[(size_t) i] || i == selectedRow; };
    const bool groupExists = std::find (rowSelected.begin(), rowSelected.end(), true) != rowSelected.end();
    if (! inGroup (row) || ! groupExists || volumeGroupGuard)
        return;

    volumeGroupGuard = true;
    for (int i = 0; i < EditorLayout::rowCount; ++i)
    {
        if (i == row || ! inGroup (i))
            continue;
        auto& dial = rows[(size_t) i].volDial;
        // If the moved dial goes from 0.50 to 0.60, a member at 0.70 goes to 0.80, while one at
        // 0.95 stops at 1.0. Its distance to the others has then shrunk and doesn't return when
        // the dial goes back down.
        const double w = juce::jlimit (0.0, 1.0, dial.getValue() + delta);
        dial.setValue (w, juce::dontSendNotification);
        lastVolumePosition[(size_t) i] = w;
        processor.setLaneVolume (channelForRow (i), FaderLaw::positionToGain ((float) w));
        dial.repaint();
    }
    volumeGroupGuard = false;
}

//==============================================================================
void VantrelAudioProcessorEditor::refreshRowControls()
{
    for (size_t r = 0; r < rows.size(); ++r)
    {
        // A dial the user is holding is left alone, otherwise the refresh would pull it away from
        // the mouse.
        auto& row = rows[r];
        const int ch = rowChannel[r];
        // A restored state may hold anything: only finite values in range reach the dials.
        if (! row.volDial.isMouseButtonDown())
        {
            const double p = FaderLaw::gainToPosition (processor.getLaneVolume (ch));
            // Small differences are ignored, so rounding in the conversion to gain and back
            // doesn't keep nudging the dial. A NaN position fails the comparison and changes
            // nothing.
            if (std::abs (row.volDial.getValue() - p) > 0.004)
                row.volDial.setSanitisedValue (juce::jlimit (0.0, 1.0, p), juce::dontSendNotification);
        }
        if (! row.panDial.isMouseButtonDown())
        {
            const float pan = processor.getLanePan (ch);
            // A pan that isn't finite is shown as centre.
            const double p = std::isfinite (pan) ? juce::jlimit (-1.0, 1.0, (double) pan) : 0.0;
            if (std::abs (row.panDial.getValue() - p) > 0.01)
                row.panDial.setSanitisedValue (p, juce::dontSendNotification);
        }
        // Toggles change only when they differ, and silently, so showing the processor's state
        // doesn't write it back through their click handlers.
        for (auto [toggle, state] : { std::pair { &row.holdToggle, processor.isLaneHeld (ch) },
                                      std::pair { &row.muteToggle, processor.isLaneMuted (ch) },
                                      std::pair { &row.soloToggle, processor.isLaneSoloed (ch) } })
            if (toggle->getToggleState() != state)
                toggle->setToggleState (state, juce::dontSendNotification);
        row.showSequencer (processor.isLaneSequencerEnabled (ch));
    }
}
