/*
 * Keeps a lane's clip-edit history: pushes undo steps, swaps the played buffer, and takes a
 * snapshot that restores the lane when a command throws. Steps and snapshot share audio buffers by
 * pointer rather than copying samples, so an edit must render into another buffer instead of
 * writing to the played one.
 */
#include "generation/ClipEditHistory.h"

#include "library/WaveOverview.h"

#include <algorithm>

void pushEditUndoStep (LaneState& lane, int64_t editId)
{
    EditUndoEntry entry { lane.playBuffer, lane.cuts, lane.slip, editId, lane.activeOps };
    // Reserving first means push_back needs no allocation. With 16 steps held, room for 16 is
    // reserved, the oldest is erased and 15 remain before the push.
    lane.editUndo.reserve (std::min (lane.editUndo.size(), clipUndoLimit - 1) + 1);
    if (lane.editUndo.size() >= clipUndoLimit)
        lane.editUndo.erase (lane.editUndo.begin(), lane.editUndo.end() - (std::ptrdiff_t) clipUndoLimit + 1);
    lane.editUndo.push_back (std::move (entry));
    lane.editRedo.clear();
    lane.slipBase.reset();
    lane.moveBase.reset();
}

void replacePlayBuffer (LaneState& lane, SharedAudioBuffer buffer, bool restart)
{
    lane.playBuffer = std::move (buffer);
    if (lane.playBuffer != nullptr)
        computeWaveOverview (*lane.playBuffer, lane.overviewMin, lane.overviewMax);
    if (restart)
        bumpCounter (lane.restartCounter);
}

bool gestureOpIsLast (const LaneState& lane, int32_t type) noexcept
{
    // When undone ops still follow the active ones in the log, the sizes differ and no gesture may
    // touch the last op.
    return lane.activeOps > 0 && (size_t) lane.activeOps == lane.editOps.size() && lane.editOps.back().type == type;
}

// With 3 active ops in a log of 5, opsBeforeTail is 2 and the ops at 2, 3 and 4 are kept. It must
// stay declared before opsTail, which is built from it.
ClipEditBackup::ClipEditBackup (LaneState& l)
    : lane (l), playBuffer (l.playBuffer), slipBase (l.slipBase), moveBase (l.moveBase), flipSource (l.flipSource),
      flipResult (l.flipResult),
      opsBeforeTail ((size_t) std::clamp ((int) l.activeOps - 1, 0, (int) l.editOps.size())),
      opsTail (l.editOps.begin() + (std::ptrdiff_t) opsBeforeTail, l.editOps.end()), editUndo (l.editUndo), editRedo (l.editRedo), cuts (l.cuts),
      activeOps (l.activeOps), clipCount (l.clipCount), flipSrc (l.flipSrc), lastGainStart (l.lastGainStart),
      lastGainEnd (l.lastGainEnd), restartCounter (l.restartCounter), clipA (l.clipA), clipB (l.clipB),
      slip (l.slip), slipBefore (l.slipBefore), slipInGesture (l.slipInGesture), slipNoWrap (l.slipNoWrap),
      lastGainUndoId (l.lastGainUndoId), overviewMin (l.overviewMin), overviewMax (l.overviewMax)
{
}

// On an exception this runs before the catch block in runClipCommand, which then publishes the
// restored lane.
ClipEditBackup::~ClipEditBackup()
{
    if (committed)
        return;
    if (clipboardReplaced)
        std::swap (lane.clipboard, previousClipboard);
    lane.playBuffer = std::move (playBuffer);
    lane.slipBase = std::move (slipBase);
    lane.moveBase = std::move (moveBase);
    lane.flipSource = std::move (flipSource);
    lane.flipResult = std::move (flipResult);
    // The log's own storage held all of it before, so putting the tail back does not allocate.
    lane.editOps.resize (std::min (lane.editOps.size(), opsBeforeTail));
    try
    {
        lane.editOps.insert (lane.editOps.end(), std::make_move_iterator (opsTail.begin()), std::make_move_iterator (opsTail.end()));
    }
    catch (...)
    {
    }
    lane.editUndo = std::move (editUndo);
    lane.editRedo = std::move (editRedo);
    lane.cuts = std::move (cuts);
    lane.activeOps = activeOps;
    lane.clipCount = clipCount;
    lane.flipSrc = flipSrc;
    lane.lastGainStart = lastGainStart;
    lane.lastGainEnd = lastGainEnd;
    lane.restartCounter = restartCounter;
    lane.clipA = clipA;
    lane.clipB = clipB;
    lane.slip = slip;
    lane.slipBefore = slipBefore;
    lane.slipInGesture = slipInGesture;
    lane.slipNoWrap = slipNoWrap;
    lane.lastGainUndoId = lastGainUndoId;
    lane.overviewMin = overviewMin;
    lane.overviewMax = overviewMax;
}

void ClipEditBackup::replaceClipboard (juce::AudioBuffer<float>& newClipboard) noexcept
{
    // After this swap newClipboard holds the lane's old clipboard, which the first call moves to
    // previousClipboard. On a later call it stays with the caller, so a roll-back still finds the
    // first one.
    std::swap (lane.clipboard, newClipboard);
    if (! clipboardReplaced)
        std::swap (previousClipboard, newClipboard);
    clipboardReplaced = true;
}
