// Waveform editing in the window: the lane arithmetic alone, then the gestures through real mouse
// and wheel events, the clip commands, the lane menu answered through its presenter and the keyboard,
// each on a real processor with the clip's audio checked afterwards.
#include "UiTestSupport.h"
#include "RampLoop.h"
#include "generation/ClipEditTestSupport.h"
#include "generation/LaneContentHistory.h"
#include "support/PackSample.h"
#include "support/ProcessorProbe.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>

using namespace WaveformGeometry;
using clipfixtures::sameAudio;

namespace
{
// Rows and channels count differently: row 1 shows channel 5. The editor's calls take row numbers
// and the processor's take channel numbers; only for these two rows are they equal.
constexpr int kick = 0, hiHat = 2;   // channels of rows 0 and 2 in the default row order

// What the tests check of a menu item, copied out because the menu itself is gone once the
// presenter has returned.
struct MenuItem
{
    juce::String text;
    bool enabled;
    juce::String shortcut;
};

/** A ramp loop on row 0 (KICK), the window at its design size (scale 1, no offset). */
struct WaveformEditor : ::testing::Test
{
    // Declared before the editor, so it is destroyed after it.
    ProcessorProbe processor;
    // The loop as installed. The tests compare the lane's audio with it to see whether an edit
    // changed anything.
    SharedAudioBuffer clip = rampBuffer();
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
    std::vector<juce::StringArray> launches;
    // The items of the last menu shown, by item id, submenus included.
    std::map<int, MenuItem> lastMenu;
    int menuAnswer = 0;

    void SetUp() override
    {
        // The sample is in place before the editor is built, so the editor finds row 0 with audio
        // from the start.
        processor.installPreparedSampleForTesting (kick, loopOf (clip));
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
        // The tests use fixed pixel positions, which hold at this size only.
        editor->setSize (1752, 898);
        editor->laneEditing.launcher = std::make_unique<RecordingLauncher> (launches);
        // Replaces the popup with a record and an immediate answer, so no menu waits for input and
        // a right click has run its command by the time it returns.
        editor->menus.show = [this] (juce::PopupMenu menu, juce::Component*, MenuPresenter::Answer answer) {
            // Cleared first, so that items of an earlier menu cannot be mistaken for this one's.
            lastMenu.clear();
            // The second argument makes the iterator go into submenus. Separators and headings
            // have id 0 and are left out.
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (const auto& item = it.getItem(); item.itemID != 0)
                    lastMenu[item.itemID] = { item.text, item.isEnabled, item.shortcutKeyDescription };
            // Comes last: the answer may run a command at once, and the record must be complete by
            // then.
            answer (menuAnswer);
        };
        editor->selectChannel (0);
    }

    void TearDown() override
    {
        // The processor must let go of its editor before it is deleted; the JUCE editor's
        // destructor asserts that this has happened.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Pixel of clip position p on row 0's lane at zoom 1; y in the lower part unless `top`. */
    static juce::Point<float> at (float p, bool top = false, int row = 0)
    {
        // Once the view is zoomed, p is still a place along the lane but no longer the same place
        // in the clip. The upper height is level with the fade dots, the lower one is for
        // selecting and dragging.
        return { laneX + p * laneWidth, EditorLayout::rowTop (row) + (top ? 6.0f : 40.0f) };
    }

    // Returns a copy of the samples, so a buffer taken before an edit stays as it was. The lane
    // must have audio: the pointer is followed unchecked, so tests that may find an empty lane
    // check for null first.
    juce::AudioBuffer<float> played (int lane = kick) { return *processor.laneCopy (lane).playBuffer; }
    // Reads the first channel at the frame p * frames, rounded down. Keep p below 1, since 1
    // itself would be one past the last frame.
    float sampleAt (float p, int lane = kick) { return played (lane).getSample (0, (int) (p * (float) frames)); }
    float original (float p) { return clip->getSample (0, (int) (p * (float) frames)); }

    /** A key as the editor's key listener gets it; clicks it triggers on buttons run before it returns. */
    bool key (const juce::KeyPress& k, juce::Component* origin = nullptr)
    {
        // The origin stands for the component that has the focus; a text field passed here shows
        // that typing is left alone.
        const bool used = editor->keyPressed (k, origin != nullptr ? origin : editor.get());
        // Without this a shortcut that clicks a button would be checked before the click has run.
        settle();
        return used;
    }

    /** Runs the messages a triggered button click posts. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

    // Sets the selection directly, without a drag. The menu cases pass -1 for both ends to have
    // none.
    void select (float a, float b)
    {
        editor->laneEditing.selectionStart = a;
        editor->laneEditing.selectionEnd = b;
    }
};

// JUCE's command modifier is Ctrl on Windows and Linux and the Command key on a Mac.
const juce::ModifierKeys ctrl (juce::ModifierKeys::commandModifier), alt (juce::ModifierKeys::altModifier),
    shift (juce::ModifierKeys::shiftModifier);
} // namespace

//==============================================================================
TEST (WaveformGeometry, GridSnapAndTrimLimits)
{
    // Auto grid at one bar, zoom 1, scale 1: 206 pixels a beat give 16 subdivisions (112 <= 206 < 224).
    const std::pair<double, int> grids[] = { { 206.0, 16 }, { 224.0, 32 }, { 13.9, 1 }, { 14.0, 2 }, { 0.0, 1 }, { 1.0e9, 32 } };
    // The rows fit the most subdivisions, in powers of two up to 32, that leave each at least 7
    // pixels: 206 / 16 is 12.9, but 206 / 32 would be 6.4. At 13.9 even two would be too narrow,
    // at 14 they just fit.
    for (auto [pixels, expected] : grids)
        EXPECT_EQ (autoGridSubdivisions (pixels), expected) << pixels;

    // The line is the grid line that was snapped to, or -1 when the position was left as it was.
    struct Case { float p; double cells, clipPixels; bool on; float position, line; };
    // In the first row a cell is 824 / 64 = 12.9 pixels wide and 0.3 * 64 = 19.2, so the nearest
    // line is 19. With 4 cells a line must be close: 0.1 is 82 pixels from the line at 0, while
    // 0.005 is only 4.
    const Case snaps[] = {
        { 0.3f, 64, 824, true, 19.0f / 64, 19.0f / 64 },   // cells narrower than 20 px: always snaps
        { 0.3f, 64, 824, false, 0.3f, -1.0f },
        { 0.1f, 4, 824, true, 0.1f, -1.0f },               // a line 82 px away is out of reach
        { 0.005f, 4, 824, true, 0.0f, 0.0f },              // 4 px: within 10
        { 1.2f, 64, 824, true, 1.2f, -1.0f },              // beyond the clip nothing is near
    };
    for (const auto& c : snaps)
    {
        const auto snap = snapToGrid (c.p, c.cells, c.clipPixels, c.on);
        EXPECT_FLOAT_EQ (snap.position, c.position) << c.p;
        EXPECT_FLOAT_EQ (snap.line, c.line) << c.p;
    }
    // Only the line is checked, because a position that is not a number equals nothing, itself
    // included.
    EXPECT_LT (snapToGrid (std::nanf (""), 64, 824, true).line, 0.0f);

    // A trimmed clip keeps at least a hundredth of its length: the start stops at 0.6 - 0.01 and
    // the end at 0.2 + 0.01.
    EXPECT_FLOAT_EQ (limitTrimStart (0.95f, 0.6f), 0.59f);
    EXPECT_FLOAT_EQ (limitTrimStart (-1.0f, 0.6f), 0.0f);
    EXPECT_FLOAT_EQ (limitTrimEnd (0.0f, 0.2f), 0.21f);
    EXPECT_FLOAT_EQ (limitTrimEnd (1.5f, 0.2f), 1.0f);
    // The second argument is the region's length: one of 0.2 can start no later than 0.8 and still
    // fit.
    EXPECT_FLOAT_EQ (limitRegionStart (0.9f, 0.2f), 0.8f);
    EXPECT_FLOAT_EQ (limitRegionStart (-0.1f, 0.2f), 0.0f);
}

TEST (WaveformGeometry, WheelZoomAndScroll)
{
    struct Case { float zoom, dy, expected; };
    // A wheel move of 0.25 multiplies the zoom by 1.35, and a single event counts for at most
    // three such steps, so 5.0 gives about 2.46. The result stays between 1 and 8, and a delta
    // that is not a number changes nothing.
    const Case zooms[] = { { 1.0f, 0.25f, 1.35f }, { 1.0f, 5.0f, 1.35f * 1.35f * 1.35f }, { 2.0f, -5.0f, 1.0f },
                           { 7.0f, 1.0f, 8.0f }, { 1.0f, std::nanf (""), 1.0f } };
    for (const auto& c : zooms)
        EXPECT_NEAR (zoomedAbout ({ c.zoom, 0.5f }, 0.25f, c.dy).zoom, c.expected, 1.0e-4f) << c.zoom << " " << c.dy;

    // The clip position under the pointer stays put while the view is inside the clip.
    const View before { 2.0f, 0.4f };
    // The view at zoom 2 about 0.4 runs from 0.15 to 0.65, so 0.7 of the way across is clip
    // position 0.5, and it must still be 0.5 after the zoom.
    const float m = 0.7f;
    const auto after = zoomedAbout (before, m, 0.25f);
    EXPECT_NEAR (after.positionAt (m), before.positionAt (m), 1.0e-5f);

    const auto right = scrolled ({ 4.0f, 0.5f }, 1.0f);
    // One unit scrolls by 0.6 of the visible width: at zoom 4 that is 0.15, from 0.5 to 0.65.
    EXPECT_FLOAT_EQ (right.centre, 0.5f + 0.6f / 4.0f);
    EXPECT_FLOAT_EQ (right.zoom, 4.0f);
    // At zoom 4 half the view is 0.125 wide, so the centre can go no further than 0.875.
    EXPECT_FLOAT_EQ (scrolled ({ 4.0f, 0.5f }, 10.0f).centre, 0.875f) << "the view stays inside the clip";
    EXPECT_FLOAT_EQ (scrolled ({ 1.0f, 0.5f }, -3.0f).centre, 0.5f) << "nothing to scroll at 1x";
}

TEST (WaveformGeometry, TrimHistoryGainTextsAndCropBars)
{
    TrimHistory history;
    // The steps carry ids 1 to 33, which shows below which of them was dropped.
    for (int i = 1; i <= 33; ++i)
        history.push ({ 0.01f * (float) i, 1.0f, i });
    EXPECT_EQ (history.undoCount(), 32u) << "the 33rd step drops the oldest";
    TrimStep step;
    int undone = 0;
    // With false the history is walked back; a take that finds nothing returns false and leaves
    // the last step in place.
    while (history.take (false, {}, step))
        ++undone;
    EXPECT_EQ (undone, 32);
    // Id 1 fell out at the 33rd push, so the last step that can be undone is id 2.
    EXPECT_EQ (step.editId, 2);
    EXPECT_TRUE (history.take (true, {}, step)) << "undone steps can be redone";

    // The text shows the second number, the first being the change just made. Zero has no sign,
    // and the lowest case reads as mute instead of a figure.
    EXPECT_EQ (gainMessage (1.0f, 3.0f), "+3.0 dB  (selecao)");
    EXPECT_EQ (gainMessage (-1.0f, -1.0f), "-1.0 dB  (selecao)");
    EXPECT_EQ (gainMessage (-60.0f, -59.0f), "MUDO  (selecao)");
    EXPECT_EQ (gainMessage (-3.0f, 0.0f), "0.0 dB  (selecao)");

    // One bar leaves nothing to choose from, so the menu offers none; more are listed up to 16. No
    // sample or a negative count also gives 0.
    const std::tuple<bool, int, int> crops[] = { { true, 1, 0 }, { true, 24, 16 }, { true, 4, 4 }, { false, 8, 0 }, { true, -5, 0 } };
    for (auto [hasSample, bars, expected] : crops)
        EXPECT_EQ (cropMenuBars (hasSample, bars), expected) << bars;
}

//==============================================================================
TEST_F (WaveformEditor, ClicksOnPeakReadoutsResetTheirHoldsOnly)
{
    PeerMouse mouse (*editor);
    // Gives each hold a value other than zero, so that a reset can be told from a hold that was
    // left alone.
    for (auto& peak : processor.meters.peakHold)
        peak = 0.5f;
    editor->master.peakDb = 3.0f;
    // Row 1 starts at 180 + 56, and 9 more is inside its readout.
    mouse.press ({ 320.0f, 180.0f + 56.0f + 9.0f });   // row 1's readout: BASS
    mouse.release ({ 320.0f, 180.0f + 56.0f + 9.0f });
    // Row 1 shows channel 5, so hold 5 is cleared while hold 0, the selected row's, stays.
    EXPECT_EQ (processor.meters.peakHold[5].load(), 0.0f);
    EXPECT_EQ (processor.meters.peakHold[0].load(), 0.5f);
    EXPECT_EQ (editor->selectedRow, 0) << "the click selects no row";
    // The master readout, whose click clears hold 9 and the editor's own master peak together.
    mouse.press ({ 1720.0f, 470.0f });
    mouse.release ({ 1720.0f, 470.0f });
    EXPECT_EQ (processor.meters.peakHold[9].load(), 0.0f);
    EXPECT_EQ (editor->master.peakDb, -100.0f);
    EXPECT_EQ (processor.meters.peakHold[2].load(), 0.5f);
}

TEST_F (WaveformEditor, ToolbarFadesRepeatAndDragMode)
{
    PeerMouse mouse (*editor);
    EXPECT_EQ (editor->fadeOutDial.getTextFromValue (editor->fadeOutDial.getValue()), "0%");
    // The slider's first child is its text box. Reading it shows what is really displayed, which
    // can differ from what the conversion function returns.
    const auto* box = dynamic_cast<juce::Label*> (editor->fadeOutDial.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "0%") << "the text box shows percent from the start";
    // A synchronous notification runs the change handler inside the call, so the processor can be
    // checked on the next line.
    editor->fadeInDial.setValue (0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.laneCopy (kick).fadeIn, 0.1f);
    // Ctrl+click beside another row's lane groups it with the selected row: it takes the same fades.
    processor.installPreparedSampleForTesting (5, loopOf (rampBuffer()));
    mouse.press ({ 15.0f, EditorLayout::rowTop (1) + 27.0f }, ctrl);
    mouse.release ({ 15.0f, EditorLayout::rowTop (1) + 27.0f });
    // The clicked row joins the group, but the selected row stays the one being edited.
    EXPECT_TRUE (editor->rowSelected[1]);
    EXPECT_EQ (editor->selectedRow, 0);

    // The fade-in dot sits at 10 % of the played region, 6 units below the lane top.
    mouse.pressDragRelease ({ laneX + 0.1f * laneWidth, EditorLayout::rowTop (0) + 9.0f }, at (0.9f, true));
    // The drag ends at 0.9, far beyond the limit. Stopping each fade below one half keeps a
    // fade-in and a fade-out from overlapping.
    EXPECT_FLOAT_EQ (processor.laneCopy (kick).fadeIn, 0.49f) << "a fade stops at 49 %";
    EXPECT_FLOAT_EQ (processor.laneCopy (5).fadeIn, 0.49f);
    EXPECT_EQ (editor->fadeInDial.getTextFromValue (0.25), "25%");
    // Typed text is read as percent, with or without the sign: 12 means 0.12.
    EXPECT_NEAR (editor->fadeInDial.getValueFromText ("12"), 0.12, 1.0e-9);

    editor->repeatButton.triggerClick();
    // triggerClick only posts the click, so the messages have to run before the state is checked.
    settle();
    EXPECT_TRUE (processor.isLaneRepeatEnabled (kick));
    EXPECT_EQ (editor->repeatButton.getButtonText(), "REPEAT ON");
    editor->repeatCycleBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLaneRepeatCycle (kick), 8);

    editor->dragModeButton.triggerClick();
    settle();
    EXPECT_TRUE (editor->laneEditing.moveMode);
    EXPECT_EQ (editor->dragModeButton.getButtonText(), "MOVE");
}

TEST_F (WaveformEditor, LaneDragsCopyOrMixOntoAnotherRowAndTheDropCanBeUndone)
{
    PeerMouse mouse (*editor);
    // A point inside row 2's lane, which is empty at the start and therefore shows plainly whether
    // a drop took place.
    const juce::Point<float> rowTwo { 700.0f, EditorLayout::rowTop (2) + 20.0f };

    // Dropping on its own row does nothing.
    mouse.press (at (0.5f), ctrl);
    mouse.dragTo (at (0.7f), ctrl);
    mouse.release (at (0.7f));
    EXPECT_EQ (processor.laneCopy (hiHat).playBuffer, nullptr);

    mouse.press (at (0.5f), ctrl);
    mouse.dragTo (rowTwo, ctrl);
    // The target is followed during the drag, before the button is released.
    EXPECT_EQ (editor->laneEditing.laneDragTarget, 2);
    // The release carries no modifier: what kind of drag it is was settled while Ctrl was held.
    mouse.release (rowTwo);
    EXPECT_EQ (editor->selectedRow, 2) << "the target row is selected";
    // Must stop the test on null, as played() would follow the pointer.
    ASSERT_NE (processor.laneCopy (hiHat).playBuffer, nullptr);
    EXPECT_TRUE (sameAudio (played (hiHat), *clip));

    // The first argument is the row, the second chooses redo over undo. The drop is one step in
    // the history of the row it landed on, not of the source row.
    editor->laneEditing.undoRedoEdit (2, false);
    EXPECT_EQ (processor.laneCopy (hiHat).playBuffer, nullptr) << "UNDO on the row gives its old content back";
    editor->laneEditing.undoRedoEdit (2, true);
    ASSERT_NE (processor.laneCopy (hiHat).playBuffer, nullptr);

    // A selection carried mostly upwards mixes that piece into the row it is dropped on.
    editor->selectChannel (0);
    select (0.0f, 0.5f);
    mouse.press (at (0.25f));
    // One pixel across and ten down: a mostly vertical first move turns the press inside the
    // selection into carrying that piece, not into drawing a new selection.
    mouse.dragTo (at (0.25f).translated (1.0f, 10.0f));
    mouse.dragTo (rowTwo);
    mouse.release (rowTwo);
    // Row 2 already held a copy of the clip, so the mixed half is twice the original while the
    // other half stays as it was.
    EXPECT_FLOAT_EQ (sampleAt (0.25f, hiHat), 2.0f * original (0.25f));
    EXPECT_FLOAT_EQ (sampleAt (0.75f, hiHat), original (0.75f));
    EXPECT_TRUE (sameAudio (played(), *clip)) << "the source is untouched";

    // A plain selection drag that strays off its row becomes a drop of the whole lane.
    editor->selectChannel (0);
    // Gives the source an edit log. A mixed piece would not bring it along, so finding it on the
    // target shows that the whole lane was dropped.
    processor.editClip (kick, LaneEditingController::editReverse, 0.0f, 1.0f, 0.0f);
    mouse.press (at (0.1f));
    mouse.dragTo (rowTwo);
    mouse.release (rowTwo);
    const auto target = processor.laneCopy (hiHat);
    // Guards back(), which must not be called on an empty list.
    ASSERT_FALSE (target.editOps.empty());
    EXPECT_EQ (target.editOps.back().type, editOpReverse) << "the whole lane came along with its edit log";
    EXPECT_EQ (target.editOps.size(), processor.laneCopy (kick).editOps.size());
}

TEST_F (WaveformEditor, TheWheelZoomsAboutThePointerAndShiftScrolls)
{
    PeerMouse mouse (*editor);
    const auto pointer = at (0.25f);
    mouse.wheel (pointer, 0.0f, 0.25f);
    EXPECT_NEAR (editor->waveZoom, 1.35f, 1.0e-4f);
    EXPECT_NEAR (editor->laneEditing.pixelToLanePosition (pointer.x), 0.25f, 1.0e-4f) << "the clip under the pointer stays put";
    EXPECT_EQ (editor->zoomLabel.getText(), "ZOOM 1.35x");
    // More than enough events to pass the limit, which holds the zoom at 8.
    for (int i = 0; i < 20; ++i)
        mouse.wheel (pointer, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ (editor->waveZoom, 8.0f);

    const float centre = editor->zoomCentre;
    mouse.wheel (pointer, 0.0f, -0.1f, shift);
    EXPECT_FLOAT_EQ (editor->waveZoom, 8.0f);
    // Scrolling moves by 0.6 of the view for each unit: 0.1 * 0.6 / 8 = 0.0075 to the right for a
    // negative delta. The zoom stays as it was.
    EXPECT_NEAR (editor->zoomCentre, centre + 0.1f * 0.6f / 8.0f, 1.0e-5f);
    // Each row keeps a zoom of its own, so this 8 belongs to row 0 and does not carry over to row
    // 1 below.
    EXPECT_FLOAT_EQ (editor->rowZoom[0], 8.0f);

    // The wheel over another row's lane with audio selects that row first.
    processor.installPreparedSampleForTesting (5, loopOf (rampBuffer()));
    // Lets the editor take in the audio that was installed behind its back.
    editor->refreshSampleLabels();
    mouse.wheel (at (0.5f, false, 1), 0.0f, 0.25f);
    EXPECT_EQ (editor->selectedRow, 1);
    // Row 1 starts from its own 1x and not from row 0's 8x, so one step gives 1.35.
    EXPECT_NEAR (editor->waveZoom, 1.35f, 1.0e-4f);
    mouse.wheel (at (0.5f, false, 3), 0.0f, 0.25f);
    EXPECT_EQ (editor->selectedRow, 1) << "a row without audio ignores the wheel";
    editor->toggleMixer();
    mouse.wheel (at (0.5f, false, 1), 0.0f, 0.25f);
    EXPECT_NEAR (editor->waveZoom, 1.35f, 1.0e-4f) << "the mixer page hides the lanes from the wheel";
    editor->toggleMixer();

    // Zooming in from the whole clip with the slider goes to the play head.
    editor->selectChannel (2);
    editor->selectChannel (0);
    // Back to the whole clip first, because the jump to the play head happens when zooming in from
    // 1x.
    editor->zoomSlider.setValue (1.0, juce::sendNotificationSync);
    editor->selectedWaveform.playPosition = 0.8;
    editor->zoomSlider.setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (editor->zoomCentre, 0.8f);
    EXPECT_TRUE (sameAudio (played(), *clip)) << "zoom changes no audio";
}

//==============================================================================
TEST_F (WaveformEditor, FlipVariesTheRowAndUndoGoesBack)
{
    // A variation may come out as the loop itself; another press gives another one.
    int flips = 0;
    // Variations are random enough to repeat the loop, so up to eight are tried; the bound keeps
    // the test from running for ever.
    while (flips < 8 && sameAudio (played(), *clip))
    {
        editor->laneEditing.flipRow (0);
        ++flips;
    }
    EXPECT_FALSE (sameAudio (played(), *clip));
    // One undo for each flip, counting those that changed nothing audible, because each is a step
    // of its own.
    for (int i = 0; i < flips; ++i)
        editor->laneEditing.undoRedoEdit (0, false);
    EXPECT_TRUE (sameAudio (played(), *clip));
    // The row's FLIP and UNDO buttons, and the mixer strip's, which click them.
    editor->rows[0].flipButton.triggerClick();
    settle();
    // The earlier flips were all undone, so this one is the only step in the history.
    EXPECT_EQ (processor.laneCopy (kick).editUndo.size(), 1u);
    editor->mixer.pressRowButton (0, VantrelMixer::undoButton);
    settle();
    EXPECT_TRUE (sameAudio (played(), *clip));
    editor->mixer.pressRowButton (0, VantrelMixer::redoButton);
    settle();
    // Redo puts the step back on the undo list, ready for the row's own button below.
    EXPECT_EQ (processor.laneCopy (kick).editUndo.size(), 1u);
    editor->rows[0].undoButton.triggerClick();
    settle();
    EXPECT_TRUE (sameAudio (played(), *clip));
    // Row numbers on either side of the valid range must be ignored and not used as an index.
    for (int bad : { -1, 9 })
        editor->laneEditing.flipRow (bad);
    editor->laneEditing.flipRow (3);   // an empty row
    EXPECT_TRUE (sameAudio (played(), *clip));
}

//==============================================================================
TEST_F (WaveformEditor, KeyboardMap)
{
    juce::TextEditor field;
    EXPECT_FALSE (key (juce::KeyPress ('r'), &field)) << "typing is never a shortcut";
    EXPECT_TRUE (sameAudio (played(), *clip));

    // TAB shows the mixer; while it shows only TAB and Escape are taken.
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (editor->mixer.isVisible());
    EXPECT_TRUE (editor->mixerButton.getToggleState());
    EXPECT_FALSE (key (juce::KeyPress ('r')));
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->mixer.isVisible());
    // The second press takes back the first, so TAB closes the page as well as Escape does.
    key (juce::KeyPress (juce::KeyPress::tabKey));
    key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_FALSE (editor->mixer.isVisible());

    // Without a selection Delete and Up pass on; Alt+S splits in the middle.
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (key (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (key (juce::KeyPress ('s', alt, 0)));
    // With no selection and no pointer to go by, the split falls at 0.5.
    EXPECT_EQ (processor.laneCopy (kick).cuts, std::vector<float> { 0.5f });

    // Alt+Shift+Right nudges by a sixteenth of the bar, Alt+Left by a beat.
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::rightKey, alt.withFlags (juce::ModifierKeys::shiftModifier), 0)));
    EXPECT_FLOAT_EQ (processor.getSlip (kick), 1.0f / 16.0f);
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::leftKey, alt, 0)));
    // The nudges add up: 1/16 - 1/4 = -0.1875, where a negative slip means earlier.
    EXPECT_FLOAT_EQ (processor.getSlip (kick), 1.0f / 16.0f - 0.25f);
    EXPECT_TRUE (key (juce::KeyPress ('z', ctrl, 0)));
    // A capital Z counts as the same shortcut, as a key press may report either letter. Two nudges
    // need two undos.
    EXPECT_TRUE (key (juce::KeyPress ('Z', ctrl, 0)));
    EXPECT_FLOAT_EQ (processor.getSlip (kick), 0.0f) << "Ctrl+Z undoes the nudges";

    struct Case { juce::KeyPress press; bool consumed; };
    select (0.5f, 0.75f);
    // The modifiers have to match exactly: Ctrl+Alt+C and Shift+R are passed on although Ctrl+C
    // and a plain R are commands. A key that is not used returns false, so the host can have it.
    const Case shortcuts[] = {
        { juce::KeyPress ('c', ctrl, 0), true },        { juce::KeyPress ('c', ctrl.withFlags (juce::ModifierKeys::altModifier), 0), false },
        { juce::KeyPress ('q', ctrl, 0), false },       { juce::KeyPress ('R', shift, 0), false },
        { juce::KeyPress ('x', alt, 0), false },        { juce::KeyPress ('q'), false },
    };
    for (const auto& c : shortcuts)
        EXPECT_EQ (key (c.press), c.consumed) << c.press.getTextDescription();
    // The one command taken in the list was a copy, which leaves the audio alone.
    EXPECT_TRUE (sameAudio (played(), *clip));

    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::upKey, shift, 0)));
    EXPECT_EQ (editor->laneEditing.laneMessage, "+3.0 dB  (selecao)");
    EXPECT_TRUE (key (juce::KeyPress ('r')));
    // Reversing 0.5 to 0.75 mirrors positions about its middle, so 0.55 now holds what was at 0.5
    // + 0.75 - 0.55 = 0.7, with the gain of the key before.
    EXPECT_NEAR (sampleAt (0.55f), original (0.7f) * juce::Decibels::decibelsToGain (3.0f), 1.0e-5f) << "boosted, then reversed";
    select (0.5f, 0.75f);
    EXPECT_TRUE (key (juce::KeyPress (juce::KeyPress::backspaceKey)));
    // Deleting silences the piece and does not close the gap.
    EXPECT_FLOAT_EQ (sampleAt (0.6f), 0.0f);
    select (0.0f, 0.25f);
    EXPECT_TRUE (key (juce::KeyPress ('x', ctrl, 0)));
    // Pasting starts at the edit cursor: the piece cut from 0 to 0.25 lands on the stretch just
    // silenced, and 0.6 holds what was at 0.1.
    editor->laneEditing.editCursor = 0.5f;
    EXPECT_TRUE (key (juce::KeyPress ('v', ctrl, 0)));
    EXPECT_FLOAT_EQ (sampleAt (0.6f), original (0.1f));

    // Any key closes the message card first.
    editor->showNotice (0, "SAVED", "Done.", {}, false);
    // The key counts as used although it only closed the card, so it does not reach the host
    // either.
    EXPECT_TRUE (key (juce::KeyPress ('r')));
    EXPECT_FALSE (editor->notice.isVisible());
    EXPECT_FLOAT_EQ (sampleAt (0.6f), original (0.1f)) << "the key only closed the card";
}

TEST_F (WaveformEditor, TheLaneMenuThroughItsPresenter)
{
    PeerMouse mouse (*editor);
    // A loop of 24 bars, longer than the bar list can show, to reach the limit of 16.
    processor.installPreparedSampleForTesting (kick, loopOf (clip, 24));
    editor->selectChannel (0);
    select (0.25f, 0.5f);
    // The answer is still 0 here, so the menu is recorded and nothing is run.
    mouse.rightPress (at (0.375f));
    mouse.release (at (0.375f));
    ASSERT_FALSE (lastMenu.empty());
    // Shortcuts go in the items' own column, never into the captions.
    const std::map<int, const char*> shortcuts {
        { 1, "Alt+click" }, { 2, "Ctrl+C" }, { 3, "Ctrl+X" }, { 4, "Ctrl+V" }, { 5, "Ctrl+D" }, { 6, "Del" },
        { 7, "R" }, { 8, "N" }, { 12, "Ctrl+Z" }, { 13, "Ctrl+Y" },
        { 40, "Alt+Left" }, { 41, "Alt+Right" }, { 42, "Alt+Shift+Left" }, { 43, "Alt+Shift+Right" },
    };
    for (const auto& [id, item] : lastMenu)
    {
        EXPECT_FALSE (item.text.containsChar ('\t')) << id;
        // An id that is missing from the table must have no shortcut, so a new shortcut has to be
        // entered there too.
        EXPECT_EQ (item.shortcut, juce::String (shortcuts.count (id) != 0 ? shortcuts.at (id) : "")) << id;
    }
    EXPECT_EQ (lastMenu[1].text, "Split here");
    EXPECT_EQ (lastMenu[43].text, "Later by 1/16");
    EXPECT_TRUE (lastMenu[2].enabled) << "the click was inside the selection, which stays";
    // Bar n has the id 20 + n, so 36 is bar 16 and 37 would be bar 17.
    EXPECT_TRUE (lastMenu.count (36) == 1 && lastMenu.count (37) == 0) << "a 24-bar loop lists bars 1 to 16";
    EXPECT_EQ (lastMenu[36].text, "Bar 16");
    EXPECT_FALSE (lastMenu[90].enabled) << "no file behind the sample";

    // Outside the selection it is dropped; the answer runs at the clicked position.
    menuAnswer = 1;
    mouse.rightPress (at (0.75f));
    // Copying needs a selection, so the item is disabled once the click has dropped it.
    EXPECT_FALSE (lastMenu[2].enabled);
    EXPECT_EQ (processor.laneCopy (kick).cuts, std::vector<float> { 0.75f });

    struct Case { int id; float start, end; std::function<bool()> check; };
    // The rows run in order on the same clip and build on each other: 11 takes back the trim of
    // 10, and 12 the nudge of 43. Id 22 is bar 2, which starts at 1/24 of the loop. A sixteenth of
    // one bar is 1 / (16 * 24) of the clip.
    const Case answers[] = {
        { 56, 0.0f, 0.125f, [&] { return played().getMagnitude (0, 100, 300) == 0.0f; } },
        { 9, -1.0f, -1.0f, [&] { return editor->laneEditing.selectionStart == 0.0f && editor->laneEditing.selectionEnd == 1.0f; } },
        { 10, 0.5f, 0.75f, [&] { return editor->selectedWaveform.trimStart == 0.5f; } },
        { 11, -1.0f, -1.0f, [&] { return editor->selectedWaveform.trimStart == 0.0f; } },
        { 22, -1.0f, -1.0f, [&] { return std::abs (editor->selectedWaveform.trimStart - 1.0f / 24.0f) < 1.0e-6f; } },
        { 43, -1.0f, -1.0f, [&] { return std::abs (processor.getSlip (kick) - 1.0f / (16.0f * 24.0f)) < 1.0e-6f; } },
        { 12, -1.0f, -1.0f, [&] { return processor.getSlip (kick) == 0.0f; } },
    };
    for (const auto& c : answers)
    {
        // Set anew for each row, as a command may change the selection.
        select (c.start, c.end);
        editor->laneEditing.waveformMenuChosen (c.id, 0.5f);
        settle();
        EXPECT_TRUE (c.check()) << "menu id " << c.id;
    }

    // Ids outside the table and broken positions do nothing.
    const auto before = played();
    // Dismissal, numbers next to and between the groups of items, a negative one and the largest
    // int.
    for (int bad : { 0, 14, 19, 37, 44, 57, 89, 91, -1, INT_MAX })
        editor->laneEditing.waveformMenuChosen (bad, 0.5f);
    // Splitting is a valid command, so here it is the position alone that must stop it.
    editor->laneEditing.waveformMenuChosen (1, std::nanf (""));
    EXPECT_TRUE (sameAudio (played(), before));
    EXPECT_TRUE (launches.empty());
}

TEST_F (WaveformEditor, ShowInExplorerOpensTheFolderThroughAnArgumentVector)
{
    // A folder name with shell syntax and a file name with a leading dash: if a shell ever saw the
    // path, it would not come through as written.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("$(touch x) -rf");
    folder.createDirectory();
    const auto file = folder.getChildFile ("-kick `id`.wav");
    file.replaceWithText ("not audio");
    // Sets the path alone, without loading; the file's content plays no part here.
    processor.editLane (kick, [&] (LaneState& l) { l.samplePath = file.getFullPathName(); });

    menuAnswer = 0;
    editor->showWaveformMenu (at (0.5f));
    EXPECT_TRUE (lastMenu[90].enabled);
    editor->laneEditing.waveformMenuChosen (90, 0.5f);
    ASSERT_EQ (launches.size(), 1u);
    // The folder that holds the file is opened, not the file, and its name arrives unchanged as
    // one argument.
    EXPECT_EQ (launches[0], juce::StringArray ("xdg-open", folder.getFullPathName()));

    // A relative path, one that looks like an option and an empty one must each start nothing, so
    // the count stays at the one launch from before.
    for (const juce::String path : { "relative/kick.wav", "-rf", "" })
    {
        processor.editLane (kick, [&] (LaneState& l) { l.samplePath = path; });
        editor->laneEditing.waveformMenuChosen (90, 0.5f);
    }
    EXPECT_EQ (launches.size(), 1u);
    folder.deleteRecursively();
}

TEST_F (WaveformEditor, DoubleClickSplitsAndTinyClipsRefuseEveryCommand)
{
    PeerMouse mouse (*editor);
    // The handler is called directly with a click count of 2, because the mouse helper spaces its
    // events so that they do not make a double click.
    editor->mouseDoubleClick (mouseEventAt (*editor, at (0.25f), 2));
    EXPECT_EQ (processor.laneCopy (kick).cuts, std::vector<float> { 0.25f });

    // No buffer at all, a single frame and two frames: the lengths where a range can shrink to
    // nothing.
    for (int n : { 0, 1, 2 })
    {
        // Empties the edit log together with the audio, so an entry found later was added by the
        // commands below.
        processor.editLane (kick, [n] (LaneState& l) {
            l.playBuffer = n == 0 ? nullptr : rampBuffer (n);
            l.editOps.clear();
        });
        // Selecting the row again makes the editor take over the replaced clip.
        editor->selectChannel (0);
        select (0.0f, 1.0f);
        for (int op : { 0, 1, 2, 3, 4, 6, 7, 8 })
            editor->laneEditing.editSelection (op);
        editor->laneEditing.changeSelectionGain (6.0f);
        // Two frames are enough for a command to run, so the log is checked only for the shorter
        // clips.
        if (n < 2)
        {
            EXPECT_TRUE (processor.laneCopy (kick).editOps.empty()) << "no clip command runs on " << n << " frames";
        }

        editor->laneEditing.nudgeSelection (4);
        editor->laneEditing.cropToBar (2);
        key (juce::KeyPress ('r'));
        // The gestures follow in turn: drawing a selection, dragging along the fade handles'
        // height, dropping on another row and zooming.
        mouse.pressDragRelease (at (0.1f), at (0.9f));
        mouse.pressDragRelease (at (0.5f, true), at (0.9f, true));
        mouse.pressDragRelease (at (0.5f), { 700.0f, EditorLayout::rowTop (4) });
        mouse.wheel (at (0.5f), 0.0f, 1.0f);
        const auto lane = processor.laneCopy (kick);
        // An absent buffer counts as length 0, which lets one check cover all three cases.
        EXPECT_EQ (lane.playBuffer != nullptr ? lane.playBuffer->getNumSamples() : 0, n) << "the clip keeps its length";
    }
}

TEST_F (WaveformEditor, LanePicturesFollowEveryChangeTheyShow)
{
    // A lane drawn from its kept picture must match one drawn afresh after every change it shows.
    const auto lane = [this] {
        // The area is worked out again for each picture, because the last change resizes the
        // window.
        return editor->createComponentSnapshot (LaneImageCache::pixelArea (editor->frame(), 0), true, 1.0f);
    };
    // The changes add up from row to row, and the clip edit works on the selection made before it,
    // so the order matters.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "trim", [this] { editor->laneEditing.setTrim (0.25f, 0.75f); } },
        { "zoom", [this] { editor->zoomSlider.setValue (3.0, juce::sendNotificationSync); } },
        { "selection", [this] { editor->laneEditing.selectionStart = 0.3f; editor->laneEditing.selectionEnd = 0.45f; } },
        { "fade", [this] { editor->fadeInDial.setValue (0.3, juce::sendNotificationSync); } },
        { "clip edit", [this] { editor->laneEditing.editSelection (LaneEditingController::editCut); } },
        { "window size", [this] { editor->setSize (1300, 667); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        // Drawing the lane here also fills the cache, so the next picture would be stale if the
        // change went unnoticed.
        const auto before = lane();
        change();
        editor->refreshSampleLabels();
        const auto kept = lane();
        // The change must be visible, or the comparison below would pass without testing anything.
        EXPECT_FALSE (samePixels (before, kept));
        // An empty cache forces the next picture to be drawn from the current state.
        editor->laneImages = LaneImageCache();
        EXPECT_TRUE (samePixels (kept, lane()));
    }
}
