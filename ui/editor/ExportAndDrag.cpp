#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "generation/GuardedJobs.h"
#include "platform/FileUris.h"
#include "ui/editor/ExportNames.h"

namespace
{
constexpr int noticeInfo = 0, noticeWarning = 1;
constexpr int copiedFlashMs = 1400;
constexpr int menuFullMix = 1, menuStems = 3;

using SafeEditor = juce::Component::SafePointer<VantrelAudioProcessorEditor>;

/** One loop file of a drag: the channel it renders and where it goes. */
struct DragLoop
{
    int channel;
    juce::File file;
    bool written = false;
};

/** Writes the loops of a drag side by side: the drag waits for all of them. */
struct DragLoopRenders
{
    VantrelAudioProcessor& processor;
    std::vector<DragLoop>& loops;

    void run (int i) { loops[(size_t) i].written = processor.exportWav (loops[(size_t) i].file, loops[(size_t) i].channel); }
};

juce::File documentsFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name);
}
} // namespace

void VantrelAudioProcessorEditor::setUpExportAndDrag()
{
    startExternalDrag = [this] (const juce::StringArray& uris) {
        juce::DragAndDropContainer::performExternalDragDropOfFiles (uris, false, this);
    };

    addAndMakeVisible (exportAudioPill);
    exportAudioPill.onClick = [this] { showExportMenu(); };
    addAndMakeVisible (dragToExportPill);
    dragToExportPill.onDrag = [this] { dragAudioOut (-1); };
    dragToExportPill.onClick = [this] {
        copyAudioToClipboard (-1);
        dragToExportPill.flashCopied ("COPIED!", copiedFlashMs);
    };
    dragToExportPill.setTooltip ("Drag to export all nine loops onto the DAW. Click to copy to clipboard");
    addAndMakeVisible (exportMidiPill);
    exportMidiPill.onClick = [this] { exportWithChooser (-1, false); };
    exportMidiPill.setButtonText ({});
    exportMidiPill.setTooltip ("Save nine separate MIDI files in a selected folder");
    exportAudioPill.setTooltip ("Export full mix WAV or nine separate WAV stems");
    exportAudioPill.setButtonText ({});
    exportAudioPill.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffec328f));
    exportAudioPill.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff000000));
    exportAudioPill.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffff00));
    exportAudioPill.setConnectedEdges (0);

    // The mixer's strips stand for row positions, like the rows themselves.
    const auto stripChannel = [this] (int strip) { return strip >= 0 && strip < 9 ? channelForRow (strip) : -2; };
    mixer.dragOut = [this, stripChannel] (int strip) {
        if (const int c = stripChannel (strip); c >= 0)
            dragAudioOut (c);
    };
    mixer.copyToClipboard = [this, stripChannel] (int strip) {
        if (const int c = stripChannel (strip); c >= 0)
            copyAudioToClipboard (c);
    };
}

void VantrelAudioProcessorEditor::wireRowDragButtons (int row)
{
    // The channel is looked up at each gesture: the row order can change under the buttons.
    auto& r = rows[(size_t) juce::jlimit (0, 8, row)];
    r.audioButton.onClick = [this, row] { exportWithChooser (channelForRow (row), true); };
    r.audioButton.onDrag = [this, row] { dragAudioOut (channelForRow (row)); };
    r.midiButton.onClick = [this, row] { exportWithChooser (channelForRow (row), false); };
    r.midiButton.onDrag = [this, row] { dragMidiOut (channelForRow (row)); };
    r.dragButton.onCopy = [this, row] { copyAudioToClipboard (channelForRow (row)); };
    r.dragButton.onDrag = [this, row] { dragAudioOut (channelForRow (row)); };
}

//==============================================================================
void VantrelAudioProcessorEditor::showExportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (menuFullMix, "Export full mix (WAV)");
    menu.addSeparator();
    menu.addItem (menuStems, "Export nine separate WAV stems");

    SafeEditor safe (this);
    menus.show (std::move (menu), &exportAudioPill, [safe] (int chosen) {
        if (safe == nullptr || chosen == 0)
            return;
        if (chosen != menuStems)
        {
            safe->exportWithChooser (-1, true);
            return;
        }
        const FileDialogRequest request { "Select stems output folder", {}, "*",
                                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
        safe->fileDialogs.show (request, [safe] (const juce::Array<juce::File>& result) {
            if (safe != nullptr && ! result.isEmpty())
                safe->exportStems (result.getFirst());
        });
    });
}

void VantrelAudioProcessorEditor::exportWithChooser (int channel, bool wav)
{
    SafeEditor safe (this);
    if (channel < 0 && ! wav)
    {
        const FileDialogRequest request { "Choose folder for nine MIDI files", {}, "*",
                                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
        fileDialogs.show (request, [safe] (const juce::Array<juce::File>& result) {
            if (safe != nullptr && ! result.isEmpty())
                safe->exportMidiFiles (result.getFirst());
        });
        return;
    }

    if (channel >= 0 && ! processor.laneHasSample (channel))
    {
        showNotice (noticeWarning, "Empty channel", "Load a sample or press GENERATE on this channel first, then export it.", {}, false);
        return;
    }

    const juce::String extension = wav ? ".wav" : ".mid";
    const FileDialogRequest request { "Export VANTREL", documentsFile (ExportNames::defaultExportName (channel, wav)),
                                      "*" + extension,
                                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting };
    fileDialogs.show (request, [safe, channel, wav] (const juce::Array<juce::File>& result) {
        if (safe != nullptr)
            safe->exportChosen (result.isEmpty() ? juce::File() : result.getFirst(), channel, wav);
    });
}

void VantrelAudioProcessorEditor::exportChosen (const juce::File& chosen, int channel, bool wav)
{
    if (chosen == juce::File())
        return;
    const auto target = ReplaceQuestion::fileToWrite (chosen, wav ? ".wav" : ".mid");
    ReplaceQuestion::writeAfterAsking (replaceQuestions, this, chosen, target, [this, channel, wav] (const juce::File& file) {
        writeExport (file, channel, wav);
    });
}

void VantrelAudioProcessorEditor::writeExport (const juce::File& target, int channel, bool wav)
{
    // Every notice names the file actually written: the extension may differ from what was typed.
    if (wav)
    {
        if (processor.exportWav (target, channel))
            showNotice (noticeInfo, "WAV exported", "Export complete.", target.getFullPathName(), false);
        else
            showNotice (noticeWarning, "WAV export failed", "Export failed. Check destination and sample files.", {}, false);
        return;
    }

    int notes = 0;
    juce::String report;
    if (processor.exportMidi (target, channel, &notes, &report))
        showNotice (noticeInfo, "MIDI exported",
                    ExportNames::reportName (channel) + ": " + juce::String (notes) + " notes extracted from the audio.\n"
                        + target.getFileName() + "\n\n" + report,
                    {}, false);
    else
        showNotice (noticeWarning, "No notes found", "No notes found in this channel's audio, nothing was saved.\n\n" + report, {}, false);
}

void VantrelAudioProcessorEditor::exportStems (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        processor.exportWav (ExportNames::rowFile (folder, r, fileNamePart (r), ".wav"), rowChannel[(size_t) r]);
}

void VantrelAudioProcessorEditor::exportMidiFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    bool allOk = true;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        allOk = processor.exportMidi (ExportNames::rowFile (folder, r, fileNamePart (r), ".mid"),
                                      rowChannel[(size_t) r])
                && allOk;

    if (allOk)
        showNotice (noticeInfo, "MIDI exported", "Nine individual MIDI files were exported.", folder.getFullPathName(), false);
    else
        showNotice (noticeWarning, "MIDI export incomplete",
                    "One or more channels had no notes, so their MIDI file was not saved.", folder.getFullPathName(), false);
}

//==============================================================================
juce::StringArray VantrelAudioProcessorEditor::renderLoopsForDrag (int channel)
{
    const auto folder = ExportNames::draggedLoopsFolder();
    if (! folder.createDirectory().wasOk())
        return {};

    const auto stamp = ExportNames::stamp (juce::Time::getCurrentTime());
    std::vector<DragLoop> loops;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        const int c = rowChannel[(size_t) r];
        const bool wanted = channel < 0 ? processor.isLaneAudible (c) : c == channel;
        if (! wanted || ! processor.laneHasSample (c))
            continue;
        loops.push_back ({ c, ExportNames::draggedLoopFile (folder, stamp, r, fileNamePart (r)) });
    }

    DragLoopRenders renders { processor, loops };
    runGuardedJobs ("drag loops", (int) loops.size(), renders, [this] (const juce::String& m) { processor.writeLog (m); });

    juce::StringArray paths;
    for (const auto& loop : loops)
        if (loop.written)
            paths.add (loop.file.getFullPathName());
    return paths;
}

void VantrelAudioProcessorEditor::dragAudioOut (int channel)
{
    const auto paths = renderLoopsForDrag (channel);
    if (! paths.isEmpty() && startExternalDrag)
        startExternalDrag (FileUris::urisFor (paths));
}

void VantrelAudioProcessorEditor::dragMidiOut (int channel)
{
    if (channel < 0 || channel >= laneCount)
        return;
    if (! processor.laneHasSample (channel))
    {
        showNotice (noticeWarning, "Empty channel", "Load a sample or press GENERATE on this channel first, then drag its MIDI.", {}, false);
        return;
    }

    const auto folder = ExportNames::draggedMidiFolder();
    if (! folder.createDirectory().wasOk())
        return;
    const auto file = ExportNames::draggedMidiFile (folder, ExportNames::stamp (juce::Time::getCurrentTime()), channel);

    int notes = 0;
    juce::String report;
    if (processor.exportMidi (file, channel, &notes, &report))
    {
        if (startExternalDrag)
            startExternalDrag (FileUris::urisFor ({ file.getFullPathName() }));
        return;
    }
    showNotice (noticeWarning, "No notes found",
                "This channel's audio has no notes to turn into MIDI, so there is nothing to drag.\n\n" + report, {}, false);
}

void VantrelAudioProcessorEditor::copyAudioToClipboard (int channel)
{
    const auto paths = renderLoopsForDrag (channel);
    if (paths.isEmpty())
        return;
    // The framework's text clipboard needs an X server as much as the file list does.
    if (! copyFilesToClipboard (paths) && processor.fileClipboard->hasDisplay())
        juce::SystemClipboard::copyTextToClipboard (paths.joinIntoString ("\n"));
}

bool VantrelAudioProcessorEditor::copyFilesToClipboard (const juce::StringArray& paths)
{
    return processor.fileClipboard->copyFiles (paths);
}
