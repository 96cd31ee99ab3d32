/*
 * Runs the clip editor on a plain array of lanes, with the fixture standing in as the owner that
 * it notifies. The fixture counts publishes and re-render requests, and each request also tests
 * whether another thread can take the lock. The tests then follow edits through undo and redo, and
 * a lane copy through its undo from the content history.
 */
#include "generation/ClipEditTestSupport.h"
#include "generation/ClipEditor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace clipfixtures;

namespace
{
constexpr int loopLane = 8;

/** A clip editor over nine bare lanes and a lock, with no processor: the owner only counts. */
struct LoneClipEditor : ::testing::Test, ClipLaneOwner
{
    std::array<LaneState, laneCount> lanes;
    juce::CriticalSection lock;
    GenerationProtocol protocol;
    GrooveSettings groove;
    SharedAudioBuffer loop = noiseBuffer (8192, 2, 17);
    int published = 0, reRenders = 0;
    bool renderOutOfDate = false, lockFreeAtReRender = true;
    // Declared last because members are built in order and the editor is made from the lanes,
    // lock, protocol and groove above. It is also destroyed before them.
    ClipEditorPtr editor = makeClipEditor ({ lanes, lock, *this, protocol, groove });

    void SetUp() override
    {
        auto& l = lanes[(size_t) loopLane];
        l.playBuffer = l.sourceBuffer = loop;
        l.isLoop = true;
        groove.setStepCount (32);
    }

    void publishLanes() override { ++published; }
    bool isLoopRenderStale (const LaneState&) const override { return renderOutOfDate; }

    /** Another thread must be able to take the lock: the worker this wakes takes it at once. */
    void askForReRender() override
    {
        ++reRenders;
        // A juce::CriticalSection can be taken again by the thread that holds it, so trying it
        // here directly would succeed even with the lock held. Only a second thread can tell.
        std::thread other ([this] {
            const juce::ScopedTryLock attempt (lock);
            // The result is accumulated, so one failed attempt keeps the flag false through later
            // requests.
            lockFreeAtReRender = lockFreeAtReRender && attempt.isLocked();
        });
        other.join();
    }
};
} // namespace

TEST_F (LoneClipEditor, editUndoRedoAndFlipWorkOnBareLanes)
{
    auto& l = lanes[(size_t) loopLane];
    ASSERT_TRUE (editor->editClip (loopLane, clipReverse, 0.2f, 0.6f, 0.0f));
    const auto reversed = l.playBuffer;
    EXPECT_NE (reversed, loop);
    const auto editId = editor->peekClipUndo (loopLane, false);
    EXPECT_GT (editId, 1) << "an edit's id is above the content history's 1";
    EXPECT_GT (editor->nextEditId(), editId) << "the editor's trim steps share the count";

    ASSERT_TRUE (editor->flipLane (loopLane));
    ASSERT_EQ (l.editOps.size(), 2u);
    EXPECT_EQ (l.editOps[1].type, editOpFlip);
    // The two undos take back the flip and then the reverse, returning the original buffer itself.
    // The redo brings back the reversed one by pointer too, without computing it again.
    ASSERT_TRUE (editor->undoClipEdit (loopLane, false));
    ASSERT_TRUE (editor->undoClipEdit (loopLane, false));
    EXPECT_EQ (l.playBuffer, loop);
    ASSERT_TRUE (editor->undoClipEdit (loopLane, true));
    EXPECT_EQ (l.playBuffer, reversed);
    // The reverse, the flip, two undos and one redo make five.
    EXPECT_EQ (published, 5) << "every change is handed to the audio thread";
    EXPECT_EQ (reRenders, 0) << "clip steps need no re-render";

    auto& oneShot = lanes[2];
    oneShot.playBuffer = noiseBuffer (4000, 1, 2);
    ASSERT_TRUE (editor->flipLane (2));
    EXPECT_EQ (oneShot.patternLength, 32) << "a pattern FLIP takes the groove's step count";
}

TEST_F (LoneClipEditor, contentStepsAskForARenderOnceTheLockIsFree)
{
    ASSERT_TRUE (editor->copyLaneContent (loopLane, 5));
    EXPECT_EQ (lanes[5].playBuffer, loop);
    EXPECT_EQ (reRenders, 1);

    // Set before the undo, so that the owner reports the render as stale when the lane's content
    // is put back.
    renderOutOfDate = true;
    ASSERT_TRUE (editor->undoClipEdit (5, false)) << "no clip step: the copy is undone from the content history";
    // Lane 5 was empty before the copy, so undoing it leaves no buffer.
    EXPECT_EQ (lanes[5].playBuffer, nullptr);
    EXPECT_TRUE (editor->takeContentRestoredFlag (5));
    // The redo side now offers the copy under the content history's id of 1, not under the id of a
    // clip edit.
    EXPECT_EQ (editor->peekClipUndo (5, true), 1);
    EXPECT_TRUE (protocol.takeRerender()) << "a restored loop made for other settings is marked for the worker";
    EXPECT_EQ (reRenders, 2);
    EXPECT_TRUE (lockFreeAtReRender);
}
