#pragma once

#include "engine/ClipEditorPtr.h"

#include <atomic>

/**
    The clip edits, FLIP and clip undo of the lanes it is given (message thread). Every command
    takes the lane lock itself. A bad lane or a non-finite argument makes a command do nothing and
    return false; running out of memory leaves the lane as it was. The lane-changed marking of
    these commands is markNewLaneContent (LaneContentHistory.h).
*/
class ClipEditor
{
public:
    explicit ClipEditor (const ClipEditLanes& lanesToEdit);

    bool editClip (int lane, int command, float selStart, float selEnd, float position);
    bool undoClipEdit (int lane, bool redo);
    bool takeContentRestoredFlag (int lane);
    int64_t peekClipUndo (int lane, bool redo) const;   // newest step's id; 1 for a content step; 0 none
    void clearClipRedo (int lane);
    bool copyLaneContent (int fromLane, int toLane);
    bool mixRangeIntoLane (int fromLane, int toLane, float selStart, float selEnd);
    bool setRangeGain (int lane, float selStart, float selEnd, float dB);
    void beginSlip (int lane);
    void slipTo (int lane, float offset);
    float getSlip (int lane) const;
    void beginMoveSelection (int lane);
    void moveSelectionTo (int lane, float selStart, float selEnd, float offset);
    float getClipboardLength (int lane) const;
    bool flipLane (int lane);

    /** The id of a new undo step, larger than every earlier one: clip-edit steps and the editor's
        trim steps share this count. Ids start at 2: peekClipUndo reports a step of the content
        history as 1, and a tie with it must go to the newer edit. */
    int64_t nextEditId() noexcept { return editIdCounter.fetch_add (1) + 1; }

private:
    ClipEditLanes access;
    std::atomic<int64_t> editIdCounter { 1 };
    std::atomic<int32_t> flipCounter { 0 };

    template <typename Command>
    bool runClipCommand (int lane, Command&& command);

    /** Reads a valid lane under the lock; fallback for a bad lane. */
    template <typename Result, typename Read>
    Result readLane (int lane, Result fallback, Read&& read) const;

    LaneState& laneAt (int lane) const noexcept { return access.lanes[(size_t) lane]; }
    bool undoContentStep (int lane, bool redo);
    void exchangeLaneContent (int lane, LaneContentSnapshot& content) noexcept;

    /** Puts a content-history entry into a lane; the entry receives the lane's content in exchange.
        Caller holds the lock, publishes, and re-renders after releasing it. */
    void restoreLaneContent (int lane, LaneContentSnapshot& content);

    JUCE_DECLARE_NON_COPYABLE (ClipEditor)
};
