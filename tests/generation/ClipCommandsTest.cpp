/*
 * Runs the clip commands of an audio processor on lanes filled with generated sound and compares
 * lane snapshots taken before and after. An edit that changes audio publishes a new playBuffer,
 * logs an entry in editOps and can be undone; replaying that log over sourceBuffer must give the
 * same audio, which is also how edits survive a change of tempo. Undo walks the lane's own edit
 * steps first and then its content history of earlier samples. Slip and move are gestures: a begin
 * call fixes the base state, and the drag calls after it are measured from there.
 */
#include "generation/ClipEditTestSupport.h"
#include "generation/GenerationTestSupport.h"
#include "generation/LaneContentHistory.h"
#include "generation/PatternFlip.h"
#include "generation/SliceVariation.h"
#include "support/AllocationCounter.h"
#include "support/PackSample.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace clipfixtures;

namespace
{
constexpr int loopLane = 8;

/** A processor with a noise loop in the TOP LOOP lane. */
struct ClipEditing : ::testing::Test
{
    GenerationProbe p;
    // Kept by the fixture so that tests can compare both the pointer and the samples with what the
    // lane plays. With 8192 frames, fractions such as 0.25 fall on whole frames: 2048.
    SharedAudioBuffer loop = noiseBuffer (8192, 2, 17);

    void SetUp() override { p.installPreparedSampleForTesting (loopLane, packSample (loop, true)); }

    LaneState lane (int index = loopLane) { return p.laneCopy (index); }
    // Returns a copy of the audio, because the lane snapshot that may own the buffer is gone when
    // the call ends.
    juce::AudioBuffer<float> played (int index = loopLane) { return *lane (index).playBuffer; }
};
} // namespace

TEST_F (ClipEditing, eachCommandLogsItsOpAndUndoStep)
{
    // Split takes an undo step without logging an op, since it leaves the audio alone; copy does
    // neither; duplicate is logged as a paste. Delete gets its range end first and must accept it.
    const struct { int command; float a, b, position; bool result; int32_t op; size_t undo; } rows[] = {
        { clipSplit, 0.3f, 0.5f, 0.0f, true, editOpNone, 1 },
        { clipCopy, 0.3f, 0.5f, 0.0f, true, editOpNone, 0 },
        { clipCut, 0.3f, 0.5f, 0.0f, true, editOpSilence, 1 },
        { clipPaste, 0.3f, 0.5f, 0.1f, false, editOpNone, 0 },   // nothing copied yet
        { clipDuplicate, 0.3f, 0.5f, 0.0f, true, editOpPaste, 1 },
        { clipRestoreOriginal, 0.0f, 0.0f, 0.0f, true, editOpRestore, 1 },
        { clipDelete, 0.5f, 0.3f, 0.0f, true, editOpSilence, 1 },
        { clipReverse, 0.3f, 0.5f, 0.0f, true, editOpReverse, 1 },
        { clipNormalize, 0.3f, 0.5f, 0.0f, true, editOpNormalize, 1 },
        { 9, 0.3f, 0.5f, 0.0f, false, editOpNone, 0 },
        { -1, 0.3f, 0.5f, 0.0f, false, editOpNone, 0 },
    };
    for (const auto& row : rows)
    {
        // Clears the clipboard too: the paste row fails although copy and cut ran before it.
        p.changeLane (loopLane, [this] (LaneState& l) { clearLaneEditState (l); l.playBuffer = loop; });
        const auto before = lane();
        EXPECT_EQ (p.editClip (loopLane, row.command, row.a, row.b, row.position), row.result) << row.command;
        const auto after = lane();
        EXPECT_EQ (after.editOps.size(), row.op == editOpNone ? 0u : 1u) << row.command;
        if (! after.editOps.empty())
        {
            EXPECT_EQ (after.editOps[0].type, row.op) << row.command;
            EXPECT_EQ (after.activeOps, 1);
            if (row.op == editOpRestore)
                EXPECT_EQ (after.playBuffer, after.sourceBuffer) << "restore plays the unedited render itself";
            else
                EXPECT_NE (after.playBuffer, before.playBuffer) << "an edit makes a new buffer";
            EXPECT_NE (after.restartCounter, before.restartCounter);
        }
        else
        {
            EXPECT_EQ (after.playBuffer, before.playBuffer) << row.command;
        }
        EXPECT_EQ (after.editUndo.size(), row.undo) << row.command;
        EXPECT_TRUE (sameAudio (*loop, *before.playBuffer)) << "the played buffer is never changed in place";
    }
}

TEST_F (ClipEditing, copyCutPasteAndDuplicate)
{
    // Leaves one redo entry behind, so that the copy below can be seen to keep it.
    ASSERT_TRUE (p.editClip (loopLane, clipReverse, 0.0f, 0.1f, 0.0f));
    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    const auto counter = lane().restartCounter;
    ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ (p.getClipboardLength (loopLane), 0.5f);
    EXPECT_EQ (lane().editRedo.size(), 1u) << "a copy keeps redo";
    EXPECT_EQ (lane().restartCounter, counter) << "and publishes nothing";

    // Position 1.0 is pulled back to the last frame, 8191, where only the first clipboard frame
    // fits.
    ASSERT_TRUE (p.editClip (loopLane, clipPaste, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ (played().getSample (1, 8191), loop->getSample (1, 0)) << "a paste at the end writes one frame";
    EXPECT_EQ (played().getSample (1, 8190), loop->getSample (1, 8190));

    // The range is copied before the room is checked, so the call fails and still replaces the
    // clipboard: its length is now 0.25 instead of 0.5.
    EXPECT_FALSE (p.editClip (loopLane, clipDuplicate, 0.75f, 1.0f, 0.0f)) << "no room after the end";
    EXPECT_FLOAT_EQ (p.getClipboardLength (loopLane), 0.25f) << "the new clipboard stays";
    EXPECT_TRUE (lane().editRedo.empty());
    EXPECT_EQ (lane().editOps.size(), 1u);

    ASSERT_TRUE (p.editClip (loopLane, clipCut, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ (played().getMagnitude (0, 8192), 0.0f);
    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    ASSERT_TRUE (p.editClip (loopLane, clipPaste, 0.0f, 0.0f, 0.0f)) << "the cut's clipboard outlives its undo";
    EXPECT_EQ (played().getSample (0, 4000), loop->getSample (0, 4000));

    ASSERT_TRUE (p.editClip (loopLane, clipSplit, 0.5f, 0.5f, 0.0f));
    ASSERT_TRUE (p.editClip (loopLane, clipSplit, 0.5f, 0.9f, 0.0f));
    EXPECT_EQ (lane().cuts, std::vector<float> { 0.5f }) << "no second mark at the same place";
    // The four steps are two pastes and two splits; the cut was undone, and the paste after it
    // dropped its redo entry.
    EXPECT_EQ (lane().editUndo.size(), 4u) << "but a second undo step";

    p.changeLane (loopLane, [] (LaneState& l) {
        l.playBuffer = std::make_shared<juce::AudioBuffer<float>> (2, 100);
        l.playBuffer->clear();
        // This empty redo entry shows that a refused normalize still drops redo, while undo steps
        // and ops keep their counts.
        l.editRedo.push_back ({});
    });
    const auto quiet = lane();
    EXPECT_FALSE (p.editClip (loopLane, clipNormalize, 0.0f, 1.0f, 0.0f)) << "normalizing silence";
    EXPECT_EQ (lane().editUndo.size(), quiet.editUndo.size());
    EXPECT_EQ (lane().editOps.size(), quiet.editOps.size());
    EXPECT_TRUE (lane().editRedo.empty());
}

TEST_F (ClipEditing, undoRedoAndTheContentHistory)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (p.editClip (loopLane, clipReverse, 0.0f, 0.05f * (float) (i + 1), 0.0f));
    // Twenty edits leave sixteen steps: the oldest undo steps are dropped, but their ops stay in
    // the log.
    EXPECT_EQ (lane().editUndo.size(), 16u);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.1f, 0.2f, -6.0f));
    const auto l = lane();
    EXPECT_LE (l.editUndo.size() + l.editRedo.size(), 16u);
    // 20 ops, less the 5 undone, plus the gain change make 16; that this equals the undo limit is
    // a coincidence.
    EXPECT_EQ (l.editOps.size(), 16u) << "the undone ops are gone";
    EXPECT_EQ (p.peekClipUndo (loopLane, false), l.editUndo.back().editId);
    EXPECT_EQ (p.peekClipUndo (loopLane, true), 0);
    EXPECT_EQ (p.peekClipUndo (-1, false), 0);

    // Undo back to the start, then one more step reaches the lane's previous sample.
    const auto firstSample = lane();
    // A new sample moves the whole edited lane into the content history and empties the lane's own
    // undo steps.
    p.assign (loopLane, std::make_shared<VantrelAudioProcessor::PreparedSample> (packSample (noiseBuffer (6000, 2, 5), true)), nullptr, {});
    EXPECT_TRUE (lane().editUndo.empty());
    EXPECT_EQ (p.peekClipUndo (loopLane, false), 1) << "only the content history is left";
    const auto passes = p.generationProtocol.completedPasses();
    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    EXPECT_EQ (lane().playBuffer, firstSample.playBuffer);
    EXPECT_EQ (lane().editOps.size(), firstSample.editOps.size());
    // Twelve steps went in, 11 left by the undos plus the gain change, and six come back; the op
    // log above is kept whole.
    EXPECT_EQ (lane().editUndo.size(), 6u) << "the content history keeps six clip steps";
    EXPECT_TRUE (p.takeContentRestoredFlag (loopLane));
    EXPECT_FALSE (p.takeContentRestoredFlag (loopLane)) << "the flag is read once";
    EXPECT_TRUE (waitUntil ([&] { return p.generationProtocol.completedPasses() != passes; })) << "a re-render was requested";
    EXPECT_EQ (p.peekClipUndo (loopLane, true), 1);
    ASSERT_TRUE (p.undoClipEdit (loopLane, true));
    EXPECT_EQ (lane().playBuffer->getNumSamples(), 6000);

    // Undo falls through to the content history, so both lists must be empty before it fails.
    p.changeLane (loopLane, [] (LaneState& s) { s.editUndo.clear(); s.contentUndo.clear(); });
    EXPECT_FALSE (p.undoClipEdit (loopLane, false));
}

TEST_F (ClipEditing, repeatedGainOnOneRangeSharesAnUndoStep)
{
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.2f, 0.4f, -3.0f));
    // The range is the same with its ends swapped, so the two gains add up to one op of -6 dB.
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.4f, 0.2f, -3.0f));
    EXPECT_EQ (lane().editUndo.size(), 1u);
    ASSERT_EQ (lane().editOps.size(), 1u) << "the user sees one change, and the log holds one op";
    EXPECT_EQ (lane().editOps[0].c, -6.0);
    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    EXPECT_EQ (lane().playBuffer, loop);

    // Past what one op applies, or after a copy of its result, the next change starts an op.
    const struct { float first, second; bool copyBetween; size_t ops; } rows[] = {
        { 12.0f, 6.0f, false, 1 }, { 12.0f, 7.0f, false, 2 }, { -30.0f, -29.0f, false, 1 }, { -30.0f, -30.0f, false, 2 },
        { -3.0f, -3.0f, true, 2 },
    };
    for (const auto& row : rows)
    {
        p.changeLane (loopLane, [this] (LaneState& l) { clearLaneEditState (l); l.playBuffer = loop; });
        ASSERT_TRUE (p.setRangeGain (loopLane, 0.2f, 0.4f, row.first));
        if (row.copyBetween)
        {
            ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.2f, 0.4f, 0.0f));
        }
        ASSERT_TRUE (p.setRangeGain (loopLane, 0.2f, 0.4f, row.second));
        EXPECT_EQ (lane().editOps.size(), row.ops) << row.first << " then " << row.second;
        EXPECT_EQ (lane().editUndo.size(), 1u);
    }

    // Joins the undo step the last row left open, so the count stays at 1; the other range makes
    // 2, and coming back to the first range makes 3, because only neighbouring changes merge.
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.2f, 0.4f, -3.0f));
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.5f, 0.6f, -3.0f));
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.2f, 0.4f, -3.0f));
    EXPECT_EQ (lane().editUndo.size(), 3u);
}

TEST_F (ClipEditing, slipAndMoveGestures)
{
    p.beginSlip (loopLane);
    p.slipTo (loopLane, 0.25f);
    p.slipTo (loopLane, 0.5f);
    EXPECT_FLOAT_EQ (p.getSlip (loopLane), 0.5f) << "offsets of one gesture do not add up";
    // A slip of 0.5 moves the audio 4096 frames later and leaves silence in front of it; nothing
    // wraps round from the end.
    EXPECT_EQ (played().getMagnitude (0, 4096), 0.0f);
    EXPECT_EQ (played().getSample (0, 4096 + 100), loop->getSample (0, 100));

    // The new gesture starts from the slip already reached: 0.5 + 0.25 = 0.75.
    p.beginSlip (loopLane);
    p.slipTo (loopLane, 0.25f);
    EXPECT_FLOAT_EQ (p.getSlip (loopLane), 0.75f) << "a second gesture right after continues the op";
    EXPECT_EQ (lane().editOps.size(), 1u);
    EXPECT_EQ (lane().editUndo.size(), 1u);

    ASSERT_TRUE (p.editClip (loopLane, clipReverse, 0.9f, 1.0f, 0.0f));
    p.beginSlip (loopLane);
    // The op is logged by beginSlip itself, before a drag: slip, reverse and the new slip.
    EXPECT_EQ (lane().editOps.size(), 3u) << "after another edit a new op starts";
    // An offset beyond the clip's length pushes all the audio out, which leaves a silent clip.
    p.slipTo (loopLane, -2.0f);
    EXPECT_EQ (played().getMagnitude (0, 8192), 0.0f);

    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    const auto afterUndo = lane();
    p.slipTo (loopLane, 0.1f);
    EXPECT_EQ (lane().playBuffer, afterUndo.playBuffer) << "an undone gesture cannot be dragged on";

    // A selection given end first moves as a whole.
    p.changeLane (loopLane, [this] (LaneState& l) { clearLaneEditState (l); l.playBuffer = loop; });
    p.beginMoveSelection (loopLane);
    // 0.5 to 0.25 covers frames 2048 to 4096; moved by -0.25 it lands on frames 0 to 2048, and its
    // old place falls silent.
    p.moveSelectionTo (loopLane, 0.5f, 0.25f, -0.25f);
    EXPECT_EQ (played().getSample (0, 1024), loop->getSample (0, 2048 + 1024));
    EXPECT_EQ (played().getMagnitude (0, 2048, 2048), 0.0f);
    p.moveSelectionTo (loopLane, 0.5f, 0.25f, 0.0f);
    EXPECT_EQ (played().getSample (0, 3072), loop->getSample (0, 3072)) << "each call starts from the gesture's base";
    EXPECT_EQ (lane().editOps.size(), 1u);
}

TEST_F (ClipEditing, lanesCopyAndMix)
{
    EXPECT_FALSE (p.copyLaneContent (loopLane, loopLane));
    EXPECT_FALSE (p.copyLaneContent (3, loopLane)) << "an empty lane";
    ASSERT_TRUE (p.editClip (loopLane, clipReverse, 0.0f, 0.5f, 0.0f));
    EXPECT_EQ (lane().editUndo.back().editId, 2) << "edit ids start above the content history's 1";
    ASSERT_TRUE (p.copyLaneContent (loopLane, 3));
    const auto copy = lane (3);
    EXPECT_EQ (copy.playBuffer, lane().playBuffer);
    EXPECT_EQ (copy.editOps.size(), 1u);
    EXPECT_TRUE (copy.editUndo.empty());
    ASSERT_EQ (copy.contentUndo.size(), 1u) << "the drop goes onto the target's content history";
    EXPECT_EQ (p.peekClipUndo (3, false), 1);
    ASSERT_TRUE (p.undoClipEdit (3, false));
    EXPECT_EQ (lane (3).playBuffer, nullptr) << "undo gives the empty lane back";
    EXPECT_TRUE (p.takeContentRestoredFlag (3));
    ASSERT_TRUE (p.undoClipEdit (3, true));
    EXPECT_EQ (lane (3).playBuffer, copy.playBuffer);

    // 0.0005 of 8192 frames is about 4 frames.
    EXPECT_FALSE (p.mixRangeIntoLane (loopLane, 3, 0.0f, 0.0005f)) << "fewer than 8 frames";
    EXPECT_FALSE (p.mixRangeIntoLane (loopLane, 4, 0.0f, 0.5f)) << "an empty target";
    ASSERT_TRUE (p.mixRangeIntoLane (loopLane, 3, 0.0f, 0.5f));
    const auto mixed = lane (3);
    EXPECT_EQ (mixed.editOps.back().type, editOpMix);
    EXPECT_EQ (mixed.editUndo.size(), 1u);
    // Lane 3 still plays the audio copied from the source lane, so mixing the two doubles each
    // sample; frame 2048 lies in the middle of the range, away from its edges.
    EXPECT_NEAR (mixed.playBuffer->getSample (0, 2048), 2.0f * copy.playBuffer->getSample (0, 2048), 1.0e-6f);
}

TEST_F (ClipEditing, flipVariesTheAudioBeforeTheFirstFlip)
{
    ASSERT_TRUE (p.flipLane (loopLane));
    const auto first = lane();
    ASSERT_TRUE (p.flipLane (loopLane));
    const auto second = lane();
    ASSERT_EQ (second.editOps.size(), 2u);
    EXPECT_EQ (second.editOps[0].src, 0);
    EXPECT_EQ (second.editOps[1].src, 0) << "both name the state before the first FLIP";
    EXPECT_NE (second.editOps[0].seed, second.editOps[1].seed);
    // Rebuilt from the untouched loop with the second seed alone, which shows that the second FLIP
    // does not build on the first.
    EXPECT_TRUE (sameAudio (*second.playBuffer, makeSliceVariation (*loop, 1, second.editOps[1].seed)));

    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    EXPECT_EQ (lane().playBuffer, first.playBuffer);
    ASSERT_TRUE (p.undoClipEdit (loopLane, false));
    EXPECT_EQ (lane().playBuffer, loop);

    p.installPreparedSampleForTesting (0, packSample (noiseBuffer (4000, 1, 2), false));
    const auto kick = lane (0);
    EXPECT_FALSE (p.flipLane (0));
    EXPECT_EQ (lane (0).steps, kick.steps);

    p.installPreparedSampleForTesting (2, packSample (noiseBuffer (4000, 1, 2), false));
    bool changed = false;
    // A flip may by chance leave the steps as they were, so up to ten tries are made for one
    // visible change.
    for (int i = 0; i < 10 && ! changed; ++i)
    {
        const auto before = lane (2).steps;
        ASSERT_TRUE (p.flipLane (2));
        changed = lane (2).steps != before;
        EXPECT_TRUE (lane (2).editOps.empty()) << "a one-shot FLIP logs nothing";
    }
    EXPECT_TRUE (changed);
}

TEST (PatternFlip, stepsChangeAroundTheBeat)
{
    for (int64_t seed = 1; seed <= 300; ++seed)
    {
        LaneState lane;
        // Only two steps are on, below the three that a removal needs, so a seed can add steps but
        // take none away.
        lane.steps[1] = lane.steps[2] = 1;
        juce::Random random (seed);
        ASSERT_TRUE (flipStepPattern (lane, 2, 16, random));
        EXPECT_EQ (lane.patternLength, 16);
        EXPECT_EQ (lane.steps[0], 0) << seed << ": step 0 never changes";
        EXPECT_TRUE (lane.steps[1] && lane.steps[2]) << seed << ": nothing goes off while fewer than three are on";
        for (int j = 16; j < maxSteps; ++j)
            EXPECT_EQ (lane.steps[(size_t) j], 0) << seed;
        // Starts at 3 because steps 1 and 2 were set by hand; what is on from here up was added by
        // the flip and must have a velocity from 62 to 105.
        for (int j = 3; j < 16; ++j)
            if (lane.steps[(size_t) j])
            {
                EXPECT_GE (lane.stepVel[(size_t) j], 62);
                EXPECT_LE (lane.stepVel[(size_t) j], 105);
            }
    }
    LaneState kick;
    juce::Random random (1);
    EXPECT_FALSE (flipStepPattern (kick, 0, 16, random));
    // The lane index is still 0 in the next call, so it is the category that decides whether a
    // flip is refused.
    kick.category = 1;
    EXPECT_TRUE (flipStepPattern (kick, 0, 32, random)) << "a lane of another category follows its category";
}

namespace
{
/** Every command the editor can call, as one action on a lane. */
struct NamedCommand
{
    const char* name;
    std::function<bool (VantrelAudioProcessor&, int lane)> run;
};

std::vector<NamedCommand> commandsWith (float a, float b, float x)
{
    // Gesture calls are run for their effect, so they are wrapped to report false; for them a test
    // learns something only from the lane state.
    auto quiet = [] (auto call) { return [call] (VantrelAudioProcessor& p, int l) { call (p, l); return false; }; };
    std::vector<NamedCommand> commands;
    for (int command = clipSplit; command <= clipNormalize; ++command)
        commands.push_back ({ "editClip", [=] (VantrelAudioProcessor& p, int l) { return p.editClip (l, command, a, b, x); } });
    commands.push_back ({ "setRangeGain", [=] (VantrelAudioProcessor& p, int l) { return p.setRangeGain (l, a, b, x); } });
    // Lane 3 is the source here and in copyLaneContent, so callers must put a sample there first,
    // or the copy is refused as coming from an empty lane.
    commands.push_back ({ "mixRangeIntoLane", [=] (VantrelAudioProcessor& p, int l) { return p.mixRangeIntoLane (3, l, a, b); } });
    commands.push_back ({ "copyLaneContent", [] (VantrelAudioProcessor& p, int l) { return p.copyLaneContent (3, l); } });
    commands.push_back ({ "flipLane", [] (VantrelAudioProcessor& p, int l) { return p.flipLane (l); } });
    commands.push_back ({ "undoClipEdit", [] (VantrelAudioProcessor& p, int l) { return p.undoClipEdit (l, false); } });
    commands.push_back ({ "redoClipEdit", [] (VantrelAudioProcessor& p, int l) { return p.undoClipEdit (l, true); } });
    // Slip and move must stay the last two entries: the out-of-memory test removes them by
    // position.
    commands.push_back ({ "slip", quiet ([=] (VantrelAudioProcessor& p, int l) { p.beginSlip (l); p.slipTo (l, x); }) });
    commands.push_back ({ "move", quiet ([=] (VantrelAudioProcessor& p, int l) { p.beginMoveSelection (l); p.moveSelectionTo (l, a, b, x); }) });
    return commands;
}

/** The parts of a lane a clip command may change. */
void expectSameClipState (const LaneState& a, const LaneState& b, const std::string& what)
{
    // Buffers are compared by pointer, so even a new buffer with the same audio counts as a
    // change; the histories are compared by length.
    EXPECT_EQ (a.playBuffer, b.playBuffer) << what;
    EXPECT_EQ (a.sourceBuffer, b.sourceBuffer) << what;
    EXPECT_EQ (a.editOps.size(), b.editOps.size()) << what;
    EXPECT_EQ (a.activeOps, b.activeOps) << what;
    EXPECT_EQ (a.editUndo.size(), b.editUndo.size()) << what;
    EXPECT_EQ (a.editRedo.size(), b.editRedo.size()) << what;
    EXPECT_EQ (a.contentUndo.size(), b.contentUndo.size()) << what;
    EXPECT_EQ (a.clipboard.getNumSamples(), b.clipboard.getNumSamples()) << what;
    EXPECT_EQ (a.clipCount, b.clipCount) << what;
    EXPECT_EQ (a.cuts, b.cuts) << what;
    EXPECT_EQ (a.slip, b.slip) << what;
    EXPECT_EQ (a.steps, b.steps) << what;
    EXPECT_EQ (a.flipResult, b.flipResult) << what;
    EXPECT_EQ (a.samplePath, b.samplePath) << what;
}
} // namespace

TEST_F (ClipEditing, badLanesAndNonFiniteArgumentsChangeNothing)
{
    p.installPreparedSampleForTesting (3, packSample (noiseBuffer (8192, 1, 8), true));
    for (const int badLane : { -1, 9, INT_MIN })
        for (const auto& command : commandsWith (0.1f, 0.5f, 0.2f))
            EXPECT_FALSE (command.run (p, badLane)) << command.name << " lane " << badLane;
    EXPECT_FALSE (p.mixRangeIntoLane (INT_MIN, loopLane, 0.1f, 0.5f));
    EXPECT_FALSE (p.copyLaneContent (9, loopLane));
    EXPECT_EQ (p.getSlip (-1), 0.0f);
    EXPECT_EQ (p.getClipboardLength (9), 0.0f);
    EXPECT_FALSE (p.takeContentRestoredFlag (INT_MIN));

    // Gives the lane a clipboard, so that a refused paste is due to its arguments and not to
    // having nothing to paste.
    ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.1f, 0.2f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto before = lane();
    // Each set has one bad value. editClip must refuse it even for a command that does not use it,
    // such as a split with a bad position.
    for (const auto& args : { std::array<float, 3> { nan, 0.5f, 0.2f }, { 0.1f, inf, 0.2f }, { 0.1f, 0.5f, nan }, { 0.1f, 0.5f, -inf } })
        for (const auto& command : commandsWith (args[0], args[1], args[2]))
        {
            if (std::string (command.name) == "copyLaneContent" || std::string (command.name).find ("ClipEdit") != std::string::npos
                || std::string (command.name) == "flipLane")
                continue;   // they take no positions
            if (std::string (command.name) == "mixRangeIntoLane" && std::isfinite (args[0]) && std::isfinite (args[1]))
                continue;   // it takes no third value
            const bool slipOrMove = std::string (command.name) == "slip" || std::string (command.name) == "move";
            EXPECT_FALSE (command.run (p, loopLane)) << command.name;
            // beginSlip logs an op before the drag value is read, and slip ignores the two range
            // values, so the lane may rightly differ afterwards.
            if (! slipOrMove)
                expectSameClipState (lane(), before, command.name);
            p.changeLane (loopLane, [&before] (LaneState& l) { l = before; });
        }
}

TEST_F (ClipEditing, runningOutOfMemoryLeavesTheLaneAsItWas)
{
    p.installPreparedSampleForTesting (3, packSample (noiseBuffer (8192, 2, 8), true));
    // These steps give the lane a content history, a clipboard, an undo step and a logged op, so
    // that the commands have state they could damage.
    ASSERT_TRUE (p.setRangeGain (loopLane, 0.0f, 0.3f, -6.0f));
    ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.1f, 0.4f, 0.0f));
    p.assign (loopLane, std::make_shared<VantrelAudioProcessor::PreparedSample> (packSample (noiseBuffer (8192, 2, 3), true)),
              nullptr, {});
    ASSERT_TRUE (p.editClip (loopLane, clipCopy, 0.1f, 0.4f, 0.0f));
    ASSERT_TRUE (p.editClip (loopLane, clipReverse, 0.1f, 0.4f, 0.0f));
    const auto start = lane();

    // Each gesture call on its own, from a lane where its gesture has begun.
    auto commands = commandsWith (0.2f, 0.6f, 0.3f);
    // The joined gestures go, because a failure in the drag would leave the op of a begin that
    // succeeded; each call is tested by itself instead.
    commands.erase (commands.end() - 2, commands.end());
    commands.push_back ({ "beginSlip", [] (VantrelAudioProcessor& processor, int l) { processor.beginSlip (l); return false; } });
    commands.push_back ({ "beginMoveSelection", [] (VantrelAudioProcessor& processor, int l) { processor.beginMoveSelection (l); return false; } });
    commands.push_back ({ "slipTo", [] (VantrelAudioProcessor& processor, int l) { processor.slipTo (l, 0.3f); return false; } });
    commands.push_back ({ "moveSelectionTo", [] (VantrelAudioProcessor& processor, int l) { processor.moveSelectionTo (l, 0.2f, 0.4f, 0.3f); return false; } });

    int failures = 0;
    for (const auto& command : commands)
    {
        const std::string name = command.name;
        auto before = start;
        if (name == "slipTo" || name == "moveSelectionTo")
        {
            p.changeLane (loopLane, [&start] (LaneState& l) { l = start; });
            name == "slipTo" ? p.beginSlip (loopLane) : p.beginMoveSelection (loopLane);
            // A drag that fails must leave the state its begin call made, not the lane as it was
            // before the gesture.
            before = lane();
        }
        // Fails the first allocation, then the second and so on, until the command finishes
        // without reaching the chosen one; 200 only bounds the loop.
        for (size_t countdown = 1; countdown < 200; ++countdown)
        {
            p.changeLane (loopLane, [&before] (LaneState& l) { l = before; });
            bool result = false, triggered = false;
            {
                // The inner scope ends the injected failure before the checks below, which
                // allocate memory themselves.
                const ScopedAllocationFailure failure (countdown);
                EXPECT_NO_THROW (result = command.run (p, loopLane)) << name;
                triggered = failure.triggered();
            }
            if (! triggered)
                break;
            ++failures;
            EXPECT_FALSE (result) << name << " failing at allocation " << countdown;
            expectSameClipState (lane(), before, name + " failing at allocation " + std::to_string (countdown));
        }
    }
    // Guards against a run in which hardly an allocation was made to fail, so that the checks
    // above proved little.
    EXPECT_GT (failures, 50);
}

TEST_F (ClipEditing, replayReproducesEveryRandomEditSequence)
{
    p.installPreparedSampleForTesting (3, packSample (noiseBuffer (5000, 1, 8), true));
    juce::Random random (2026);
    int replayedOps = 0;
    for (int run = 0; run < 12; ++run)
    {
        p.changeLane (loopLane, [this] (LaneState& l) { clearLaneEditState (l); l.playBuffer = loop; });
        for (int step = 0; step < 40; ++step)
        {
            const float a = random.nextFloat(), b = random.nextFloat(), x = 2.0f * random.nextFloat() - 1.0f;
            switch (random.nextInt (9))
            {
                case 0:
                case 1: p.editClip (loopLane, random.nextInt (9), a, b, random.nextFloat()); break;
                case 2: p.setRangeGain (loopLane, a, b, 30.0f * x); break;
                case 3:
                    p.beginSlip (loopLane);
                    for (int i = 0; i < 3; ++i)
                        p.slipTo (loopLane, random.nextFloat() - 0.5f);
                    break;
                case 4:
                    p.beginMoveSelection (loopLane);
                    p.moveSelectionTo (loopLane, a, b, x);
                    p.moveSelectionTo (loopLane, b, a, 0.5f * x);
                    break;
                case 5: p.mixRangeIntoLane (3, loopLane, a, b); break;
                case 6: p.flipLane (loopLane); break;
                default: p.undoClipEdit (loopLane, random.nextBool()); break;
            }
        }
        const auto edited = lane();
        replayedOps += (int) edited.editOps.size();
        auto replayed = edited;
        // Works on a copy of the edited lane and rebuilds it from the source and the log; the undo
        // and redo buffers must come out equal too, position by position.
        replayed.replayEditLog (edited.sourceBuffer);
        ASSERT_EQ (replayed.activeOps, edited.activeOps);
        ASSERT_TRUE (sameAudio (*replayed.playBuffer, *edited.playBuffer)) << "run " << run;
        for (size_t i = 0; i < edited.editUndo.size(); ++i)
            ASSERT_TRUE (sameAudio (*replayed.editUndo[i].buffer, *edited.editUndo[i].buffer)) << "run " << run << " undo " << i;
        for (size_t i = 0; i < edited.editRedo.size(); ++i)
            ASSERT_TRUE (sameAudio (*replayed.editRedo[i].buffer, *edited.editRedo[i].buffer)) << "run " << run << " redo " << i;
        ASSERT_TRUE (sameAudio (replayed.clipboard, edited.clipboard)) << "run " << run;
    }
    EXPECT_GT (replayedOps, 150);
}

TEST (ClipEditReRender, editsFollowTheLoopToANewTempo)
{
    GenerationProbe p;
    // 8 beats of 60 / 124 s last about 3.871 s, which is 170710 frames at 44100 Hz.
    const int frames = 170710;   // two bars at 124 BPM
    // Each beat, 21339 frames long, opens with a 3000-frame tone. The constant 0.05 between the
    // tones is not zero, so exact silence in the second half can only come from the delete.
    auto sample = packSample (bufferOf (2, frames, [] (int, int i) { return (i % 21339) < 3000 ? 0.6f * std::sin ((float) i * 0.07f) : 0.05f; }), true, 2);
    p.installPreparedSampleForTesting (loopLane, sample);
    ASSERT_TRUE (p.editClip (loopLane, clipDelete, 0.5f, 1.0f, 0.0f));

    // The new tempo is set before the request, because the render runs on its own time and the
    // test only waits for its result.
    p.hostBpm = 100.0;
    p.hostTempoKnown = true;
    p.requestReRender();
    ASSERT_TRUE (waitUntil ([&] { return p.laneCopy (loopLane).renderBpm == 100.0; }, 120000));

    const auto l = p.laneCopy (loopLane);
    const int n = l.playBuffer->getNumSamples();
    // 170710 * 1.24 is about 211680 frames; two frames are allowed for rounding.
    EXPECT_NEAR (n, frames * 124.0 / 100.0, 2.0) << "the loop plays at its new length";
    EXPECT_EQ (l.sourceBuffer->getNumSamples(), n);
    EXPECT_NE (l.sourceBuffer, l.playBuffer);
    // Starts one frame past the middle, because the edge of the silenced half may be rounded when
    // 0.5 is applied to the new length.
    EXPECT_EQ (l.playBuffer->getMagnitude (n / 2 + 1, n - n / 2 - 1), 0.0f) << "the silenced half stays silent";
    EXPECT_GT (l.playBuffer->getMagnitude (0, n / 2), 0.1f);
    // The step before the first edit shares the new source buffer itself, so undoing after the
    // render cannot bring the old length back.
    EXPECT_EQ (l.editUndo.front().buffer, l.sourceBuffer) << "undo goes back to the new render";
}
