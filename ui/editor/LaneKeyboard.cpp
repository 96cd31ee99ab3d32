/*
 * Turns key presses into edits of the selected lane's clip or steps through its history. The
 * modifiers are sorted out first: Ctrl combinations are settled in their own block, then selection
 * keys, then Alt combinations, and plain letters come last. True means the key was used; false
 * leaves it to other handlers.
 */
#include "ui/editor/LaneEditingController.h"

#include "engine/VantrelAudioProcessor.h"
#include "generation/GenerationRequests.h"

bool LaneEditingController::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrl = mods.isCommandDown(), alt = mods.isAltDown(), shift = mods.isShiftDown();
    // With Ctrl held the text character can be a control code below the space, so the key code
    // stands in for it. Upper case makes the letter tests independent of Shift and Caps Lock.
    const auto letter = juce::CharacterFunctions::toUpperCase (key.getTextCharacter() >= ' ' ? key.getTextCharacter()
                                                                                             : (juce::juce_wchar) code);
    if (ctrl)
    {
        if (alt)
            return false;
        // With SHIFT, UNDO and REDO step through the groove's generations instead of the clip's edits.
        const auto history = [&] (int generationStep, ToolbarButton editButton)
        {
            if (shift)
                processor.queueGeneration (generationStep);
            else
                window.clickToolbar (editButton);
            return true;
        };
        // Shift matters only to Z and Y here; the other letters act the same with or without it.
        switch (letter)
        {
            case 'C': editSelection (editCopy); return true;
            case 'X': editSelection (editCut); return true;
            case 'V': editSelection (editPaste); return true;
            case 'D': editSelection (editDuplicate); return true;
            case 'Z': return history (GenerationRequest::undo, ToolbarButton::undo);
            case 'Y': return history (GenerationRequest::redo, ToolbarButton::redo);
            default: return false;
        }
    }

    if (! alt)
    {
        const bool selection = WaveformGeometry::selectionExists (selectionStart, selectionEnd);
        // Without a selection these keys are not consumed and end up returning false.
        if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && selection)
        {
            editSelection (editDelete);
            return true;
        }
        if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && selection)
        {
            // Up gives +1 and Down -1, and Shift triples the step, so Shift+Down gives -3.
            changeSelectionGain ((code == juce::KeyPress::upKey ? 1.0f : -1.0f) * (shift ? 3.0f : 1.0f));
            return true;
        }
    }

    if (alt)
    {
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
            // Here Shift makes the step finer: Alt+Left moves by -4, Alt+Shift+Left by -1.
            nudgeSelection ((code == juce::KeyPress::leftKey ? -1 : 1) * (shift ? 1 : 4));
            return true;
        }
        if (letter == 'S')
        {
            editSelection (editSplit);
            return true;
        }
        return false;
    }

    // Has to come after the gain keys, which accept Shift; from here on only unmodified letters
    // count.
    if (shift)
        return false;
    if (letter == 'R' || letter == 'N')
    {
        editSelection (letter == 'R' ? editReverse : editNormalize);
        return true;
    }
    return false;
}
