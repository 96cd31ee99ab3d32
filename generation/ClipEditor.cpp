/*
 * Passes the owner's clip-edit commands on to the ClipEditor behind them. Arguments and results go
 * through unchanged, so lane checks, locking and undo bookkeeping happen in the editor and not at
 * this level. The forwarding methods use clipEditor without a null check, so makeClipEditor must
 * have supplied it before the first command arrives.
 */
#include "generation/ClipEditor.h"

#include "engine/ClipEditControls.h"

ClipEditor::ClipEditor (const ClipEditLanes& lanesToEdit)
    : access (lanesToEdit)
{
}

// Defined here, where ClipEditor is a complete type: deleting through a pointer to a merely
// declared class would be undefined or skip its destructor.
void ClipEditorDeleter::operator() (ClipEditor* editor) const noexcept
{
    delete editor;
}

ClipEditorPtr makeClipEditor (const ClipEditLanes& lanes)
{
    return ClipEditorPtr (new ClipEditor (lanes));
}

// The owner's clip-edit commands, each handed on to its clip editor.

bool ClipEditControls::editClip (int lane, int command, float selStart, float selEnd, float position)
{
    return clipEditor->editClip (lane, command, selStart, selEnd, position);
}

bool ClipEditControls::undoClipEdit (int lane, bool redo) { return clipEditor->undoClipEdit (lane, redo); }
bool ClipEditControls::takeContentRestoredFlag (int lane) { return clipEditor->takeContentRestoredFlag (lane); }
int64_t ClipEditControls::peekClipUndo (int lane, bool redo) const { return clipEditor->peekClipUndo (lane, redo); }
void ClipEditControls::clearClipRedo (int lane) { clipEditor->clearClipRedo (lane); }
bool ClipEditControls::copyLaneContent (int fromLane, int toLane) { return clipEditor->copyLaneContent (fromLane, toLane); }

bool ClipEditControls::mixRangeIntoLane (int fromLane, int toLane, float selStart, float selEnd)
{
    return clipEditor->mixRangeIntoLane (fromLane, toLane, selStart, selEnd);
}

bool ClipEditControls::setRangeGain (int lane, float selStart, float selEnd, float dB)
{
    return clipEditor->setRangeGain (lane, selStart, selEnd, dB);
}

void ClipEditControls::beginSlip (int lane) { clipEditor->beginSlip (lane); }
void ClipEditControls::slipTo (int lane, float offset) { clipEditor->slipTo (lane, offset); }
float ClipEditControls::getSlip (int lane) const { return clipEditor->getSlip (lane); }
void ClipEditControls::beginMoveSelection (int lane) { clipEditor->beginMoveSelection (lane); }

void ClipEditControls::moveSelectionTo (int lane, float selStart, float selEnd, float offset)
{
    clipEditor->moveSelectionTo (lane, selStart, selEnd, offset);
}

float ClipEditControls::getClipboardLength (int lane) const { return clipEditor->getClipboardLength (lane); }
bool ClipEditControls::flipLane (int lane) { return clipEditor->flipLane (lane); }
// Each call uses up an id, even if no step is stored with it: the counter starts at 1, so the
// first call returns 2 and the next 3.
int64_t ClipEditControls::nextEditId() noexcept { return clipEditor->nextEditId(); }
