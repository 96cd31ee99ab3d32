#pragma once

#include "engine/LaneState.h"
#include "engine/MemoryBudget.h"

/** Audio bytes of the distinct buffers the entries of a content history list from `first` on hold. */
size_t laneContentHistoryBytesHeld (const std::vector<LaneContentSnapshot>& entries, size_t first = 0);

/** Audio bytes of the distinct buffers the content undo lists of the lanes hold together. */
size_t contentHistoryBytesHeld (const LaneState* lanes, size_t count);

/** Drops the oldest content undo entries across the lanes until they hold at most `budget` bytes,
    always keeping each lane's newest entry. */
void trimContentHistories (LaneState* lanes, size_t count, size_t budget);

/** The clip-edit steps a content history entry keeps of each list, newest first. */
constexpr size_t laneContentEditStepsKept = 6;

/** The lane's audio, edit state and sample facts, as one entry of its content history. */
LaneContentSnapshot captureLaneContent (const LaneState& lane);

/** Exchanges the lane's content with a snapshot's: the lane gets the snapshot's content, the
    snapshot the lane's (with its whole clip-edit lists). */
void swapLaneContent (LaneState& lane, LaneContentSnapshot& content) noexcept;

/** Pushes the lane's present content onto its content undo list before it gets new content:
    the oldest entries go when the list is full or holds too many bytes, and the redo list is
    emptied. */
void pushLaneContentHistory (LaneState& lane);

/** Pushes content the lane just gave up (swapped out of it) onto its content undo list, as
    pushLaneContentHistory does before a change. Does not allocate once the list has room for one more. */
void pushReplacedLaneContent (LaneState& lane, LaneContentSnapshot&& replaced);

/** Marks a lane's new content for the audio thread: a restart and a switch at the sync point while
    the lane is on, with a crossfade from the old content. */
void markNewLaneContent (LaneState& lane) noexcept;

/** Forgets the lane's clip edits, clipboard, split marks, FLIP results and slip. */
void clearLaneEditState (LaneState& lane);
