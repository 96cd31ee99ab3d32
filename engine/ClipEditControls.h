#pragma once

#include "engine/ClipEditorPtr.h"

/**
    The clip edits, FLIP and clip undo of the lanes (message thread), which the processor offers as
    its own: each hands on to the clip editor it holds (ClipEditor, defined with these), which says what
    they do. The owner makes the editor in its constructor, before any of these is called.
*/
class ClipEditControls
{
public:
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
    int64_t nextEditId() noexcept;   // the id of a new undo step: the editor's trim steps share the count

protected:
    ClipEditControls() = default;
    ~ClipEditControls() = default;

    ClipEditorPtr clipEditor;   // the clip edits of the lanes, through the lane lock
};
