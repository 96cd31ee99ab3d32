/*
 * Gives UI tests an open editor whose presenters record each request instead of showing it. The
 * constructor installs the recorders, the test triggers an action, then reads the recorded request
 * and calls the stored answer when it likes. Only the latest answer of each kind is kept, so a
 * request must be answered before the next one replaces it.
 */
#pragma once

#include "support/LibraryTestSupport.h"
#include "support/ProcessorProbe.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

/**
    A processor and its editor with every dialog, menu, question and call-out answered by the test:
    the requests are recorded and the answers kept, to be given (or not) when the test decides.
*/
class FileControlsFixture : public ::testing::Test
{
protected:
    FileControlsFixture()
    {
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
        editor->fileDialogs.show = [this] (const FileDialogRequest& request, FileDialogPresenter::Answer answer) {
            dialogRequests.push_back (request);
            dialogAnswer = std::move (answer);
        };
        editor->menus.show = [this] (juce::PopupMenu menu, juce::Component*, MenuPresenter::Answer answer) {
            menuItems.clear();
            /* The iterator does not go into submenus by default, so only top-level texts are
               recorded. */
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                menuItems.add (it.getItem().text);
            menuAnswer = std::move (answer);
        };
        editor->callOuts.show = [this] (std::unique_ptr<juce::Component> content, juce::Component&) {
            callOut = std::move (content);
        };
        editor->replaceQuestions.show = [this] (const juce::String&, const juce::String& message, juce::Component*,
                                                ReplaceQuestion::Presenter::Answer answer) {
            questions.add (message);
            questionAnswer = std::move (answer);
        };
    }

    ~FileControlsFixture() override { closeEditor(); }

    /* Can be called early to test a closed window; the destructor then finds nothing left to do. */
    void closeEditor()
    {
        if (editor == nullptr)
            return;
        /* The call-out content goes first, while the editor that made it still exists. */
        callOut.reset();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Answers the last file dialog with these files (none: cancelled). */
    void answerDialog (const juce::Array<juce::File>& chosen)
    {
        ASSERT_TRUE (dialogAnswer != nullptr);
        /* Moved out before the call, so that a dialog opened from within the answer can store its
           own. */
        auto answer = std::move (dialogAnswer);
        answer (chosen);
    }

    PackPicker* picker() { return dynamic_cast<PackPicker*> (callOut.get()); }

    ProcessorProbe processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
    std::vector<FileDialogRequest> dialogRequests;
    FileDialogPresenter::Answer dialogAnswer;
    juce::StringArray menuItems;
    MenuPresenter::Answer menuAnswer;
    std::unique_ptr<juce::Component> callOut;
    juce::StringArray questions;
    ReplaceQuestion::Presenter::Answer questionAnswer;
};
