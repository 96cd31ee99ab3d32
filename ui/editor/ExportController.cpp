/*
 * Turns export, drag and copy requests into files and reports the outcome through
 * window.showNotice. Saving goes through a menu or dialog whose answer arrives in a callback, then
 * through exportChosen and writeExport, or straight to a folder of nine files. Drags and copies
 * skip the dialogs: they render into a folder of their own and pass the finished paths on. The
 * callbacks in window must be set before these methods are used.
 */
#include "ui/editor/ExportController.h"

#include "engine/VantrelAudioProcessor.h"
#include "generation/GuardedJobs.h"
#include "platform/FileUris.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/ExportNames.h"

namespace
{
constexpr int noticeInfo = 0, noticeWarning = 1;
// Menu ids must not be 0, which is what a dismissed menu reports.
constexpr int menuFullMix = 1, menuStems = 3;

using SafeOwner = juce::Component::SafePointer<juce::Component>;

/** One loop file of a drag: the channel it renders and where it goes. */
struct DragLoop
{
    int channel;
    juce::File file;
    // Set by the job that owns this entry and read after the jobs have finished, so a failed
    // render can be left out.
    bool written = false;
};

/** Writes the loops of a drag side by side: the drag waits for all of them. */
struct DragLoopRenders
{
    VantrelAudioProcessor& processor;
    std::vector<DragLoop>& loops;

    // A job touches its own entry alone, so the jobs need no lock between them, provided the
    // vector is not resized while they run.
    void run (int i) { loops[(size_t) i].written = processor.exportWav (loops[(size_t) i].file, loops[(size_t) i].channel); }
};

juce::File documentsFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name);
}
} // namespace

// Keeps references to what it is given, so the processor, components and presenters must outlive
// it. The default drag names the owner as source component and passes false so that the receiver
// may not move the files away.
ExportController::ExportController (VantrelAudioProcessor& p, juce::Component& o, juce::Component& anchor, MenuPresenter& m,
                                    FileDialogPresenter& f, ReplaceQuestion::Presenter& r)
    : processor (p), owner (o), menuAnchor (anchor), menus (m), fileDialogs (f), replaceQuestions (r)
{
    startExternalDrag = [this] (const juce::StringArray& uris) {
        juce::DragAndDropContainer::performExternalDragDropOfFiles (uris, false, &owner);
    };
}

//==============================================================================
void ExportController::showExportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (menuFullMix, "Export full mix (WAV)");
    menu.addSeparator();
    menu.addItem (menuStems, "Export nine separate WAV stems");

    // The answer may come after the window has closed. The safe pointer turns null when the owner
    // is deleted, and the callbacks test it before touching this object.
    SafeOwner safe (&owner);
    menus.show (std::move (menu), &menuAnchor, [this, safe] (int chosen) {
        if (safe == nullptr || chosen == 0)
            return;
        if (chosen != menuStems)
        {
            exportWithChooser (-1, true);
            return;
        }
        const FileDialogRequest request { "Select stems output folder", {}, "*",
                                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
        fileDialogs.show (request, [this, safe] (const juce::Array<juce::File>& result) {
            if (safe != nullptr && ! result.isEmpty())
                exportStems (result.getFirst());
        });
    });
}

// Chooses one of three ways: all channels as MIDI ask for a folder, a single channel without a
// sample stops with a notice, and the rest get a save dialog. For channel -1 as WAV the sample
// check is skipped and one mixed file is written.
void ExportController::exportWithChooser (int channel, bool wav)
{
    SafeOwner safe (&owner);
    if (channel < 0 && ! wav)
    {
        const FileDialogRequest request { "Choose folder for nine MIDI files", {}, "*",
                                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
        fileDialogs.show (request, [this, safe] (const juce::Array<juce::File>& result) {
            if (safe != nullptr && ! result.isEmpty())
                exportMidiFiles (result.getFirst());
        });
        return;
    }

    if (channel >= 0 && ! processor.laneHasSample (channel))
    {
        window.showNotice (noticeWarning, "Empty channel", "Load a sample or press GENERATE on this channel first, then export it.", {});
        return;
    }

    const juce::String extension = wav ? ".wav" : ".mid";
    const FileDialogRequest request { "Export VANTREL", documentsFile (ExportNames::defaultExportName (channel, wav)),
                                      "*" + extension,
                                      juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting };
    fileDialogs.show (request, [this, safe, channel, wav] (const juce::Array<juce::File>& result) {
        if (safe != nullptr)
            exportChosen (result.isEmpty() ? juce::File() : result.getFirst(), channel, wav);
    });
}

void ExportController::exportChosen (const juce::File& chosen, int channel, bool wav)
{
    if (chosen == juce::File())
        return;
    const auto target = ReplaceQuestion::fileToWrite (chosen, wav ? ".wav" : ".mid");
    // The dialog warned about the name that was typed, while the file to be written may have
    // another extension. Both are passed on, so the question can concern the real target.
    ReplaceQuestion::writeAfterAsking (replaceQuestions, &owner, chosen, target, [this, channel, wav] (const juce::File& file) {
        writeExport (file, channel, wav);
    });
}

void ExportController::writeExport (const juce::File& target, int channel, bool wav)
{
    // Every notice names the file actually written: the extension may differ from what was typed.
    if (wav)
    {
        if (processor.exportWav (target, channel))
            window.showNotice (noticeInfo, "WAV exported", "Export complete.", target.getFullPathName());
        else
            window.showNotice (noticeWarning, "WAV export failed", "Export failed. Check destination and sample files.", {});
        return;
    }

    // Filled in by exportMidi. The report is shown on failure as well, where it goes with the
    // message that nothing was saved.
    int notes = 0;
    juce::String report;
    if (processor.exportMidi (target, channel, &notes, &report))
        window.showNotice (noticeInfo, "MIDI exported",
                    ExportNames::reportName (channel) + ": " + juce::String (notes) + " notes extracted from the audio.\n"
                        + target.getFileName() + "\n\n" + report,
                    {});
    else
        window.showNotice (noticeWarning, "No notes found", "No notes found in this channel's audio, nothing was saved.\n\n" + report, {});
}

void ExportController::exportStems (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    // The row gives the position and label in the file name, and channelOfRow gives the audio, so
    // the stems follow the order on screen.
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        processor.exportWav (ExportNames::rowFile (folder, r, window.rowFileName (r), ".wav"), window.channelOfRow (r));
}

void ExportController::exportMidiFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;
    bool allOk = true;
    // The export stands on the left of && so that it runs for all rows. With allOk first, one
    // failed row would stop the remaining files from being written.
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        allOk = processor.exportMidi (ExportNames::rowFile (folder, r, window.rowFileName (r), ".mid"),
                                      window.channelOfRow (r))
                && allOk;

    if (allOk)
        window.showNotice (noticeInfo, "MIDI exported", "Nine individual MIDI files were exported.", folder.getFullPathName());
    else
        window.showNotice (noticeWarning, "MIDI export incomplete",
                    "One or more channels had no notes, so their MIDI file was not saved.", folder.getFullPathName());
}

//==============================================================================
juce::StringArray ExportController::renderLoopsForDrag (int channel)
{
    // The list of files is built first and rendered afterwards. An empty result means there is
    // nothing to drag or copy: the folder could not be made, no row qualified, or no render
    // succeeded.
    const auto folder = ExportNames::draggedLoopsFolder();
    if (! folder.createDirectory().wasOk())
        return {};

    // Taken once, so the loops of one drag share a stamp and sort together by row.
    const auto stamp = ExportNames::stamp (juce::Time::getCurrentTime());
    std::vector<DragLoop> loops;
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        const int c = window.channelOfRow (r);
        // With -1 a muted row is left out, but asking for channel 4 by number takes it even while
        // muted. Either way a lane without a sample is skipped.
        const bool wanted = channel < 0 ? processor.isLaneAudible (c) : c == channel;
        if (! wanted || ! processor.laneHasSample (c))
            continue;
        // The row number in the name keeps the files of one drag apart, so the names can be chosen
        // before any of them exists.
        loops.push_back ({ c, ExportNames::draggedLoopFile (folder, stamp, r, window.rowFileName (r)) });
    }

    DragLoopRenders renders { processor, loops };
    runGuardedJobs ("drag loops", (int) loops.size(), renders, [this] (const juce::String& m) { processor.writeLog (m); });

    juce::StringArray paths;
    // Walks the list in row order, so the paths do not depend on which render finished first.
    for (const auto& loop : loops)
        if (loop.written)
            paths.add (loop.file.getFullPathName());
    return paths;
}

void ExportController::dragAudioOut (int channel)
{
    // Rendering finishes before the drag starts, because the receiver may open the files as soon
    // as they are dropped.
    const auto paths = renderLoopsForDrag (channel);
    if (! paths.isEmpty() && startExternalDrag)
        startExternalDrag (FileUris::urisFor (paths));
}

// Handles a single channel. Unlike dragAudioOut it turns -1 away, so there is no drag of all MIDI
// files.
void ExportController::dragMidiOut (int channel)
{
    if (channel < 0 || channel >= laneCount)
        return;
    if (! processor.laneHasSample (channel))
    {
        window.showNotice (noticeWarning, "Empty channel", "Load a sample or press GENERATE on this channel first, then drag its MIDI.", {});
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
    window.showNotice (noticeWarning, "No notes found",
                "This channel's audio has no notes to turn into MIDI, so there is nothing to drag.\n\n" + report, {});
}

void ExportController::copyAudioToClipboard (int channel)
{
    const auto paths = renderLoopsForDrag (channel);
    if (paths.isEmpty())
        return;
    // The framework's text clipboard needs an X server as much as the file list does.
    if (! copyFilesToClipboard (paths) && processor.fileClipboard->hasDisplay())
        juce::SystemClipboard::copyTextToClipboard (paths.joinIntoString ("\n"));
}

bool ExportController::copyFilesToClipboard (const juce::StringArray& paths)
{
    return processor.fileClipboard->copyFiles (paths);
}
