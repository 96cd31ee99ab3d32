#include "engine/LaneState.h"

#include "generation/ClipEditOps.h"

#include <algorithm>
#include <cmath>

namespace
{
int clampedCount (int32_t count, int n) noexcept
{
    return std::clamp ((int) count, 0, n);
}

/** The source state of the lane before any op: the render, or for a state that predates slip ops
    the render rotated by the lane's slip. */
SharedAudioBuffer firstEditState (const LaneState& lane, const std::vector<EditOp>& ops, const SharedAudioBuffer& source)
{
    const bool hasSlipOp = std::any_of (ops.begin(), ops.end(), [] (const EditOp& op) { return op.type == editOpSlip; });
    const double slip = std::isfinite (lane.slip) ? (double) lane.slip : 0.0;
    if (hasSlipOp || std::abs (slip) <= 1.0e-6)
        return source;

    // Beyond one length a wrapped shift repeats itself and an unwrapped one is silence.
    const bool wrap = ! lane.slipNoWrap;
    const double shift = wrap ? std::fmod (slip, 1.0) : std::clamp (slip, -1.0, 1.0);
    return rotateBuffer (*source, std::llround (shift * source->getNumSamples()), wrap);
}

bool lastActiveOpIsTheFlip (const LaneState& lane, int active)
{
    if (active <= 0 || lane.flipSrc < 0)
        return false;
    const auto& op = lane.editOps[(size_t) active - 1];
    return op.type == editOpFlip && op.src == lane.flipSrc;
}
} // namespace

void LaneState::appendEditOp (const EditOp& op)
{
    const auto kept = (size_t) clampedCount (activeOps, (int) editOps.size());
    // Grows by doubling, so a long log is not copied on every edit.
    if (kept + 1 > editOps.capacity())
        editOps.reserve (std::max (kept + 1, editOps.capacity() * 2));
    editOps.resize (kept);
    if (clipCount > (int32_t) kept)
        clipCount = -1;
    editOps.push_back (op);
    activeOps = (int32_t) editOps.size();
}

void LaneState::replayEditLog (const SharedAudioBuffer& source)
{
    if (source == nullptr)
        return;

    const int n = (int) editOps.size();
    const int active = clampedCount (activeOps, n);
    const bool keepFlip = lastActiveOpIsTheFlip (*this, active);

    // Which states outlive the replay, and the last op that reads each state as its source.
    std::vector<uint8_t> keep ((size_t) n + 1, 0);
    std::vector<int> lastSourceUse ((size_t) n + 1, -1);
    keep[(size_t) active] = 1;
    for (const auto* list : { &editUndo, &editRedo })
        for (const auto& entry : *list)
            keep[(size_t) clampedCount (entry.opCount, n)] = 1;
    if (clipCount >= 0 && clipCount <= n)
        keep[(size_t) clipCount] = 1;
    if (keepFlip)
        keep[(size_t) std::min ((int) flipSrc, n)] = 1;
    for (int k = 0; k < n; ++k)
        if (const int s = editOps[(size_t) k].src; s >= 0 && s <= k)
            lastSourceUse[(size_t) s] = k;

    std::vector<SharedAudioBuffer> states ((size_t) n + 1);
    states[0] = firstEditState (*this, editOps, source);
    SharedAudioBuffer spare;   // a state no longer needed, whose memory the next op reuses
    auto release = [&] (int state, int afterOp) {
        if (! keep[(size_t) state] && lastSourceUse[(size_t) state] <= afterOp)
            spare = std::move (states[(size_t) state]);
    };
    for (int k = 0; k < n; ++k)
    {
        const auto& op = editOps[(size_t) k];
        const bool hasSource = op.src >= 0 && op.src <= k;
        states[(size_t) k + 1] = applyEditOp (op, states[(size_t) k], source,
                                              hasSource ? states[(size_t) op.src] : nullptr, loopBars, std::move (spare));
        spare.reset();
        release (k, k);
        if (hasSource && op.src != k)
            release (op.src, k);
    }

    auto entryBuffers = [&] (const std::vector<EditUndoEntry>& list) {
        std::vector<SharedAudioBuffer> buffers;
        buffers.reserve (list.size());
        for (const auto& entry : list)
            buffers.push_back (states[(size_t) clampedCount (entry.opCount, n)]);
        return buffers;
    };
    auto undoBuffers = entryBuffers (editUndo);
    auto redoBuffers = entryBuffers (editRedo);

    juce::AudioBuffer<float> newClipboard;
    if (clipCount >= 0 && clipCount <= n)
    {
        const auto& from = *states[(size_t) clipCount];
        const auto r = selectionToFrames (clipA, clipB, from.getNumSamples());
        newClipboard.setSize (from.getNumChannels(), r.count());
        for (int ch = 0; ch < from.getNumChannels(); ++ch)
            newClipboard.copyFrom (ch, 0, from, ch, r.start, r.count());
    }

    // Nothing below allocates: the lane changes all at once or not at all.
    activeOps = active;
    playBuffer = states[(size_t) active];
    for (size_t i = 0; i < editUndo.size(); ++i)
        editUndo[i].buffer = std::move (undoBuffers[i]);
    for (size_t i = 0; i < editRedo.size(); ++i)
        editRedo[i].buffer = std::move (redoBuffers[i]);
    std::swap (clipboard, newClipboard);
    flipSource = keepFlip ? states[(size_t) std::min ((int) flipSrc, n)] : nullptr;
    flipResult = keepFlip ? playBuffer : nullptr;
    // A drag under way would go on from the old render; the next gesture starts from the new one.
    slipBase.reset();
    moveBase.reset();
}
