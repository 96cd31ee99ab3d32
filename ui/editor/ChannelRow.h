#pragma once

#include "ui/controls/FolderAndLensButtons.h"
#include "ui/controls/VantrelAnimatedButton.h"
#include "ui/controls/VantrelDial.h"
#include "ui/controls/VantrelDragButton.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelPowerButtons.h"
#include "ui/controls/VantrelToggle.h"
#include "ui/editor/EditorLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** Follows the mouse on a row's category button (not its children) to drag the row elsewhere. */
struct RowMoveListener : juce::MouseListener
{
    /** Called with the event and whether it is the release. */
    std::function<void (const juce::MouseEvent&, bool isMouseUp)> drag;
    /** Whether a row drag is under way; a release counts only then. */
    std::function<bool()> dragging;

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (drag)
            drag (e, false);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (drag && dragging && dragging())
            drag (e, true);
    }
};

/** One channel row's controls, children of the editor placed by the row table of the layout.
    Colours belong to the row position: when channels change rows the controls keep theirs. */
struct ChannelRow
{
    /** The accent of each row position and the LOAD button's accent of each. */
    static const std::array<juce::Colour, 9> rowColours, loadAccents;

    RowMoveListener moveListener;   // outlives the button that holds it
    juce::SharedResourcePointer<VantrelRowButtonLook> buttonLook;   // outlives the buttons that use it
    juce::Label nameLabel;
    juce::TextButton categoryButton { "SELECT" };
    juce::Label sampleLabel;
    VantrelLensButton loadButton;
    juce::TextButton browserButton { "BROWSER" };
    VantrelOnOffButton onOffButton;
    VantrelAnimatedButton generateButton { {} };
    VantrelAnimatedButton audioButton { {} };
    VantrelAnimatedButton midiButton { {} };
    VantrelDragButton dragButton;
    juce::TextButton loopButton { "LOOP" }, seqButton { "SEQ OFF" };
    VantrelToggle holdToggle { "LOCK" };
    VantrelToggle muteToggle { {} };
    VantrelToggle soloToggle { {} };
    VantrelDial volDial, densDial, panDial;
    /** The row's clip UNDO, REDO and FLIP; the editor gives them their actions. */
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" }, flipButton { "FLIP" };

    /** Gives the row's controls their captions, tooltips, colours and ranges for row position
        `row`; the dials' value pop-ups show over the editor. Adds nothing to the editor. */
    void build (juce::Component& editor, int row, const juce::String& channelName);
    /** The editor adds a row's controls in three groups, which sets how they stack: the LOOP and
        SEQ captions, then the row's own controls, then its clip UNDO, REDO and FLIP. */
    void addCaptionButtons (juce::Component& editor);
    void addControls (juce::Component& editor);
    void addEditButtons (juce::Component& editor);

    /** Places the controls of row r for the editor's frame; the ones the window never shows are hidden. */
    void place (const EditorLayout::Frame& frame, int row);

    /** ON/OFF caption and fill for the channel's state. */
    void showPlayback (bool on);
    /** SEQ caption and the LOOP and SEQ fills. */
    void showSequencer (bool on);

    //==============================================================================
    /** The dial pop-up texts: "VOL -3.5 dB", "VOL -inf dB"; "PAN C", "PAN L25", "PAN R7". */
    static juce::String levelText (const juce::String& prefix, double position);
    static juce::String panText (double value);
    /** A row name made safe for file names: "SUB / 808" gives SUB_808. */
    static juce::String fileNamePart (const juce::String& labelText);
    /** A category's name on a row: the library's names, except that the first PERC lane's reads
        "PERC 1" beside "PERC 2"; empty outside 0..15. */
    static juce::String categoryName (int code);
    /** The ON/OFF fill of a row: its colour, darker by 0.78 when off. */
    static juce::Colour onOffFill (int row, bool on) noexcept;

private:
    int position = 0;
};
