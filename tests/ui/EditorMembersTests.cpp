// The editor's children as a freshly opened window holds them: the order they stack in, their
// captions, tooltips, first values and which of them show.
#include "EditorTestSupport.h"
#include "ui/controls/FaderLaw.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Opens an editor on a test processor and compares its children with tables written out by hand.
// The stacking test pairs labels with component addresses taken from that same editor, turns the
// real children back into labels and compares the two lists as text. The other tests read
// captions, tooltips, visibility and first values straight from the members. The processor is
// created before the editor and so outlives it, and the stored addresses hold only while that
// editor exists.
struct Member
{
    juce::String name;
    // Borrowed from the editor and not owned. Null stands for a child that has no member to point
    // at, which nameOf recognises by its type.
    juce::Component* component;
};

// Looks a child up by address, then by type, and otherwise makes up a label from its class. An
// unexpected child therefore shows in the comparison as an extra "(unnamed ...)" line instead of
// being dropped.
juce::String nameOf (const std::vector<Member>& members, const juce::Component* c)
{
    // The entry with a null component cannot match here, since c is a real child; the corner is
    // left to the type test below.
    for (const auto& m : members)
        if (m.component == c)
            return m.name;
    if (dynamic_cast<const juce::ResizableCornerComponent*> (c) != nullptr)
        return "resizableCorner";   // the framework's, for a resizable window
    // typeid on the dereferenced pointer gives the class of the actual object, not
    // juce::Component. The spelling differs between toolchains, so the text is meant for reading a
    // failure and not for matching.
    return "(unnamed " + juce::String (typeid (*c).name()) + ")";
}

/** Every child in the order it stacks in after construction: the order the constructor adds them,
    except that the layout brings the pack scope box and DRAG TO EXPORT to the front, and the
    message card, the window's resize corner and the two key boxes stay on top of everything. */
std::vector<Member> expectedStacking (VantrelAudioProcessorEditor& e)
{
    // The order is the point of this list: the first entry lies at the back and later ones are
    // drawn over it. The labels serve both sides of the comparison, so a misspelt one would only
    // mislead the reader, while a wrong address or position fails the test.
    std::vector<Member> m {
        { "updateBanner", &e.updateBanner },         { "exportAudioPill", &e.exportAudioPill },
        { "exportMidiPill", &e.exportMidiPill },     { "addPacksButton", &e.addPacksButton },
        { "generateAllButton", &e.generateAllButton }, { "previousPackButton", &e.previousPackButton },
        { "nextPackButton", &e.nextPackButton },     { "hostStatusLabel", &e.hostStatusLabel },
        { "editStepsButton", &e.editStepsButton },   { "syncButton", &e.syncButton },
        { "eqPanel", &e.eqPanel },                   { "pumpPanel", &e.pumpPanel },
        { "fxPanel", &e.fxPanel },                   { "fxStrip", &e.fxStrip },
        { "transientPanel", &e.transientPanel },     { "libraryStatusLabel", &e.libraryStatusLabel },
        { "grooveStyleBox", &e.grooveStyleBox },     { "zoomSlider", &e.zoomSlider },
        { "zoomLabel", &e.zoomLabel },               { "repeatButton", &e.repeatButton },
        { "repeatCycleBox", &e.repeatCycleBox },     { "masterDial", &e.masterDial },
    };
    // Builds labels such as "loopButton[3]", so that a failure tells which of the nine rows is out
    // of place.
    const auto addRow = [&m] (const char* control, int r, juce::Component& c) {
        m.push_back ({ juce::String (control) + "[" + juce::String (r) + "]", &c });
    };
    // The two buttons alternate row by row: loopButton[0], seqButton[0], loopButton[1] and so on.
    // Adding one kind for the nine rows and then the other would be a different stacking order.
    for (int r = 0; r < 9; ++r)
    {
        addRow ("loopButton", r, e.rows[(size_t) r].loopButton);
        addRow ("seqButton", r, e.rows[(size_t) r].seqButton);
    }
    // These come between two groups of row controls, which is why the rows are spread over several
    // loops instead of being listed in one.
    m.insert (m.end(), { { "generateUndoButton", &e.generateUndoButton }, { "generateRedoButton", &e.generateRedoButton },
                         { "mixerButton", &e.mixerButton }, { "saveGroovePill", &e.saveGroovePill },
                         { "loadGroovePill", &e.loadGroovePill } });
    // A row's controls are added together before the next row starts, so panDial[0] is followed
    // directly by nameLabel[1]. With sixteen controls a row this makes 144 entries.
    for (int r = 0; r < 9; ++r)
    {
        auto& row = e.rows[(size_t) r];
        // Pointers to the shared base class let labels, buttons, toggles and dials stand in one
        // table, whose order is again the stacking order.
        const std::pair<const char*, juce::Component*> controls[] = {
            { "nameLabel", &row.nameLabel },     { "categoryButton", &row.categoryButton }, { "sampleLabel", &row.sampleLabel },
            { "loadButton", &row.loadButton },   { "browserButton", &row.browserButton },   { "onOffButton", &row.onOffButton },
            { "generateButton", &row.generateButton }, { "audioButton", &row.audioButton }, { "midiButton", &row.midiButton },
            { "dragButton", &row.dragButton },   { "holdToggle", &row.holdToggle },         { "muteToggle", &row.muteToggle },
            { "soloToggle", &row.soloToggle },   { "volDial", &row.volDial },               { "densDial", &row.densDial },
            { "panDial", &row.panDial },
        };
        for (auto [name, c] : controls)
            addRow (name, r, *c);
    }
    m.insert (m.end(), { { "statusLabel", &e.statusLabel }, { "trimButton", &e.trimButton },
                         { "resetTrimButton", &e.resetTrimButton }, { "editUndoButton", &e.editUndoButton },
                         { "editRedoButton", &e.editRedoButton } });
    // The undo, redo and flip buttons belong to the rows but lie above the waveform edit buttons
    // listed just before, so they need a loop of their own.
    for (int r = 0; r < 9; ++r)
    {
        addRow ("rowUndoButton", r, e.rows[(size_t) r].undoButton);
        addRow ("rowRedoButton", r, e.rows[(size_t) r].redoButton);
        addRow ("rowFlipButton", r, e.rows[(size_t) r].flipButton);
    }
    // The end of this list does not follow the order of adding. The pack scope box and the export
    // pill were moved forward by the layout, and after the mixer come the components that stay on
    // top. The corner has a null address because the framework creates it, yet its place between
    // notice and keyModeBox is still checked.
    m.insert (m.end(), { { "splitButton", &e.splitButton }, { "copyButton", &e.copyButton }, { "cutButton", &e.cutButton },
                         { "pasteButton", &e.pasteButton }, { "duplicateButton", &e.duplicateButton },
                         { "gridBox", &e.gridBox }, { "dragModeButton", &e.dragModeButton }, { "snapButton", &e.snapButton },
                         { "fadeInDial", &e.fadeInDial }, { "fadeOutDial", &e.fadeOutDial },
                         { "waveMenuAnchor", &e.waveMenuAnchor },
                         { "packScopeBox", &e.packScopeBox }, { "dragToExportPill", &e.dragToExportPill },
                         { "mixer", &e.mixer },
                         { "notice", &e.notice }, { "resizableCorner", nullptr },
                         { "keyModeBox", &e.keyModeBox }, { "targetKeyBox", &e.targetKeyBox } });
    return m;
}

// The special text separates a component that cannot carry a tooltip from one whose tooltip is
// empty. A table entry of "" therefore passes only for a component that supports tooltips and has
// none set.
juce::String tooltipOf (juce::Component* c)
{
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (c);
    return client != nullptr ? client->getTooltip() : juce::String ("(no tooltip)");
}

// Buttons, labels and combo boxes keep their text in different places, so the type decides where
// to read. Other components, such as the zoom slider, give an empty string.
juce::String captionOf (juce::Component* c)
{
    if (auto* b = dynamic_cast<juce::Button*> (c))
        return b->getButtonText();
    if (auto* l = dynamic_cast<juce::Label*> (c))
        return l->getText();
    if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        return box->getText();
    return {};
}
} // namespace

TEST (EditorMembers, ChildrenStackInTheOrderTheyAreAdded)
{
    EditorProcessor processor;
    OpenEditor editor (processor);
    // Taken from the editor under test, since addresses from another instance would match none of
    // its children.
    const auto expected = expectedStacking (*editor);

    const auto& children = editor->getChildren();
    juce::StringArray actualNames, expectedNames;
    // Runs from back to front, the same direction as the expected list.
    for (auto* child : children)
        actualNames.add (nameOf (expected, child));
    for (const auto& m : expected)
        expectedNames.add (m.name);
    // Joined with one name a line, so a single failure shows the whole order and a moved, missing
    // or extra child stands out. Comparing entry by entry would report each later position as
    // well.
    EXPECT_EQ (actualNames.joinIntoString ("\n"), expectedNames.joinIntoString ("\n"));

    // The order alone does not prove this: a component can happen to lie in front without the
    // flag, and a later toFront on another child would then cover it. The casts give the list one
    // common type.
    for (auto* onTop : { (juce::Component*) &editor->notice, (juce::Component*) &editor->keyModeBox,
                         (juce::Component*) &editor->targetKeyBox })
        EXPECT_TRUE (onTop->isAlwaysOnTop()) << nameOf (expected, onTop);
}

TEST (EditorMembers, CaptionsTooltipsAndWhatShows)
{
    EditorProcessor processor;
    OpenEditor editor (processor);
    auto& e = *editor;

    // A null caption or tooltip means that it is not checked, whereas "" means that it must be
    // empty. Visibility has no such way out and is checked for each entry.
    struct Expected { const char* name; juce::Component* c; const char* caption; const char* tooltip; bool visible; };
    // Shared by the four edit buttons whose tooltip is the same, so a change of wording is made in
    // one place.
    const char* const edit = "Non-destructive waveform edit on the selected channel";
    // Hidden controls are listed with their texts too, because captions and tooltips are set
    // whether or not a control shows. For example, trimButton must read TRIM and carry its tooltip
    // while its visible flag is false.
    const Expected table[] = {
        { "addPacksButton", &e.addPacksButton, "", "Add sample pack folders", true },
        { "generateUndoButton", &e.generateUndoButton, "UNDO", "Go back to the previous Generate (Ctrl/Cmd+Shift+Z).", true },
        { "generateRedoButton", &e.generateRedoButton, "REDO", "Redo the Generate you just undid (Ctrl/Cmd+Shift+Y).", true },
        { "saveGroovePill", &e.saveGroovePill, "SAVE GROOVE", "Save the whole groove (the nine channels exactly as they are now) to a file", true },
        { "loadGroovePill", &e.loadGroovePill, "LOAD GROOVE", "Load a saved groove: the nine channels come back exactly as you left them", true },
        { "mixerButton", &e.mixerButton, "MIX", "Switch the nine channels to the MIXER and back (TAB)", true },
        { "previousPackButton", &e.previousPackButton, "", "Previous sample library", false },
        { "nextPackButton", &e.nextPackButton, "", "Next sample library", false },
        { "grooveStyleBox", &e.grooveStyleBox, "TECH HOUSE", "House / Tech House rhythmic patterns", false },
        { "zoomSlider", &e.zoomSlider, "", "Waveform display zoom (1x to 8x). Does not change sample audio.", true },
        { "zoomLabel", &e.zoomLabel, "ZOOM 1.00x", "", true },
        { "repeatButton", &e.repeatButton, "REPEAT OFF", "", false },
        { "repeatCycleBox", &e.repeatCycleBox, nullptr, "Per-channel repeat cycle in quarter-note beats", false },
        { "hostStatusLabel", &e.hostStatusLabel, nullptr, "Press Play/Stop in Ableton; VANTREL follows the host.", false },
        { "generateAllButton", &e.generateAllButton, "", "Generate new samples and patterns on all unlocked channels.", true },
        { "exportAudioPill", &e.exportAudioPill, "", "Export full mix WAV or nine separate WAV stems", false },
        { "exportMidiPill", &e.exportMidiPill, "", "Save nine separate MIDI files in a selected folder", false },
        { "dragToExportPill", &e.dragToExportPill, "DRAG TO EXPORT", "Drag to export all nine loops onto the DAW. Click to copy to clipboard", true },
        { "editStepsButton", &e.editStepsButton, "OPEN SEQUENCER", "", false },
        { "syncButton", &e.syncButton, nullptr,
          "GENERATE sync: the new groove enters NOW (immediately, still locked to the host grid), on the next 1/16, the next "
          "BEAT or the next BAR (all channels together). Click to change.", false },
        { "fadeInDial", &e.fadeInDial, nullptr, "FADE IN: 0-49% of the played region. Drag the dot on the waveform too. Double-click resets.", true },
        { "fadeOutDial", &e.fadeOutDial, nullptr, "FADE OUT: 0-49% of the played region. Drag the dot on the waveform too. Double-click resets.", true },
        { "statusLabel", &e.statusLabel, nullptr, "", false },
        { "trimButton", &e.trimButton, "TRIM", edit, false },
        { "resetTrimButton", &e.resetTrimButton, "RESET", edit, false },
        { "editUndoButton", &e.editUndoButton, "UNDO", edit, false },
        { "editRedoButton", &e.editRedoButton, "REDO", edit, false },
        { "splitButton", &e.splitButton, "SPLIT", "", false },
        { "copyButton", &e.copyButton, "COPY", "", false },
        { "cutButton", &e.cutButton, "CUT", "", false },
        { "pasteButton", &e.pasteButton, "PASTE", "", false },
        { "duplicateButton", &e.duplicateButton, "DUP", "", false },
        { "snapButton", &e.snapButton, "SNAP", "", false },
        { "gridBox", &e.gridBox, "NARROW (AUTO)",
          "Grid of the waveforms. NARROW (AUTO) = like Ableton Live: it gets finer as you zoom in, and SNAP pulls to the "
          "lines you see. 1/4 .. 1/32 = fixed grid", false },
        { "dragModeButton", &e.dragModeButton, "SELECT",
          "Drag mode of the waveform: MOVE slides the audio against the grid, SELECT marks a region for COPY / CUT. Hold "
          "SHIFT to use the other one for a moment.", false },
        { "masterDial", &e.masterDial, nullptr, "MASTER VOLUME - drag the illustrated MASTER knob", true },
        { "libraryStatusLabel", &e.libraryStatusLabel, "SELECT A SAMPLE PACK TO START", "", false },
        { "keyModeBox", &e.keyModeBox, nullptr, "Target mode. The key of each loaded sample is detected automatically.", true },
        { "targetKeyBox", &e.targetKeyBox, nullptr,
          "Target key for the melodic lanes (bass, synth, vocal). The source key is detected automatically; one-shots are "
          "repitched, loops are pitch-shifted without changing tempo or length.", true },
        { "eqPanel", &e.eqPanel, nullptr, nullptr, true },
        { "transientPanel", &e.transientPanel, nullptr, nullptr, true },
        { "fxPanel", &e.fxPanel, nullptr, nullptr, false },
        { "fxStrip", &e.fxStrip, nullptr, nullptr, true },
        { "pumpPanel", &e.pumpPanel, nullptr, nullptr, true },
        { "mixer", &e.mixer, nullptr, nullptr, false },
        { "notice", &e.notice, nullptr, nullptr, false },
        { "updateBanner", &e.updateBanner, nullptr, nullptr, false },
    };
    // One failing entry does not stop the loop, so a run reports the mismatches of the whole
    // table, each under its name.
    for (const auto& x : table)
    {
        SCOPED_TRACE (x.name);
        if (x.caption != nullptr)
        {
            EXPECT_EQ (captionOf (x.c), juce::String (x.caption));
        }
        if (x.tooltip != nullptr)
        {
            EXPECT_EQ (tooltipOf (x.c), juce::String (x.tooltip));
        }
        // Reads the component's own flag, which does not depend on its parents or on a window
        // being on screen.
        EXPECT_EQ (x.c->isVisible(), x.visible);
    }

    // The texts are the same in the nine rows, so they are checked in a loop instead of filling
    // the table. The trace adds the row index to a failure.
    for (int r = 0; r < 9; ++r)
    {
        SCOPED_TRACE (r);
        auto& row = e.rows[(size_t) r];
        EXPECT_EQ (row.undoButton.getButtonText(), "UNDO");
        EXPECT_EQ (row.redoButton.getButtonText(), "REDO");
        EXPECT_EQ (row.flipButton.getButtonText(), "FLIP");
        EXPECT_EQ (row.undoButton.getTooltip(), "Undo the last edit of this channel (Ctrl+Z)");
        EXPECT_EQ (row.redoButton.getTooltip(), "Redo (Ctrl+Y)");
        EXPECT_EQ (row.flipButton.getTooltip(), "FLIP: keep this loop but re-chop it into a new groove (shuffle / stutter / "
                                                "reverse / gate). Press again for another one, UNDO goes back");
        EXPECT_EQ (row.categoryButton.getTooltip(), "Click: choose what this channel plays. Drag: move the channel to another row");
        // These buttons must show in each row of a new window, even though nothing has been edited
        // yet that could be undone.
        for (auto* b : { &row.undoButton, &row.redoButton, &row.flipButton })
            EXPECT_TRUE (b->isVisible());
    }
    EXPECT_EQ (e.dragToExportPill.accentColour, juce::Colour (0xff3cf44a));
}

TEST (EditorMembers, FirstValuesOfTheGlobalControls)
{
    EditorProcessor processor;
    // Set before the editor opens, because the test is about the value the dial takes over at that
    // point. A later change would test updating instead.
    processor.grooveSettings.setMasterGain (1.0f);
    OpenEditor editor (processor);
    auto& e = *editor;

    // The dial works in fader positions and the settings in gain, so the expected value goes
    // through the same law. The small tolerance allows for rounding on the dial's scale.
    EXPECT_NEAR (e.masterDial.getValue(), FaderLaw::gainToPosition (1.0f), 0.002);
    // This is a position on the dial's travel and not a gain, so a double click returns the knob
    // to the middle.
    EXPECT_DOUBLE_EQ (e.masterDial.getDoubleClickReturnValue(), 0.5);
    EXPECT_DOUBLE_EQ (e.zoomSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (e.zoomSlider.getMinimum(), 1.0);
    // The limits match the 1x to 8x named in the slider's tooltip and have to change together with
    // it.
    EXPECT_DOUBLE_EQ (e.zoomSlider.getMaximum(), 8.0);
    // An item id, not an index. The same first choice appears as the caption NARROW (AUTO) in the
    // table of the test above.
    EXPECT_EQ (e.gridBox.getSelectedId(), 100);
    EXPECT_TRUE (e.snapButton.getToggleState());
    // Thirteen items have the indices 0 to 12, so the text check on index 12 looks at the last
    // one. Together the two lines catch an entry that is missing or added at the end.
    EXPECT_EQ (e.targetKeyBox.getNumItems(), 13);
    EXPECT_EQ (e.targetKeyBox.getItemText (12), "B");
    EXPECT_EQ (e.repeatCycleBox.getNumItems(), 5);
    // Position 4 is the last of the five items and its id is 16, so code that reads the choice
    // must not mistake the id for the position.
    EXPECT_EQ (e.repeatCycleBox.getItemId (4), 16);
    // Indexed by row and holding the channel shown there: row 1 shows channel 5 and row 3 shows
    // channel 1. The numbers 0 to 8 appear once each, so no channel is missing or doubled. Code
    // that uses a row index as a channel would be right only for some rows.
    EXPECT_EQ (e.rowChannel, (std::array<int, 9> { 0, 5, 2, 1, 3, 4, 6, 7, 8 }));
    // A row index; the array above turns it into a channel, which is also 0 for the first row.
    EXPECT_EQ (e.selectedRow, 0);
    // Zoom is kept for each row separately, so the slider's value of 1 checked above does not
    // cover these.
    for (float zoom : e.rowZoom)
        EXPECT_FLOAT_EQ (zoom, 1.0f);
}
