#include "generation/ClipEditor.h"

ClipEditor::ClipEditor (const ClipEditLanes& lanesToEdit)
    : access (lanesToEdit)
{
}

void ClipEditorDeleter::operator() (ClipEditor* editor) const noexcept
{
    delete editor;
}

ClipEditorPtr makeClipEditor (const ClipEditLanes& lanes)
{
    return ClipEditorPtr (new ClipEditor (lanes));
}
