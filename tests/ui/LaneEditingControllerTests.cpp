// The lane-editing controller without a window: gestures in the lane's pixels at the design size
// (scale 1, no offset), the clip commands and their undo, each on a real processor with the clip's
// audio checked afterwards.
#include "RampLoop.h"
#include "generation/ClipEditTestSupport.h"
#include "generation/LaneContentHistory.h"
#include "support/PackSample.h"
#include "support/ProcessorProbe.h"
#include "ui/editor/LaneEditingController.h"

#include <gtest/gtest.h>

using namespace WaveformGeometry;
using clipfixtures::sameAudio;

namespace
{
constexpr int kick = 0;   // the channel of row 0 in the default row order
constexpr std::array<int, 9> defaultRowChannels { 0, 5, 2, 1, 3, 4, 6, 7, 8 };

/** Sends a gesture's press, drags and release to the controller, as the window's mouse handlers do. */
struct LaneMouse
{
    LaneEditingController& lane;

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}) { lane.press (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys = {}) { lane.drag (p); }
    void release (juce::Point<float> p) { lane.release (p); }
    void pressDragRelease (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        dragTo (to);
        release (to);
    }
};

/** A ramp loop on row 0 (KICK) and the controller over a window record of the design size, at zoom 1,
    with SNAP on and the automatic grid, as the window starts. */
struct LaneEditing : ::testing::Test
{
    ProcessorProbe processor;
    SharedAudioBuffer clip = rampBuffer();
    LaneWaveform selected;
    juce::Slider fadeIn, fadeOut;
    juce::ToggleButton snap;
    juce::ComboBox grid;
    LaneEditingController lane { processor, selected, { fadeIn, fadeOut, snap, grid } };
    int row = 0;

    void SetUp() override
    {
        processor.installPreparedSampleForTesting (kick, loopOf (clip));
        snap.setToggleState (true, juce::dontSendNotification);
        auto& w = lane.window;
        w.frame = [] { return EditorLayout::Frame::forSize (1752, 898); };
        w.view = [] { return View {}; };
        w.selectedRow = [this] { return row; };
        w.channelOfRow = [] (int r) { return defaultRowChannels[(size_t) juce::jlimit (0, 8, r)]; };
        w.selectRow = [this] (int r) { selectRow (r); };
        w.rowsChanged = w.keysChanged = w.repaint = w.grabFocus = [] {};
        w.setCursor = [] (juce::MouseCursor::StandardCursorType) {};
        w.clickToolbar = [] (LaneEditingController::ToolbarButton) {};
        selectRow (0);
    }

    /** What the window's row selection does to the lane: the row's waveform comes in, the selection goes. */
    void selectRow (int r)
    {
        row = r;
        lane.refreshSelectedWaveform();
        lane.selectionStart = lane.selectionEnd = -1.0f;
    }

    /** Pixel of clip position p on row 0's lane at zoom 1; y in the lower part unless `top`. */
    static juce::Point<float> at (float p, bool top = false)
    {
        return { laneX + p * laneWidth, EditorLayout::rowTop (0) + (top ? 6.0f : 40.0f) };
    }

    juce::AudioBuffer<float> played (int l = kick) { return *processor.laneCopy (l).playBuffer; }
    float sampleAt (float p, int l = kick) { return played (l).getSample (0, (int) (p * (float) frames)); }
    float original (float p) { return clip->getSample (0, (int) (p * (float) frames)); }

    void select (float a, float b)
    {
        lane.selectionStart = a;
        lane.selectionEnd = b;
    }
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
} // namespace

//==============================================================================
TEST_F (LaneEditing, ClickSnapsToTheGridAndDragSelects)
{
    LaneMouse mouse { lane };
    mouse.press (at (0.3f));
    EXPECT_FLOAT_EQ (lane.selectionStart, 19.0f / 64.0f) << "one bar, NARROW (AUTO), zoom 1: a 1/64 grid";
    EXPECT_FLOAT_EQ (lane.editCursor, 19.0f / 64.0f);
    mouse.dragTo (at (0.6f));
    mouse.release (at (0.6f));
    EXPECT_FLOAT_EQ (lane.selectionEnd, 38.0f / 64.0f);
    EXPECT_LT (lane.pressPosition, 0.0f) << "the snap marker goes with the gesture";

    mouse.pressDragRelease (at (0.8f), at (0.8f));
    EXPECT_FLOAT_EQ (lane.editCursor, 51.0f / 64.0f);
    EXPECT_FALSE (selectionExists (lane.selectionStart, lane.selectionEnd)) << "a click leaves an empty selection";
    EXPECT_TRUE (sameAudio (played(), *clip)) << "selecting changes no audio";
}

TEST_F (LaneEditing, TrimHandlesStopShortOfEachOtherAndTheRegionKeepsItsLength)
{
    LaneMouse mouse { lane };
    const auto trims = [&] { return std::pair { selected.trimStart, selected.trimEnd }; };
    struct Case { float start, end; float grab; bool top; float to; float expectedStart, expectedEnd; };
    const Case cases[] = {
        { 0.2f, 0.6f, 0.2f, false, 1.0f, 0.59f, 0.6f },   // start dragged past the end
        { 0.2f, 0.6f, 0.6f, false, 0.0f, 0.2f, 0.21f },   // end dragged past the start
        { 0.2f, 0.4f, 0.3f, true, 1.0f, 0.8f, 1.0f },     // the repeat region dragged right
        { 0.2f, 0.4f, 0.3f, true, 0.0f, 0.0f, 0.2f },     // and left
    };
    processor.setLaneRepeatEnabled (kick, true);
    for (const auto& c : cases)
    {
        processor.setLaneTrim (kick, c.start, c.end);
        selectRow (0);
        mouse.pressDragRelease (at (c.grab, c.top), at (c.to, c.top));
        EXPECT_NEAR (trims().first, c.expectedStart, 1.0e-5f) << c.grab << " -> " << c.to;
        EXPECT_NEAR (trims().second, c.expectedEnd, 1.0e-5f) << c.grab << " -> " << c.to;
    }

    // Each handle gesture was one trim step: undo walks back through them.
    lane.undoRedoEdit (0, false);
    EXPECT_NEAR (trims().first, 0.2f, 1.0e-5f);
    EXPECT_NEAR (trims().second, 0.4f, 1.0e-5f);
}

TEST_F (LaneEditing, AMovedSelectionKeepsItsLengthAtBothEndsAndMovesTheAudio)
{
    LaneMouse mouse { lane };
    select (0.25f, 0.5f);
    mouse.pressDragRelease (at (0.375f), at (1.0f));
    EXPECT_FLOAT_EQ (lane.selectionStart, 0.75f);
    EXPECT_FLOAT_EQ (lane.selectionEnd, 1.0f);
    EXPECT_FLOAT_EQ (sampleAt (0.875f), original (0.375f)) << "the piece moved";
    EXPECT_FLOAT_EQ (sampleAt (0.375f), 0.0f) << "and left silence behind";

    // Drag events that land on the same grid position do not render the clip again.
    mouse.press (at (0.875f));
    mouse.dragTo (at (0.5f));
    const auto rendered = processor.laneCopy (kick).playBuffer;
    mouse.dragTo (at (0.501f));
    EXPECT_EQ (processor.laneCopy (kick).playBuffer, rendered);
    mouse.dragTo (at (0.0f));
    mouse.release (at (0.0f));
    EXPECT_FLOAT_EQ (lane.selectionStart, 0.0f);
    EXPECT_FLOAT_EQ (lane.selectionEnd, 0.25f);
    EXPECT_FLOAT_EQ (sampleAt (0.125f), original (0.375f));

    lane.undoRedoEdit (0, false);
    lane.undoRedoEdit (0, false);
    EXPECT_TRUE (sameAudio (played(), *clip)) << "each move is one undo step";
}

TEST_F (LaneEditing, ADragInTheTopOfTheLaneSlidesTheClipByWholeCells)
{
    LaneMouse mouse { lane };
    ASSERT_FALSE (lane.moveMode) << "SELECT mode";
    mouse.pressDragRelease (at (0.5f, true), at (0.752f, true));
    EXPECT_FLOAT_EQ (processor.getSlip (kick), 0.25f) << "the slip snapped to the grid";
    EXPECT_FLOAT_EQ (sampleAt (0.5f), original (0.25f));
    EXPECT_FLOAT_EQ (sampleAt (0.1f), 0.0f) << "no wrap";

    // Shift flips the mode: a Shift drag in the lower part slides as well.
    mouse.pressDragRelease (at (0.5f), at (0.25f), shift);
    EXPECT_FLOAT_EQ (processor.getSlip (kick), 0.0f);
    EXPECT_FLOAT_EQ (sampleAt (0.5f), original (0.5f));
}

TEST_F (LaneEditing, CopyCutPasteDuplicateDeleteReverseAndNormalize)
{
    select (0.25f, 0.5f);
    lane.editSelection (LaneEditingController::editCopy);
    EXPECT_EQ (lane.laneMessage, "COPIADO");
    EXPECT_NEAR ((double) (lane.laneMessageUntil - juce::Time::getMillisecondCounter()), 900.0, 50.0);
    EXPECT_FLOAT_EQ (lane.selectionEnd, 0.5f) << "copy keeps the selection";

    // A clipboard longer than the rest of the clip fills only to its end and becomes the selection.
    lane.editCursor = 0.875f;
    select (-1.0f, -1.0f);
    lane.editSelection (LaneEditingController::editPaste);
    EXPECT_FLOAT_EQ (sampleAt (0.9f), original (0.275f));
    EXPECT_FLOAT_EQ (lane.selectionStart, 0.875f);
    EXPECT_FLOAT_EQ (lane.selectionEnd, 1.0f);
    EXPECT_FLOAT_EQ (lane.editCursor, 1.0f);

    select (0.0f, 0.125f);
    lane.editSelection (LaneEditingController::editCut);
    EXPECT_FLOAT_EQ (sampleAt (0.0625f), 0.0f);
    EXPECT_LT (lane.selectionStart, 0.0f) << "a cut clears the selection";

    select (0.5f, 0.625f);
    lane.editSelection (LaneEditingController::editDuplicate);
    EXPECT_FLOAT_EQ (sampleAt (0.6875f), original (0.5625f)) << "the copy lands at the range's end";
    EXPECT_FLOAT_EQ (lane.selectionStart, 0.625f);

    select (0.25f, 0.375f);
    lane.editSelection (LaneEditingController::editReverse);
    EXPECT_NEAR (sampleAt (0.25f), original (0.375f), 2.0f / 8192.0f);
    select (0.25f, 0.375f);
    lane.editSelection (LaneEditingController::editDelete);
    EXPECT_FLOAT_EQ (sampleAt (0.3f), 0.0f);
    select (-1.0f, -1.0f);
    lane.editSelection (LaneEditingController::editNormalize);
    EXPECT_NEAR (played().getMagnitude (0, 0, frames), 0.891f, 1.0e-3f) << "no selection normalizes the whole clip";

    // Zero-width selections do nothing, except paste and split.
    const auto before = played();
    select (0.5f, 0.5005f);
    for (int op : { 1, 2, 4, 6, 7, 8 })
        lane.editSelection (op);
    EXPECT_TRUE (sameAudio (played(), before));
}

TEST_F (LaneEditing, GainStepsShowTheirRunningTotalAndStopAtTheBoostLimit)
{
    select (0.25f, 0.5f);
    for (int i = 0; i < 3; ++i)
        lane.changeSelectionGain (1.0f);
    EXPECT_EQ (lane.laneMessage, "+3.0 dB  (selecao)");
    EXPECT_NEAR (sampleAt (0.375f) / original (0.375f), juce::Decibels::decibelsToGain (3.0f), 1.0e-3f);

    lane.laneMessageUntil = juce::Time::getMillisecondCounter() - 1;   // a pause of more than 1.4 s
    lane.changeSelectionGain (-1.0f);
    EXPECT_EQ (lane.laneMessage, "-1.0 dB  (selecao)");

    // A held Up key stops where one boost would stop.
    select (0.0f, 0.125f);
    lane.laneMessageUntil = 0;
    for (int i = 0; i < 40; ++i)
        lane.changeSelectionGain (1.0f);
    EXPECT_EQ (lane.laneMessage, "+18.0 dB  (selecao)");
    EXPECT_NEAR (sampleAt (0.0625f) / original (0.0625f), juce::Decibels::decibelsToGain (18.0f), 1.0e-2f);

    lane.changeSelectionGain (-60.0f);
    EXPECT_EQ (lane.laneMessage, "MUDO  (selecao)");
    EXPECT_EQ (played().getMagnitude (0, 100, 300), 0.0f);

    const auto before = played();
    select (-1.0f, -1.0f);
    lane.changeSelectionGain (3.0f);
    EXPECT_TRUE (sameAudio (played(), before)) << "no selection, no gain";
}

TEST_F (LaneEditing, TrimsAndClipEditsUndoInTheOrderTheyWereMade)
{
    select (0.0f, 0.25f);
    lane.editSelection (LaneEditingController::editCut);
    lane.setTrim (0.5f, 0.75f);
    lane.undoRedoEdit (0, false);
    EXPECT_FLOAT_EQ (selected.trimStart, 0.0f) << "the newer trim goes first";
    EXPECT_FLOAT_EQ (sampleAt (0.1f), 0.0f);
    lane.undoRedoEdit (0, false);
    EXPECT_TRUE (sameAudio (played(), *clip)) << "then the cut";
    lane.undoRedoEdit (0, true);
    EXPECT_FLOAT_EQ (sampleAt (0.1f), 0.0f);
    lane.undoRedoEdit (0, true);
    EXPECT_FLOAT_EQ (selected.trimStart, 0.5f);

    // With a content step waiting (a sample loaded over another), the first trim must not lose to it.
    processor.editLane (kick, [] (LaneState& l) { pushLaneContentHistory (l); });
    lane.setTrim (0.25f, 0.5f);
    lane.undoRedoEdit (0, false);
    EXPECT_FLOAT_EQ (selected.trimStart, 0.5f);
    EXPECT_EQ (processor.laneCopy (kick).contentUndo.size(), 1u) << "the sample was not swapped back";

    // Cropping: bar 3 of a four-bar loop; the crop of a one-bar loop is the whole clip.
    processor.installPreparedSampleForTesting (kick, loopOf (clip, 4));
    selectRow (0);
    lane.cropToBar (3);
    EXPECT_FLOAT_EQ (selected.trimStart, 0.5f);
    EXPECT_FLOAT_EQ (selected.trimEnd, 0.75f);
    lane.cropToBar (0);
    EXPECT_FLOAT_EQ (selected.trimEnd, 1.0f);
}

