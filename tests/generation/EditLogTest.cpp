/*
 * Replays a lane's list of edit operations over a source render and checks what the replay leaves
 * in the played buffer, the undo and redo entries, the clipboard and the flip source. State k
 * means the audio after the first k ops, so state 0 is the unedited render and the op counts
 * stored in a lane index straight into that list. The tests build a lane with laneOn, set its
 * counts by hand, call replayEditLog and compare with states worked out separately. The last two
 * cover logs with out-of-range values and the memory a long replay may take.
 */
#include "generation/ClipEditOps.h"
#include "generation/ClipEditTestSupport.h"
#include "generation/SliceVariation.h"
#include "support/PeakResidentMemory.h"

#include "engine/LaneState.h"

#include <gtest/gtest.h>

#include <limits>

using namespace clipfixtures;

namespace
{
// The whole log starts out active, since activeOps equals the number of ops; tests lower or
// overshoot it afterwards to stand for undone or damaged logs.
LaneState laneOn (SharedAudioBuffer source, std::vector<EditOp> ops)
{
    LaneState lane;
    lane.sourceBuffer = lane.playBuffer = std::move (source);
    lane.isLoop = true;
    lane.editOps = std::move (ops);
    lane.activeOps = (int32_t) lane.editOps.size();
    return lane;
}

/** What the log computes state by state, without any of the replay's bookkeeping. */
std::vector<SharedAudioBuffer> statesOf (const LaneState& lane, const SharedAudioBuffer& first)
{
    std::vector<SharedAudioBuffer> states { first };
    for (size_t k = 0; k < lane.editOps.size(); ++k)
    {
        const auto& op = lane.editOps[k];
        // When op k runs, states 0 to k exist, so a source index is usable only in that range;
        // outside it the op gets a null source.
        const bool hasSource = op.src >= 0 && (size_t) op.src <= k;
        states.push_back (applyEditOp (op, states.back(), lane.sourceBuffer, hasSource ? states[(size_t) op.src] : nullptr,
                                       lane.loopBars));
    }
    return states;
}
} // namespace

TEST (EditLog, appendingAfterUndoDropsTheUndoneOpsAndTheClipboardState)
{
    LaneState lane = laneOn (countingBuffer (32), { makeOp (editOpSilence), makeOp (editOpReverse), makeOp (editOpGain) });
    // Only the silence is active, so the append drops the reverse and the gain, leaving two ops.
    // The clipboard pointed at state 2, which the dropped reverse had made, hence the reset to -1.
    lane.activeOps = 1;
    lane.clipCount = 2;
    lane.appendEditOp (makeOp (editOpNormalize));
    ASSERT_EQ (lane.editOps.size(), 2u);
    EXPECT_EQ (lane.editOps[1].type, editOpNormalize);
    EXPECT_EQ (lane.activeOps, 2);
    EXPECT_EQ (lane.clipCount, -1);

    lane.activeOps = -4;   // read from a hostile state
    // A negative count is taken as zero: the log is cut to nothing before the append, leaving one
    // op, which is active.
    lane.appendEditOp (makeOp (editOpSilence));
    EXPECT_EQ (lane.editOps.size(), 1u);
    EXPECT_EQ (lane.activeOps, 1);
}

TEST (EditLog, replayRebuildsPlayUndoClipboardAndFlipStates)
{
    const auto source = noiseBuffer (8192, 2, 4);
    // State 1 follows the silence, state 2 the first flip, state 3 the second and state 4 the
    // reverse. Both flips name state 1 as their source and differ only in the last argument, 11 or
    // 12.
    auto lane = laneOn (source, { makeOp (editOpSilence, 0.1, 0.2), makeOp (editOpFlip, 0, 0, 0, 1, {}, 11),
                                  makeOp (editOpFlip, 0, 0, 0, 1, {}, 12), makeOp (editOpReverse, 0.5, 0.7) });
    lane.activeOps = 3;
    lane.flipSrc = 1;
    // The clip is the range 0.25 to 0.5 of state 2: of 8192 samples that is 2048 up to 4096, so
    // 2048 samples starting at 2048.
    lane.clipCount = 2;
    lane.clipA = 0.25;
    lane.clipB = 0.5;
    // These entries carry no audio, only an op count in their last field, from which the replay
    // must fill in the buffer.
    lane.editUndo = { { nullptr, {}, 0.0f, 1, -1 }, { nullptr, {}, 0.0f, 2, 2 } };
    lane.editRedo = { { nullptr, {}, 0.0f, 3, 99 } };

    const auto states = statesOf (lane, source);
    lane.replayEditLog (source);

    EXPECT_TRUE (sameAudio (*lane.playBuffer, makeSliceVariation (*states[1], 1, 12)))
        << "the second FLIP varies state 1 again, whatever the first gave";
    EXPECT_EQ (lane.editUndo[0].buffer, source) << "an op count of -1 is the unedited state";
    EXPECT_TRUE (sameAudio (*lane.editUndo[1].buffer, *states[2]));
    EXPECT_TRUE (sameAudio (*lane.editRedo[0].buffer, *states[4])) << "too large counts are the last state";
    EXPECT_EQ (lane.clipboard.getNumSamples(), 2048);
    EXPECT_EQ (lane.clipboard.getSample (1, 7), states[2]->getSample (1, 2048 + 7));
    EXPECT_TRUE (sameAudio (*lane.flipSource, *states[1]));
    // Pointer equality: the flip result has to be the very buffer that plays, not an equal copy.
    EXPECT_EQ (lane.flipResult, lane.playBuffer);

    // Counts beyond the log are clamped to its length and written back to the lane, just as
    // negative ones become 0 below.
    lane.activeOps = 99;
    lane.replayEditLog (source);
    EXPECT_EQ (lane.activeOps, 4);
    EXPECT_TRUE (sameAudio (*lane.playBuffer, *states[4]));
    EXPECT_EQ (lane.flipSource, nullptr) << "the last active op is no FLIP";

    lane.activeOps = -3;
    lane.replayEditLog (source);
    EXPECT_EQ (lane.activeOps, 0);
    EXPECT_EQ (lane.playBuffer, source);
}

TEST (EditLog, aStateWithoutSlipOpsReplaysItsLegacySlip)
{
    const auto source = countingBuffer (400);
    auto lane = laneOn (source, { makeOp (editOpReverse, 0.0, 0.1), makeOp (editOpRestore) });
    lane.slip = 0.25f;
    lane.activeOps = 1;
    lane.replayEditLog (source);
    // A counting buffer holds index + 1. A slip of 0.25 moves 400 samples right by 100, so index
    // 100 gets the old first value, 1. Index 0 then holds 301 and index 39 holds 340, which the
    // reverse of samples 0 to 39 brings to the front.
    EXPECT_EQ (lane.playBuffer->getSample (0, 100), 1.0f) << "rotated by a quarter, wrapped";
    EXPECT_EQ (lane.playBuffer->getSample (0, 0), 340.0f) << "then the reverse of its first tenth";

    lane.activeOps = 2;
    lane.replayEditLog (source);
    EXPECT_EQ (lane.playBuffer, source) << "restore gives the unrotated render";

    lane.activeOps = 0;
    // Without wrapping, the 100 samples vacated at the start stay silent instead of receiving the
    // tail. The slip applies even with no active op.
    lane.slipNoWrap = true;
    lane.replayEditLog (source);
    EXPECT_EQ (lane.playBuffer->getMagnitude (0, 0, 100), 0.0f);

    // 3.0e38 is finite, but multiplied by 400 samples it is far outside any integer index, so
    // testing for infinity and NaN alone would not cover it.
    for (const float hostile : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 3.0e38f })
    {
        lane.slip = hostile;
        EXPECT_NO_THROW (lane.replayEditLog (source)) << hostile;
        EXPECT_EQ (lane.playBuffer->getNumSamples(), 400);
    }
}

TEST (EditLog, hostileLogsReplayToSafeStates)
{
    const auto source = countingBuffer (64);
    auto lane = laneOn (source, { makeOp (0, 0, 1), makeOp (11, 0, 1), makeOp (-5, 0, 1),
                                  makeOp (editOpPaste, 0, 0.5, 0.5, -7), makeOp (editOpFlip, 0, 0, 0, 1000000000, {}, 1),
                                  makeOp (editOpPaste, 0, 0.5, 0.5, 1000000000, countingBuffer (4)) });
    lane.loopBars = std::numeric_limits<int>::max();
    lane.clipCount = 1000000000;
    lane.replayEditLog (source);
    EXPECT_EQ (lane.clipboard.getNumSamples(), 0);
    // The paste lands at 0.5 of 64 samples, index 32, and puts the clip's first value 1 where the
    // source had 33.
    EXPECT_EQ (lane.playBuffer->getSample (0, 32), 1.0f) << "only the paste that carries a clip acts";
    EXPECT_EQ (lane.playBuffer->getSample (0, 0), 1.0f);

    // A long log of cheap ops on a short buffer finishes and keeps its ends right.
    std::vector<EditOp> many;
    // The 5000 reverses cancel out and the gains of 0.0 leave the level alone, so index 8 must
    // still hold 9; the tolerance leaves room for rounding.
    for (int i = 0; i < 10000; ++i)
        many.push_back (makeOp (i % 2 == 0 ? editOpReverse : editOpGain, 0.0, 1.0, 0.0));
    auto longLane = laneOn (countingBuffer (16), many);
    longLane.replayEditLog (longLane.sourceBuffer);
    EXPECT_NEAR (longLane.playBuffer->getSample (0, 8), 9.0f, 1.0e-3f);
}

TEST (EditLog, replayHoldsOnlyTheStatesSomethingRefersTo)
{
#if defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident size";
#endif
    if (! PeakResidentMemory::reset())
        GTEST_SKIP() << "this system cannot reset the peak resident memory";

    // 200 gain ops on a 4 MB render: keeping every state would take 800 MB.
    const int frames = 1 << 20;
    const size_t bufferBytes = sizeof (float) * (size_t) frames;
    std::vector<EditOp> ops;
    for (int i = 0; i < 200; ++i)
        ops.push_back (makeOp (editOpGain, 0.0, 1.0, i % 2 == 0 ? 0.5 : -0.5));
    auto lane = laneOn (noiseBuffer (frames, 1, 2), ops);
    // The states referred to are 50, 100, 150 and the played 200, so the replay has to keep three
    // of them while it works through the ops between.
    lane.editUndo = { { nullptr, {}, 0.0f, 1, 50 }, { nullptr, {}, 0.0f, 2, 150 } };
    lane.clipCount = 100;
    lane.clipA = 0.0;
    lane.clipB = 1.0;

    // Both readings come after the source render is built, and the peak is reset once more, so the
    // growth covers the replay alone.
    const auto before = PeakResidentMemory::residentBytes();
    PeakResidentMemory::reset();
    lane.replayEditLog (lane.sourceBuffer);
    const auto growth = PeakResidentMemory::peakBytes() - before;
    EXPECT_LT (growth, 12 * bufferBytes) << "the played, two undo and the clipboard states, plus working room";
    EXPECT_EQ (lane.clipboard.getNumSamples(), frames);
}
