#pragma once

#include "ui/controls/Presenters.h"
#include "ui/editor/ReplaceQuestion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VantrelAudioProcessor;

/**
    Export, drag-out and clipboard: the export menu and dialogs, the files they write and the notices
    that report them, and the loops rendered for a drag or a copy. Channel -1 stands for all
    channels. What it needs of the window is the small `Window` record and the presenters, so it
    runs without a display; the owner component guards the answers that come after it is gone.
*/
class ExportController
{
public:
    struct Window
    {
        std::function<int (int row)> channelOfRow;
        /** The row name as it goes into file names. */
        std::function<juce::String (int row)> rowFileName;
        std::function<void (int kind, const juce::String& title, const juce::String& message, const juce::String& detail)> showNotice;
    };

    ExportController (VantrelAudioProcessor& processor, juce::Component& owner, juce::Component& menuAnchor,
                      MenuPresenter& menus, FileDialogPresenter& fileDialogs, ReplaceQuestion::Presenter& replaceQuestions);

    Window window;

    void showExportMenu();
    void exportWithChooser (int channel, bool wav);
    /** The answer of exportWithChooser's save dialog (an empty file when cancelled). */
    void exportChosen (const juce::File& chosen, int channel, bool wav);
    /** Nine WAV stems, or nine MIDI files, named by row position and label, into a folder. */
    void exportStems (const juce::File& folder);
    void exportMidiFiles (const juce::File& folder);
    /** Renders the loops of a drag or a copy into Music/Quillmoth/Dragged Loops, in row order: for
        -1 every row with a sample that is heard, for a channel its loop muted or not. */
    juce::StringArray renderLoopsForDrag (int channel);
    void dragAudioOut (int channel);
    void dragMidiOut (int channel);
    void copyAudioToClipboard (int channel);
    bool copyFilesToClipboard (const juce::StringArray& paths);
    /** Starts an external drag of these files (percent-encoded URIs); tests record it instead. */
    std::function<void (const juce::StringArray& uris)> startExternalDrag;

private:
    void writeExport (const juce::File& target, int channel, bool wav);

    VantrelAudioProcessor& processor;
    juce::Component& owner;
    juce::Component& menuAnchor;
    MenuPresenter& menus;
    FileDialogPresenter& fileDialogs;
    ReplaceQuestion::Presenter& replaceQuestions;

    JUCE_DECLARE_NON_COPYABLE (ExportController)
};
