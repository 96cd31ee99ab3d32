#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "generation/GenerationRequests.h"

bool VantrelAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Typing into a text field is never a shortcut.
    if (dynamic_cast<juce::TextEditor*> (origin) != nullptr)
        return false;

    if (notice.isVisible())
    {
        notice.hideNotice();
        repaint();
        return true;
    }

    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrl = mods.isCommandDown(), alt = mods.isAltDown(), shift = mods.isShiftDown();
    if (code == juce::KeyPress::tabKey && ! ctrl && ! alt && ! shift)
    {
        toggleMixer();
        return true;
    }
    if (mixer.isVisible())
    {
        if (code != juce::KeyPress::escapeKey)
            return false;
        toggleMixer();
        return true;
    }

    const auto letter = juce::CharacterFunctions::toUpperCase (key.getTextCharacter() >= ' ' ? key.getTextCharacter()
                                                                                             : (juce::juce_wchar) code);
    if (ctrl)
    {
        if (alt)
            return false;
        // With SHIFT, UNDO and REDO step through the groove's generations instead of the clip's edits.
        const auto history = [&] (int generationStep, juce::Button& editButton)
        {
            if (shift)
                processor.queueGeneration (generationStep);
            else
                editButton.triggerClick();
            return true;
        };
        switch (letter)
        {
            case 'C': editSelection (editCopy); return true;
            case 'X': editSelection (editCut); return true;
            case 'V': editSelection (editPaste); return true;
            case 'D': editSelection (editDuplicate); return true;
            case 'Z': return history (GenerationRequest::undo, editUndoButton);
            case 'Y': return history (GenerationRequest::redo, editRedoButton);
            default: return false;
        }
    }

    if (! alt)
    {
        const bool selection = WaveformGeometry::selectionExists (selectionStart, selectionEnd);
        if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && selection)
        {
            editSelection (editDelete);
            return true;
        }
        if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && selection)
        {
            changeSelectionGain ((code == juce::KeyPress::upKey ? 1.0f : -1.0f) * (shift ? 3.0f : 1.0f));
            return true;
        }
    }

    if (alt)
    {
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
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

    if (shift)
        return false;
    if (letter == 'R' || letter == 'N')
    {
        editSelection (letter == 'R' ? editReverse : editNormalize);
        return true;
    }
    return false;
}
