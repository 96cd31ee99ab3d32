/*
 * Runs the clip edits on a lane: clipboard and range commands, gain on a range, and mixing in a
 * range of another lane. A command that changes the sound turns the selection into frames, renders
 * an EditOp, then records the op and its undo step in the lane, swaps the played buffer and
 * publishes the lanes. Log and played buffer must change together, because undo steps and the
 * clipboard name edit states by their op count.
 */
#include "generation/ClipCommand.h"

#include "generation/ClipEditOps.h"

namespace
{
juce::AudioBuffer<float> copyOfRange (const juce::AudioBuffer<float>& buffer, FrameRange r)
{
    juce::AudioBuffer<float> piece (buffer.getNumChannels(), r.count());
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        piece.copyFrom (ch, 0, buffer, ch, r.start, r.count());
    return piece;
}

EditOp rangeOp (int32_t type, Selection s)
{
    EditOp op;
    op.type = type;
    op.a = s.lo;
    op.b = s.hi;
    return op;
}

/** The logged position of a duplicate: the selection's end, unless the selection was narrower than
    a frame and the copy went one frame further than that end names. */
double duplicatePosition (double hi, int end, int n)
{
    // With 100 frames and a selection of 0.501 to 0.504 the range is frame 50 alone, so end is 51,
    // but 0.504 names frame 50. The result is then 51.5 / 100 = 0.515, and the half frame keeps
    // rounding from naming a neighbour.
    return pasteFrame (hi, n) == end ? hi : (end + 0.5) / n;
}

/** True when a gain op may be folded into the lane's last one: the same range, that op alone since
    the undo step's buffer, no clipboard taken from its result, and the two gains together within
    what one op applies exactly (above silence, at most the boost limit), so the sum sounds as both. */
bool mergesWithLastGain (const LaneState& l, const EditOp& op)
{
    // Merging rewrites the op in place, so the undo step must hold the buffer from just before it,
    // and the clipboard must not name the state it produced.
    if (! gestureOpIsLast (l, editOpGain) || l.editUndo.back().buffer == nullptr
        || l.editUndo.back().opCount != l.activeOps - 1 || l.clipCount == l.activeOps)
        return false;
    const auto& last = l.editOps.back();
    const double sum = last.c + op.c;
    return last.a == op.a && last.b == op.b && last.c > gainSilenceDb && last.c <= gainBoostLimitDb
           && op.c > gainSilenceDb && op.c <= gainBoostLimitDb && sum > gainSilenceDb && sum <= gainBoostLimitDb;
}

void addCutMark (std::vector<float>& cuts, float position)
{
    const auto at = std::lower_bound (cuts.begin(), cuts.end(), position);
    if (at == cuts.end() || *at != position)
        cuts.insert (at, position);
}
} // namespace

bool ClipEditor::editClip (int lane, int command, float selStart, float selEnd, float position)
{
    if (! allFinite ({ selStart, selEnd, position }))
        return false;

    return runClipCommand (lane, [&] (LaneState& l, ClipEditBackup& backup) {
        if (! hasEditableClip (l))
            return false;
        const auto play = l.playBuffer;
        const int n = play->getNumSamples();
        const Selection sel (selStart, selEnd);
        const auto range = selectionToFrames (sel.lo, sel.hi, n);

        if (command == clipCopy || command == clipCut || command == clipDuplicate)
        {
            auto piece = copyOfRange (*play, range);
            backup.replaceClipboard (piece);
            // The clipboard remembers the op count and range it came from, so a later paste can
            // name that state. Dropping the gesture bases keeps a running gesture from rewriting
            // the op that made it.
            l.clipCount = l.activeOps;
            l.clipA = sel.lo;
            l.clipB = sel.hi;
            l.slipBase.reset();
            l.moveBase.reset();
            if (command == clipCopy)
                return true;
        }

        EditOp op;
        SharedAudioBuffer result;
        switch (command)
        {
            case clipSplit:
                break;
            case clipCut:
            case clipDelete:
                op = rangeOp (editOpSilence, sel);
                break;
            case clipReverse:
                op = rangeOp (editOpReverse, sel);
                break;
            case clipNormalize:
                op = rangeOp (editOpNormalize, sel);
                break;
            case clipRestoreOriginal:
                if (l.sourceBuffer == nullptr || l.sourceBuffer->getNumSamples() < 1)
                    return false;
                op.type = editOpRestore;
                break;
            case clipPaste:
            case clipDuplicate:
            {
                if (l.clipboard.getNumSamples() < 1 || l.clipboard.getNumChannels() < 1)
                    return false;
                // A duplicate goes right behind the selection, and when that ends at n there is no
                // room left. Returning false does not roll back, as runClipCommand commits unless
                // something throws, so the new clipboard stays.
                const int at = command == clipPaste ? pasteFrame (position, n) : range.end;
                if (std::min (l.clipboard.getNumSamples(), n - at) <= 0)
                {
                    l.editRedo.clear();
                    return false;
                }
                op.type = editOpPaste;
                op.a = l.clipA;
                op.b = l.clipB;
                op.src = l.clipCount;
                op.c = command == clipPaste ? std::clamp ((double) position, 0.0, 1.0) : duplicatePosition (sel.hi, at, n);
                op.clip = std::make_shared<juce::AudioBuffer<float>> (l.clipboard);
                // A clipCount of 3 with only 1 active op names a state outside the active log.
                // Then result stays null, and applyEditOp below fits op.clip to the range's share
                // of the played length.
                if (op.src >= 0 && op.src <= l.activeOps)
                {
                    // Replay takes the same material from the state the clipboard was copied from.
                    result = makeSharedAudioCopy (*play);
                    writePasteMaterial (*result, l.clipboard, at);
                }
                break;
            }
            default:
                l.editRedo.clear();
                return false;
        }

        // A split leaves the type at editOpNone and renders nothing; a paste may have its result
        // already.
        if (op.type != editOpNone && result == nullptr)
            result = applyEditOp (op, play, l.sourceBuffer, nullptr, l.loopBars);
        // The same pointer comes back when the range is too quiet to normalize, so no undo step is
        // spent on it.
        if (op.type == editOpNormalize && result == play)
        {
            l.editRedo.clear();
            return false;
        }

        // Pushed before cuts, slip or buffer change, since the step records the state to return
        // to.
        pushEditUndoStep (l, nextEditId());
        if (command == clipSplit)
        {
            addCutMark (l.cuts, (float) std::clamp ((double) selStart, 0.0, 1.0));
            return true;
        }
        if (command == clipRestoreOriginal)
        {
            l.cuts.clear();
            l.slip = 0.0f;
        }
        l.appendEditOp (op);
        replacePlayBuffer (l, result, true);
        access.owner.publishLanes();
        return true;
    });
}

bool ClipEditor::setRangeGain (int lane, float selStart, float selEnd, float dB)
{
    if (! allFinite ({ selStart, selEnd, dB }))
        return false;

    return runClipCommand (lane, [&] (LaneState& l, ClipEditBackup&) {
        if (! hasEditableClip (l))
            return false;
        const Selection sel (selStart, selEnd);
        const auto range = selectionToFrames (sel.lo, sel.hi, l.playBuffer->getNumSamples());

        EditOp op;
        op.type = editOpGain;
        op.a = std::min (selStart, selEnd);
        op.b = std::max (selStart, selEnd);
        op.c = dB;

        // Repeated changes of one range share the undo step of the first, and its op.
        const bool sameStep = ! l.editUndo.empty() && range.start == l.lastGainStart && range.end == l.lastGainEnd
                              && l.editUndo.back().editId == l.lastGainUndoId;
        const bool merged = sameStep && mergesWithLastGain (l, op);
        SharedAudioBuffer result;
        if (merged)
        {
            // Gains of -3 dB and then -2 dB become one op of -5 dB, rendered from the buffer
            // before the first. The played buffer already contains the first gain, which would
            // otherwise count twice.
            op.c += l.editOps.back().c;
            result = applyEditOp (op, l.editUndo.back().buffer, l.sourceBuffer, nullptr, l.loopBars);
        }
        else
        {
            result = applyEditOp (op, l.playBuffer, l.sourceBuffer, nullptr, l.loopBars);
        }

        if (sameStep)
        {
            // No step is pushed here, so the other effects of pushEditUndoStep are repeated: redo
            // is emptied and a running gesture loses its base.
            l.editRedo.clear();
            l.slipBase.reset();
            l.moveBase.reset();
        }
        else
        {
            pushEditUndoStep (l, nextEditId());
        }
        if (merged)
            l.editOps.back().c = op.c;
        else
            l.appendEditOp (op);
        l.lastGainStart = range.start;
        l.lastGainEnd = range.end;
        // The id ties the range to this undo step, so once another edit pushes its own step the
        // next gain starts a new one.
        l.lastGainUndoId = l.editUndo.back().editId;
        replacePlayBuffer (l, std::move (result), true);
        access.owner.publishLanes();
        return true;
    });
}

bool ClipEditor::mixRangeIntoLane (int fromLane, int toLane, float selStart, float selEnd)
{
    // runClipCommand checks only toLane, so fromLane is checked here.
    if (! isValidLane (fromLane) || fromLane == toLane || ! allFinite ({ selStart, selEnd }))
        return false;

    return runClipCommand (toLane, [&] (LaneState& target, ClipEditBackup&) {
        const auto& from = laneAt (fromLane);
        if (! hasEditableClip (from) || ! hasEditableClip (target))
            return false;
        const Selection sel (selStart, selEnd);
        const auto range = selectionToFrames (sel.lo, sel.hi, from.playBuffer->getNumSamples());
        if (range.count() < 8)
            return false;

        // The same fractions choose the place in both lanes: 0.25 to 0.5 takes 250 of 1000 source
        // frames and stretches them over 500 of 2000 target frames. The op holds its own copy, so
        // later edits of the source lane cannot change it.
        auto op = rangeOp (editOpMix, sel);
        op.clip = std::make_shared<juce::AudioBuffer<float>> (copyOfRange (*from.playBuffer, range));
        auto result = applyEditOp (op, target.playBuffer, target.sourceBuffer, nullptr, target.loopBars);
        if (result == target.playBuffer)
            return false;

        pushEditUndoStep (target, nextEditId());
        target.appendEditOp (op);
        replacePlayBuffer (target, std::move (result), true);
        target.flipSource.reset();
        target.flipResult.reset();
        access.owner.publishLanes();
        return true;
    });
}

float ClipEditor::getClipboardLength (int lane) const
{
    return readLane (lane, 0.0f, [] (const LaneState& l)
    {
        if (l.playBuffer == nullptr || l.playBuffer->getNumSamples() < 1)
            return 0.0f;
        // A share of the played length, not clamped: 500 clipboard frames against 2000 played ones
        // give 0.25.
        return (float) l.clipboard.getNumSamples() / (float) l.playBuffer->getNumSamples();
    });
}
