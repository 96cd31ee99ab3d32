#pragma once

#include "engine/LaneState.h"

/** The most clip-edit undo steps a lane keeps; with redo, never more than this together. */
constexpr size_t clipUndoLimit = 16;

/** Pushes an undo step of the lane's present clip (the oldest goes at the limit) and empties redo.
    A running slip or move gesture ends here: its base is no longer the state before its op. */
void pushEditUndoStep (LaneState& lane, int64_t editId);

/** Makes buffer the played buffer and refreshes the overview; a restart when asked. */
void replacePlayBuffer (LaneState& lane, SharedAudioBuffer buffer, bool restart);

/** True while the lane's newest active op is the last one of its log and of the given type:
    the op a slip or move gesture still owns. */
bool gestureOpIsLast (const LaneState& lane, int32_t type) noexcept;

/**
    Keeps a copy of the clip-edit fields of a lane; unless committed, the destructor puts them
    back, so a command that runs out of memory half way leaves the lane as it was. Taking the copy
    may throw, before anything changed; putting it back cannot.
*/
class ClipEditBackup
{
public:
    explicit ClipEditBackup (LaneState& lane);
    ~ClipEditBackup();

    void commit() noexcept { committed = true; }

    /** Takes a new clipboard; the old one is kept for the roll-back. */
    void replaceClipboard (juce::AudioBuffer<float>& newClipboard) noexcept;

private:
    LaneState& lane;
    bool committed = false;
    bool clipboardReplaced = false;
    juce::AudioBuffer<float> previousClipboard;
    SharedAudioBuffer playBuffer, slipBase, moveBase, flipSource, flipResult;
    // Commands append to the log or change its last active op and drop undone ones: only that tail
    // is kept, so an edit costs the same on a log of any length.
    size_t opsBeforeTail;
    std::vector<EditOp> opsTail;
    std::vector<EditUndoEntry> editUndo, editRedo;
    std::vector<float> cuts;
    int32_t activeOps, clipCount, flipSrc, lastGainStart, lastGainEnd, restartCounter;
    double clipA, clipB;
    float slip, slipBefore, slipInGesture;
    bool slipNoWrap;
    int64_t lastGainUndoId;
    std::array<float, overviewColumns> overviewMin, overviewMax;

    JUCE_DECLARE_NON_COPYABLE (ClipEditBackup)
};
