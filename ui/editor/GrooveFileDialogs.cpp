/*
 * Saves and loads groove files through dialogs that answer later by callback. saveGroove and
 * loadGroove only build a request and show it; the chosen file then reaches grooveSaveChosen or
 * grooveLoadChosen, which call the processor and report failures in a notice. Saving passes
 * through the replace question first, while loading goes straight to the processor and then starts
 * a countdown for the sample labels.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/editor/ReplaceQuestion.h"

namespace
{
const juce::String grooveExtension ("qmgroove");

juce::File grooveFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillmoth").getChildFile ("Grooves");
}

/** The first chosen file, or none when the dialog was cancelled. */
juce::File firstOf (const juce::Array<juce::File>& chosen)
{
    return chosen.isEmpty() ? juce::File() : chosen.getFirst();
}
} // namespace

void VantrelAudioProcessorEditor::saveGroove()
{
    auto folder = grooveFolder();
    // Documents may be unwritable or Documents/Quillmoth a file: the dialog then starts at home.
    if (! folder.createDirectory() || ! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Hyphens separate hours and minutes because Windows file names cannot hold a colon. The stamp
    // stops at minutes, so two saves within one minute propose the same name.
    const auto name = "My Groove " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M") + "." + grooveExtension;

    FileDialogRequest request;
    request.title = "Save groove";
    request.initial = folder.getChildFile (name);
    request.patterns = "*." + grooveExtension;
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    // The answer can arrive after the editor has been deleted. The safe pointer is then null, and
    // the callback must find the editor through it instead of capturing this.
    juce::Component::SafePointer<juce::Component> safe (this);
    fileDialogs.show (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (auto* editor = editorFromComponent (safe))
            editor->grooveSaveChosen (firstOf (chosen));
    });
}

void VantrelAudioProcessorEditor::grooveSaveChosen (const juce::File& chosen)
{
    // firstOf turns a cancelled dialog into an empty file, which ends the save without a notice.
    if (chosen == juce::File())
        return;
    // The path to write can differ from the one the user picked, so the question receives both.
    const auto target = ReplaceQuestion::fileToWrite (chosen, grooveExtension);
    ReplaceQuestion::writeAfterAsking (replaceQuestions, this, chosen, target, [this] (const juce::File& file) {
        if (processor.saveGrooveFile (file))
            showNotice (QuillmothNotice::info, "Groove saved", "Your groove was saved.", file.getFileName(), false);
        else
            showNotice (QuillmothNotice::warning, "Could not save",
                        "The groove file could not be written. Choose another folder and try again.", file.getFileName(), false);
    });
}

void VantrelAudioProcessorEditor::loadGroove()
{
    // Loading never creates the folder: without it the dialog opens where it likes.
    const auto folder = grooveFolder();
    FileDialogRequest request;
    request.title = "Load groove";
    request.initial = folder.isDirectory() ? folder : juce::File();
    request.patterns = "*." + grooveExtension;
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<juce::Component> safe (this);
    fileDialogs.show (request, [safe] (const juce::Array<juce::File>& chosen) {
        if (auto* editor = editorFromComponent (safe))
            editor->grooveLoadChosen (firstOf (chosen));
    });
}

void VantrelAudioProcessorEditor::grooveLoadChosen (const juce::File& chosen)
{
    // This covers a cancelled dialog as well as a file that has gone since it was picked: both end
    // silently, and the notice below is kept for files the processor refuses.
    if (! chosen.existsAsFile())
        return;
    if (! processor.loadGrooveFile (chosen))
    {
        showNotice (QuillmothNotice::warning, "Not a valid groove", "This file is not a QUILLMOTH groove (.qmgroove).",
                    chosen.getFileName(), false);
        return;
    }
    // The channels' samples finish loading over the next seconds: the refresh keeps following them.
    grooveLoadCountdown = 120;
    refreshSampleLabels();
}
