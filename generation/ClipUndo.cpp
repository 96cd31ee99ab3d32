/*
 * Steps a lane back and forth through two histories and copies one lane's content onto another.
 * Clip edits are undone first; only when that list is empty does an undo or redo move on to the
 * content history, which exchanges the whole lane. Whatever a step replaces goes onto the opposite
 * list, so the step can be reversed. Changes are made and published inside runClipCommand, and the
 * owner is asked to re-render only after it has returned.
 */
#include "generation/ClipCommand.h"

#include "generation/LaneContentHistory.h"
#include "library/LaneAutoTranspose.h"

bool ClipEditor::undoClipEdit (int lane, bool redo)
{
    bool contentUsed = false;
    const bool done = runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        auto& from = redo ? l.editRedo : l.editUndo;
        auto& to = redo ? l.editUndo : l.editRedo;
        if (from.empty())
            return contentUsed = undoContentStep (lane, redo);

        // The present state is stored before anything is taken from the other list, so a failed
        // allocation here loses no step. It gets a new id, which makes the reverse step rank as
        // the newest edit in peekClipUndo.
        to.push_back ({ l.playBuffer, l.cuts, l.slip, nextEditId(), l.activeOps });
        auto step = std::move (from.back());
        from.pop_back();
        l.cuts = std::move (step.cuts);
        l.slip = step.slip;
        // Undo leaves the log itself alone and only moves activeOps. With three ops in the log,
        // undoing the last one sets activeOps to 2 and a redo sets it back to 3; a new edit in
        // between drops the third op in appendEditOp.
        l.activeOps = std::clamp (step.opCount, 0, (int32_t) l.editOps.size());
        l.slipBase.reset();
        l.moveBase.reset();
        replacePlayBuffer (l, std::move (step.buffer), true);
        access.owner.publishLanes();
        return true;
    });
    if (contentUsed)
        access.owner.askForReRender();
    return done;
}

bool ClipEditor::undoContentStep (int lane, bool redo)
{
    auto& l = laneAt (lane);
    auto& from = redo ? l.contentRedo : l.contentUndo;
    auto& to = redo ? l.contentUndo : l.contentRedo;
    if (from.empty())
        return false;

    // Everything that allocates comes first; the exchange itself cannot fail.
    auto present = captureLaneContent (l);
    // With the room reserved here, the push_back after the exchange cannot throw and leave the
    // lane changed but its former content unrecorded.
    to.reserve (to.size() + 1);
    auto content = std::move (from.back());
    from.pop_back();
    const bool restoredBefore = l.contentRestored;
    restoreLaneContent (lane, content);
    l.contentRestored = true;
    to.push_back (std::move (present));
    try
    {
        access.owner.publishLanes();
    }
    catch (...)
    {
        // Publishing failed, so every step is reversed. After the exchange, content holds what the
        // lane had before, and swapping again restores it and turns content back into the history
        // entry. That entry returns to the list it was just popped from, where its slot is still
        // allocated.
        to.pop_back();
        swapLaneContent (l, content);
        updateLaneAutoTranspose (l, lane);
        from.push_back (std::move (content));
        l.contentRestored = restoredBefore;
        throw;
    }
    // The oldest steps are at the front. They are dropped only after publishing has succeeded,
    // because the rollback above could not bring them back.
    if (to.size() > MemoryBudget::laneContentUndoSteps)
        to.erase (to.begin(), to.end() - (std::ptrdiff_t) MemoryBudget::laneContentUndoSteps);
    return true;
}

void ClipEditor::exchangeLaneContent (int lane, LaneContentSnapshot& content) noexcept
{
    auto& l = laneAt (lane);
    swapLaneContent (l, content);
    l.slipBase.reset();
    l.moveBase.reset();
    bumpCounter (l.trimCounter);
    bumpCounter (l.renderSerial);
    updateLaneAutoTranspose (l, lane);
}

void ClipEditor::restoreLaneContent (int lane, LaneContentSnapshot& content)
{
    auto& l = laneAt (lane);
    bumpCounter (l.restartCounter);
    exchangeLaneContent (lane, content);
    if (access.owner.isLoopRenderStale (l))
        access.protocol.askRerender();
    markNewLaneContent (l);
}

bool ClipEditor::takeContentRestoredFlag (int lane)
{
    if (! isValidLane (lane))
        return false;
    const juce::ScopedLock lock (access.lock);
    // Reading and clearing happen in one step under the lock, so one restore is reported to one
    // caller.
    return std::exchange (laneAt (lane).contentRestored, false);
}

int64_t ClipEditor::peekClipUndo (int lane, bool redo) const
{
    return readLane (lane, (int64_t) 0, [redo] (const LaneState& l) -> int64_t
    {
        const auto& steps = redo ? l.editRedo : l.editUndo;
        if (! steps.empty())
            return steps.back().editId;
        return (redo ? l.contentRedo : l.contentUndo).empty() ? 0 : 1;
    });
}

void ClipEditor::clearClipRedo (int lane)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (access.lock);
    laneAt (lane).editRedo.clear();
}

bool ClipEditor::copyLaneContent (int fromLane, int toLane)
{
    if (! isValidLane (fromLane) || fromLane == toLane)
        return false;

    const bool copied = runClipCommand (toLane, [&] (LaneState& target, ClipEditBackup&) {
        const auto& from = laneAt (fromLane);
        if (from.playBuffer == nullptr || from.playBuffer->getNumSamples() < 2)
            return false;

        auto content = captureLaneContent (from);
        // A lane without a source buffer passes on its play buffer as the source, so the copy has
        // one to render from.
        if (content.sourceBuffer == nullptr)
            content.sourceBuffer = from.playBuffer;
        // The copy starts without the other lane's edit steps. Clearing the flip fields makes the
        // next FLIP vary the copied audio itself instead of reaching back to the audio before a
        // flip in the other lane.
        content.editUndo.clear();
        content.editRedo.clear();
        content.flipSource.reset();
        content.flipResult.reset();
        content.flipSrc = -1;

        // The target's present content goes onto its content history, so the drop can be undone.
        target.contentUndo.reserve (target.contentUndo.size() + 1);
        exchangeLaneContent (toLane, content);
        // The copied render keeps the pitch it was made at, while autoTranspose has just been
        // updated for the target lane. A render at 0 semitones in a lane that now needs 0 + 3 is
        // off by 3, far above the 0.005 tolerance, and has to be made again.
        if (target.isLoop && std::abs (target.renderSemitones - (target.semitones + target.autoTranspose)) > 0.005)
            access.protocol.askRerender();
        markNewLaneContent (target);
        try
        {
            access.owner.publishLanes();
        }
        catch (...)
        {
            swapLaneContent (target, content);
            updateLaneAutoTranspose (target, toLane);
            throw;
        }
        // By now content holds what the target lane had before the exchange, and that is what an
        // undo will bring back.
        pushReplacedLaneContent (target, std::move (content));
        trimContentHistories (access.lanes.data(), access.lanes.size(), MemoryBudget::instanceContentUndoBytes);
        return true;
    });
    if (copied)
        access.owner.askForReRender();
    return copied;
}
