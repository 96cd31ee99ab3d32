#include "generation/ClipCommand.h"

#include "generation/ClipEditOps.h"

namespace
{
/** Starts a gesture's op: an undo step, the op with no movement yet, and the played buffer as
    that op makes it, so that the played buffer is always the newest edit state. */
void startGestureOp (LaneState& l, int32_t type, int64_t editId)
{
    pushEditUndoStep (l, editId);
    EditOp op;
    op.type = type;
    l.appendEditOp (op);
    replacePlayBuffer (l, applyEditOp (op, l.playBuffer, l.sourceBuffer, nullptr, l.loopBars), false);
}

/** The gesture's base rendered through its op as the op now stands. */
void redrawGesture (LaneState& l, const SharedAudioBuffer& base)
{
    replacePlayBuffer (l, applyEditOp (l.editOps.back(), base, l.sourceBuffer, nullptr, l.loopBars), false);
}

/** A nudge right after a slip continues its op, unless the clipboard was copied since: its edit
    state is the one the op makes, which must stay as it was copied. */
bool continuesSlipGesture (const LaneState& l)
{
    return gestureOpIsLast (l, editOpSlip) && ! l.editUndo.empty() && l.editUndo.back().buffer != nullptr
           && l.editUndo.back().opCount == l.activeOps - 1 && l.clipCount != l.activeOps;
}
} // namespace

void ClipEditor::beginSlip (int lane)
{
    runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (l.playBuffer == nullptr)
            return false;
        l.slipNoWrap = true;
        if (continuesSlipGesture (l))
        {
            const auto& step = l.editUndo.back();
            const double c = l.editOps.back().c;
            l.slipBase = step.buffer;
            l.slipBefore = step.slip;
            l.slipInGesture = std::isfinite (c) ? (float) std::clamp (c, -1.0, 1.0) : 0.0f;
            l.editRedo.clear();
            return true;
        }
        const auto base = l.playBuffer;
        const float slipBefore = l.slip;
        startGestureOp (l, editOpSlip, nextEditId());
        l.slipBase = base;
        l.slipBefore = slipBefore;
        l.slipInGesture = 0.0f;
        access.owner.publishLanes();
        return true;
    });
}

void ClipEditor::slipTo (int lane, float offset)
{
    if (! std::isfinite (offset))
        return;
    runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (l.slipBase == nullptr || ! gestureOpIsLast (l, editOpSlip))
            return false;
        // Relative to the state before the op, so the calls of one gesture do not add up.
        const float total = std::clamp (std::clamp (offset, -1.0f, 1.0f) + l.slipInGesture, -1.0f, 1.0f);
        l.editOps.back().c = total;
        redrawGesture (l, l.slipBase);
        l.slip = total + l.slipBefore;
        access.owner.publishLanes();
        return true;
    });
}

float ClipEditor::getSlip (int lane) const
{
    return readLane (lane, 0.0f, [] (const LaneState& l) { return l.slip; });
}

void ClipEditor::beginMoveSelection (int lane)
{
    runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (l.playBuffer == nullptr)
            return false;
        const auto base = l.playBuffer;
        startGestureOp (l, editOpMove, nextEditId());
        l.moveBase = base;
        access.owner.publishLanes();
        return true;
    });
}

void ClipEditor::moveSelectionTo (int lane, float selStart, float selEnd, float offset)
{
    if (! allFinite ({ selStart, selEnd, offset }))
        return;
    runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (l.moveBase == nullptr || l.moveBase->getNumSamples() < 4 || ! gestureOpIsLast (l, editOpMove))
            return false;
        const Selection sel (selStart, selEnd);
        auto& op = l.editOps.back();
        op.a = sel.lo;
        op.b = sel.hi;
        op.c = offset;
        redrawGesture (l, l.moveBase);
        access.owner.publishLanes();
        return true;
    });
}
