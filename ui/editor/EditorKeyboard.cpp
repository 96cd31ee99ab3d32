/*
 * Routes a key press in a fixed order: text fields keep theirs, then a visible notice, the Tab
 * key, the mixer and last the lanes.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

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
    // While the mixer shows, keys other than Escape and plain Tab stay unhandled and never reach
    // lane editing.
    if (mixer.isVisible())
    {
        if (code != juce::KeyPress::escapeKey)
            return false;
        toggleMixer();
        return true;
    }

    return laneEditing.keyPressed (key);
}
