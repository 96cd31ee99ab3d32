/*
 * Gives callers of the processor access to clip editing without exposing the editor: arguments and
 * results pass through unchanged, with no locking or lane check at this level. The editor is
 * dereferenced directly, so it has to exist before any of these calls.
 */
#include "engine/VantrelAudioProcessor.h"

#include "generation/ClipEditor.h"

// The processor's clip-edit commands, each handed on to its clip editor.

bool VantrelAudioProcessor::editClip (int lane, int command, float selStart, float selEnd, float position)
{
    return clipEditor->editClip (lane, command, selStart, selEnd, position);
}

bool VantrelAudioProcessor::undoClipEdit (int lane, bool redo) { return clipEditor->undoClipEdit (lane, redo); }
bool VantrelAudioProcessor::takeContentRestoredFlag (int lane) { return clipEditor->takeContentRestoredFlag (lane); }
int64_t VantrelAudioProcessor::peekClipUndo (int lane, bool redo) const { return clipEditor->peekClipUndo (lane, redo); }
void VantrelAudioProcessor::clearClipRedo (int lane) { clipEditor->clearClipRedo (lane); }
bool VantrelAudioProcessor::copyLaneContent (int fromLane, int toLane) { return clipEditor->copyLaneContent (fromLane, toLane); }

bool VantrelAudioProcessor::mixRangeIntoLane (int fromLane, int toLane, float selStart, float selEnd)
{
    // Source lane comes before target lane; both are plain ints, so swapped arguments would still
    // compile.
    return clipEditor->mixRangeIntoLane (fromLane, toLane, selStart, selEnd);
}

bool VantrelAudioProcessor::setRangeGain (int lane, float selStart, float selEnd, float dB)
{
    // The three floats are selection start, selection end and gain, in that order, and the
    // compiler cannot tell them apart.
    return clipEditor->setRangeGain (lane, selStart, selEnd, dB);
}

void VantrelAudioProcessor::beginSlip (int lane) { clipEditor->beginSlip (lane); }
void VantrelAudioProcessor::slipTo (int lane, float offset) { clipEditor->slipTo (lane, offset); }
float VantrelAudioProcessor::getSlip (int lane) const { return clipEditor->getSlip (lane); }
void VantrelAudioProcessor::beginMoveSelection (int lane) { clipEditor->beginMoveSelection (lane); }

void VantrelAudioProcessor::moveSelectionTo (int lane, float selStart, float selEnd, float offset)
{
    clipEditor->moveSelectionTo (lane, selStart, selEnd, offset);
}

float VantrelAudioProcessor::getClipboardLength (int lane) const { return clipEditor->getClipboardLength (lane); }
bool VantrelAudioProcessor::flipLane (int lane) { return clipEditor->flipLane (lane); }
// Being noexcept, this would end the program if the editor's call let an exception out.
int64_t VantrelAudioProcessor::nextEditId() noexcept { return clipEditor->nextEditId(); }
