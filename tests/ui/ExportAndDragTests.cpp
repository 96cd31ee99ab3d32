// Export, drag-out and clipboard from the window: file names, which channels go out, the dialogs
// answered by an injected presenter, the notices, and the file-list payload, all without a display.
#include "UiTestSupport.h"
#include "library/SyntheticSignals.h"
#include "platform/FileUris.h"
#include "platform/X11Clipboard.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"
#include "ui/editor/ExportNames.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cstdlib>

namespace
{
// One second of audio is (size_t) rate = 44100 samples, so this constant sets both the pitch and
// the length of the fixture samples.
constexpr double rate = 44100.0;

/** A chord of sine tones, one second long: a one-shot whose render has notes. */
std::vector<float> chord()
{
    std::vector<float> x ((size_t) rate, 0.0f);
    for (double note : { 60.0, 64.0, 67.0 })
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The ramps at both ends last 88 samples, about 2 ms at 44100 Hz, so the tones start
            // and stop without a click: i = 0 gives 0, i = 44 gives 0.5, and the last sample gives
            // 1/88. Three tones of at most 0.25 each stay within 0.75, so the sum cannot clip.
            const double edge = std::min ({ 1.0, (double) i / 88.0, (double) (x.size() - i) / 88.0 });
            x[i] += (float) (0.25 * edge * std::sin (synth::twoPi * synth::noteHz (note) * (double) i / rate));
        }
    return x;
}

// Builds the prepared sample in memory and hands it straight to the lane. A vector of zeros gives
// a lane that is loaded but silent, which the tests for missing notes need in order to tell that
// case from an empty channel.
void installSample (ProcessorProbe& p, int lane, const std::vector<float>& mono)
{
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::make_shared<juce::AudioBuffer<float>> (fixtures::bufferOf (mono, &mono));
    s.fileName = "fixture.wav";
    p.installPreparedSampleForTesting (lane, s);
}

/** A processor with samples on the given lanes, its editor, and recorders for its dialogs, menus and drags. */
struct ExportFixture : ::testing::Test
{
    // Swaps the presenters for recorders before a test can trigger anything. Each recorder stores
    // what was asked and keeps the answer function without calling it, so a test decides when a
    // dialog, menu or question is answered, or leaves it open.
    ExportFixture()
    {
        // createEditor returns a base class pointer that the caller owns. The cast is needed
        // because the tests reach into members of the concrete editor, such as its exporter,
        // notice and rows.
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
        // A new request replaces the stored answer, so only the latest dialog can be answered
        // through the fixture, while the list of requests keeps growing until a test clears it.
        editor->fileDialogs.show = [this] (const FileDialogRequest& r, FileDialogPresenter::Answer a) {
            requests.push_back (r);
            answer = std::move (a);
        };
        editor->menus.show = [this] (juce::PopupMenu, juce::Component* target, MenuPresenter::Answer a) {
            menuTarget = target;
            menuAnswer = std::move (a);
        };
        // Stands in for the system drag, which would need a window and a drop target. The list
        // records one entry per drag, and each entry holds the URIs of that drag.
        editor->exporter.startExternalDrag = [this] (const juce::StringArray& uris) { drags.push_back (uris); };
        editor->replaceQuestions.show = [this] (const juce::String&, const juce::String& message, juce::Component*,
                                                ReplaceQuestion::Presenter::Answer a) {
            questions.add (message);
            questionAnswer = std::move (a);
        };
        music().deleteRecursively();
    }

    ~ExportFixture() override
    {
        // The processor has to forget its active editor before the editor is destroyed, as JUCE
        // expects of a host. A test that closed the window itself arrives here with a null
        // pointer.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        music().deleteRecursively();
        documents().deleteRecursively();
    }

    static juce::File music() { return juce::File::getSpecialLocation (juce::File::userMusicDirectory); }
    static juce::File documents() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

    /** The row parts of dragged loop names ("QM_<date>_<time>_2_BASS(2).wav" gives "2_BASS"), joined. */
    static juce::String namesOf (const juce::StringArray& paths)
    {
        juce::StringArray names;
        // Each of the three cuts removes the text up to the next underscore:
        // "QM_20261217_090507_1_KICK" becomes "20261217_090507_1_KICK", then "090507_1_KICK", then
        // "1_KICK". The last call drops a "(2)" added to keep the name unique, so results compare
        // equal however often a drag is repeated.
        for (const auto& p : paths)
            names.add (juce::File (p).getFileNameWithoutExtension().fromFirstOccurrenceOf ("_", false, false)
                           .fromFirstOccurrenceOf ("_", false, false).fromFirstOccurrenceOf ("_", false, false)
                           .upToFirstOccurrenceOf ("(", false, false));
        return names.joinIntoString (",");
    }

    // Plays the user's reply to the last dialog; a default File stands for cancelling and is
    // passed on as an empty array. The stored answer is not cleared, so a test opens a new dialog
    // before each call.
    void answerWith (const juce::File& f)
    {
        // A failed ASSERT returns from this helper only, and the test itself carries on after it.
        ASSERT_TRUE (answer);
        answer (f == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File> { f });
    }

    // Declared before the editor, and so destroyed after it, because the editor works on this
    // processor for its whole life.
    ProcessorProbe processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
    std::vector<FileDialogRequest> requests;
    FileDialogPresenter::Answer answer;
    juce::Component* menuTarget = nullptr;
    MenuPresenter::Answer menuAnswer;
    std::vector<juce::StringArray> drags;
    juce::StringArray questions;
    ReplaceQuestion::Presenter::Answer questionAnswer;
    // Supplies a unique path and creates nothing. A test that needs a folder creates it at this
    // path and deletes it with its contents at the end.
    juce::TemporaryFile folderName;
};
} // namespace

//==============================================================================
TEST (ExportNames, ChannelAndRowNamesInFilesAndNotices)
{
    // The position in this list is the channel number, not the row on screen: BASS is channel 5
    // here although it is shown in row 2 by default.
    const juce::StringArray fileParts { "KICK", "CLAP", "HI_HAT", "PERC_1", "PERC_2", "BASS", "SYNTH", "VOCAL", "TOP_LOOP" };
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ (ExportNames::channelFilePart (c), fileParts[c]);
    // A channel number past the end falls back to the last name instead of reading outside the
    // table.
    EXPECT_EQ (ExportNames::channelFilePart (12), "TOP_LOOP");
    // Notices spell the channel with a hyphen while file names use an underscore, so the two kinds
    // of name are not interchangeable.
    EXPECT_EQ (ExportNames::reportName (2), "HI-HAT");
    EXPECT_EQ (ExportNames::reportName (-1), "ALL CHANNELS");

    EXPECT_EQ (ExportNames::defaultExportName (-1, true), "VANTREL_ALL.wav");
    EXPECT_EQ (ExportNames::defaultExportName (2, true), "QUILLMOTH_HI_HAT.wav");
    EXPECT_EQ (ExportNames::defaultExportName (2, false), "QUILLMOTH_HI_HAT_MIDI.mid");
    // The row is passed counting from 0 and written counting from 1, so row 2 gives the prefix
    // "3_".
    EXPECT_EQ (ExportNames::rowFile (juce::File ("/x"), 2, "HI_HAT", ".wav").getFullPathName(), "/x/3_HI_HAT.wav");
    // juce::Time counts months from 0, so 11 is December and the stamp reads 1217. Hours, minutes
    // and seconds are padded to two digits, which keeps the stamp at a fixed width.
    EXPECT_EQ (ExportNames::stamp (juce::Time (2026, 11, 17, 9, 5, 7)), "20261217_090507");
}

TEST (ExportNames, ADraggedFileThatExistsGetsAFreshNameInsteadOfBeingOverwritten)
{
    juce::TemporaryFile dir;
    const auto folder = dir.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto first = ExportNames::draggedLoopFile (folder, "20261217_090507", 0, "KICK");
    EXPECT_EQ (first.getFileName(), "QM_20261217_090507_1_KICK.wav");
    // Creating the file is what makes the name taken. The next call has the same stamp, row and
    // channel, so only a check of the disk can lead it to a different name.
    ASSERT_TRUE (first.replaceWithText ("the host may be reading this"));
    const auto second = ExportNames::draggedLoopFile (folder, "20261217_090507", 0, "KICK");
    EXPECT_NE (second, first);
    EXPECT_FALSE (second.exists());

    // A MIDI name carries no row number and takes the channel instead: channel 5 gives BASS. The
    // rule about names already taken is the same as for audio.
    const auto midi = ExportNames::draggedMidiFile (folder, "20261217_090507", 5);
    EXPECT_EQ (midi.getFileName(), "QM_20261217_090507_BASS.mid");
    ASSERT_TRUE (midi.replaceWithText ("x"));
    EXPECT_NE (ExportNames::draggedMidiFile (folder, "20261217_090507", 5), midi);
    folder.deleteRecursively();
}

TEST (FileUris, PathsBecomePercentEncodedFileUris)
{
    // The reserved characters matter most. Left as they are, "#" would start a fragment, "?" a
    // query and "%" an escape, and the receiver would open another path. An accented letter is
    // encoded byte by byte from its UTF-8 form, so é becomes %C3%A9.
    const struct { const char* path; const char* uri; } cases[] = {
        { "/tmp/loop.wav", "file:///tmp/loop.wav" },
        { "/tmp/My Loops/a b.wav", "file:///tmp/My%20Loops/a%20b.wav" },
        { "/tmp/#1 100%.wav", "file:///tmp/%231%20100%25.wav" },
        { "/tmp/Café/é.wav", "file:///tmp/Caf%C3%A9/%C3%A9.wav" },
        { "/tmp/a+b?c.wav", "file:///tmp/a%2Bb%3Fc.wav" },
    };
    for (const auto& c : cases)
    {
        // The paths contain bytes above 127, and juce::String takes a plain char pointer as ASCII,
        // so the encoding has to be named here.
        const juce::File file (juce::CharPointer_UTF8 (c.path));
        const auto uri = FileUris::uriFor (file);
        EXPECT_EQ (uri, c.uri) << c.path;
        EXPECT_EQ (juce::URL (uri).getLocalFile(), file) << c.path;   // a receiver decodes the same file
    }
}

TEST (FileClipboard, PayloadOfEachTargetAndNoDisplayMeansNoCopy)
{
    // The three targets differ in more than their prefix: the URI list ends every line with CR LF,
    // the GNOME form begins with the word "copy" and has no newline at the end, and the text form
    // holds plain paths without any encoding.
    const auto p = FileClipboardPayload::forPaths ({ "/tmp/a b.wav", "/tmp/c.wav" });
    EXPECT_EQ (p.uriList, "file:///tmp/a%20b.wav\r\nfile:///tmp/c.wav\r\n");
    EXPECT_EQ (p.gnomeCopiedFiles, "copy\nfile:///tmp/a%20b.wav\nfile:///tmp/c.wav");
    EXPECT_EQ (p.text, "/tmp/a b.wav\n/tmp/c.wav");

    // Copied into a String before the variable is removed, since the pointer from getenv may not
    // outlive the change. An unset variable gives an empty string.
    const juce::String display (std::getenv ("DISPLAY"));
    unsetenv ("DISPLAY");
    {
        // The inner scope destroys the clipboard while DISPLAY is still unset, so its whole life
        // is spent without a display.
        X11FileClipboard clipboard;
        EXPECT_FALSE (clipboard.copyFiles ({ "/tmp/c.wav" }));
        EXPECT_FALSE (clipboard.hasDisplay());
    }
    // The environment belongs to the whole process, so later tests would otherwise run without the
    // display they started with.
    if (display.isNotEmpty())
        setenv ("DISPLAY", display.toRawUTF8(), 1);
}

//==============================================================================
TEST_F (ExportFixture, DragToExportLeavesOutMutedChannelsObeysSoloAndNamesLoopsByRow)
{
    // These lanes are KICK, PERC 1, BASS and SYNTH. The other five stay empty, so the drag has
    // both muted and unloaded channels to leave out.
    for (int lane : { 0, 3, 5, 6 })
        installSample (processor, lane, chord());
    processor.setLaneMute (3, true);

    // Default row order 0, 5, 2, 1, 3, 4, 6, 7, 8: KICK is row 1, BASS row 2, PERC 1 row 5, SYNTH row 7.
    auto paths = editor->exporter.renderLoopsForDrag (-1);
    // The numbers keep their gaps: PERC 1 is loaded but muted, so row 5 is missing, and the files
    // that remain are not renumbered.
    EXPECT_EQ (namesOf (paths), "1_KICK,2_BASS,7_SYNTH");
    for (const auto& p : paths)
    {
        EXPECT_TRUE (juce::File (p).isAChildOf (music().getChildFile ("Quillmoth/Dragged Loops"))) << p;
        // A plain PCM WAV header takes 44 bytes, so a larger file holds audio data as well.
        EXPECT_GT (juce::File (p).getSize(), 44) << p;
    }

    processor.setLaneSolo (6, true);
    EXPECT_EQ (namesOf (editor->exporter.renderLoopsForDrag (-1)), "7_SYNTH");

    // One channel goes out from its own row whether it is heard or not.
    paths = editor->exporter.renderLoopsForDrag (3);
    EXPECT_EQ (namesOf (paths), "5_PERC_1");
    EXPECT_TRUE (editor->exporter.renderLoopsForDrag (4).isEmpty());   // no sample

    // Files of earlier drags stay as they were: each drag writes fresh names.
    const auto again = editor->exporter.renderLoopsForDrag (3);
    // Stops the test before the list is indexed, because an empty result would make the next line
    // meaningless.
    ASSERT_EQ (again.size(), 1);
    EXPECT_NE (again[0], paths[0]);
    EXPECT_TRUE (juce::File (paths[0]).existsAsFile());
}

TEST_F (ExportFixture, PillDragStartsADragOfUrisAndAClickCopiesAndFlashesEvenWithNothingLoaded)
{
    PeerMouse mouse (*editor);
    const auto centre = editor->dragToExportPill.getBounds().getCentre().toFloat();
    // A movement of 20 pixels counts as a drag, while a press and release on the same point
    // further down counts as a click. The pill handles both, so the distance alone picks the
    // action.
    mouse.pressDragRelease (centre, centre + juce::Point<float> (20.0f, 0.0f));
    EXPECT_TRUE (drags.empty());   // nothing loaded: nothing to drag
    mouse.pressDragRelease (centre, centre);
    EXPECT_TRUE (editor->dragToExportPill.copiedFlash);
    EXPECT_EQ (editor->dragToExportPill.copiedText, "COPIED!");
    // Neither the drag nor the click above may leave a file behind, since there was nothing to
    // render.
    EXPECT_FALSE (music().getChildFile ("Quillmoth/Dragged Loops").getNumberOfChildFiles (juce::File::findFiles) > 0);

    installSample (processor, 2, chord());
    mouse.pressDragRelease (centre, centre + juce::Point<float> (20.0f, 0.0f));
    ASSERT_EQ (drags.size(), 1u);
    ASSERT_EQ (drags[0].size(), 1);
    EXPECT_TRUE (drags[0][0].startsWith ("file:///"));
    // Lane 2 stands in row 3 by default, hence the 3 in front of the channel name.
    EXPECT_TRUE (drags[0][0].endsWith ("_3_HI_HAT.wav"));
    EXPECT_TRUE (juce::URL (drags[0][0]).getLocalFile().existsAsFile());
}

TEST_F (ExportFixture, MusicFolderThatIsAFileGivesNoDragAndNoCrash)
{
    installSample (processor, 0, chord());
    // With a plain file at the path of the music folder, no subfolder can be created below it, and
    // every export that needs one has to give up.
    ASSERT_TRUE (music().replaceWithText ("not a folder"));
    EXPECT_TRUE (editor->exporter.renderLoopsForDrag (-1).isEmpty());
    editor->exporter.dragAudioOut (-1);
    // Channel 0 holds the chord, so this call is not stopped by a missing sample or missing notes
    // and gets as far as the folder.
    editor->exporter.dragMidiOut (0);
    editor->exporter.copyAudioToClipboard (-1);
    EXPECT_TRUE (drags.empty());
    EXPECT_FALSE (editor->notice.isVisible());
    EXPECT_EQ (music().loadFileAsString(), "not a folder");
}

TEST_F (ExportFixture, MidiDragNeedsASampleAndNotesAndNamesTheFileByChannel)
{
    editor->exporter.dragMidiOut (6);
    EXPECT_EQ (editor->notice.getTitle(), "EMPTY CHANNEL");
    EXPECT_EQ (editor->notice.getMessage(), "Load a sample or press GENERATE on this channel first, then drag its MIDI.");

    // Silence loads the channel without giving any notes, which must lead to a different notice
    // from the one for an empty channel above.
    installSample (processor, 1, std::vector<float> ((size_t) rate, 0.0f));
    editor->exporter.dragMidiOut (1);
    EXPECT_EQ (editor->notice.getTitle(), "NO NOTES FOUND");
    EXPECT_TRUE (editor->notice.getMessage().startsWith ("This channel's audio has no notes to turn into MIDI"));
    EXPECT_TRUE (editor->notice.getMessage().contains ("CLAP: audio ")) << editor->notice.getMessage();
    EXPECT_TRUE (drags.empty());

    installSample (processor, 6, chord());
    editor->exporter.dragMidiOut (6);
    editor->exporter.dragMidiOut (-1);   // all channels have no MIDI drag
    // One entry after two calls shows that the request for all channels started no drag.
    ASSERT_EQ (drags.size(), 1u);
    const auto file = juce::URL (drags[0][0]).getLocalFile();
    EXPECT_TRUE (file.isAChildOf (music().getChildFile ("Quillmoth/Dragged MIDI")));
    EXPECT_TRUE (file.getFileName().startsWith ("QM_"));
    EXPECT_TRUE (file.getFileName().endsWith ("_SYNTH.mid"));
}

TEST_F (ExportFixture, SaveDialogProposesTheNameFixesTheExtensionAndNamesTheFileWritten)
{
    installSample (processor, 2, chord());
    const struct { int channel; bool wav; const char* proposed; const char* pattern; } cases[] = {
        { -1, true, "VANTREL_ALL.wav", "*.wav" },
        { 2, true, "QUILLMOTH_HI_HAT.wav", "*.wav" },
        { 2, false, "QUILLMOTH_HI_HAT_MIDI.mid", "*.mid" },
    };
    for (const auto& c : cases)
    {
        // Cleared on each pass so that the size check counts this dialog alone. The dialogs opened
        // in the loop are never answered, and so write nothing.
        requests.clear();
        editor->exporter.exportWithChooser (c.channel, c.wav);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].title, "Export VANTREL");
        EXPECT_EQ (requests[0].initial, documents().getChildFile (c.proposed));
        EXPECT_EQ (requests[0].patterns, c.pattern);
        // The warning of the dialog covers only the name the user typed. When the exporter changes
        // the extension afterwards, it has to ask its own question, which is tested further down.
        EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);
    }

    const auto dir = folderName.getFile();
    ASSERT_TRUE (dir.createDirectory());
    editor->exporter.exportWithChooser (-1, true);
    // The extension is replaced, not added to: "mix.aiff" must give mix.wav, with no file left
    // under the typed name. The notice reports the name that was really written.
    answerWith (dir.getChildFile ("mix.aiff"));
    EXPECT_TRUE (dir.getChildFile ("mix.wav").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("mix.aiff").exists());
    EXPECT_EQ (editor->notice.getTitle(), "WAV EXPORTED");
    EXPECT_EQ (editor->notice.getDetail(), dir.getChildFile ("mix.wav").getFullPathName());

    editor->exporter.exportWithChooser (2, false);
    answerWith (dir.getChildFile ("hat"));
    EXPECT_EQ (editor->notice.getTitle(), "MIDI EXPORTED");
    EXPECT_TRUE (editor->notice.getMessage().startsWith ("HI-HAT: ")) << editor->notice.getMessage();
    EXPECT_TRUE (editor->notice.getMessage().contains ("notes extracted from the audio.\nhat.mid\n\nHI-HAT: audio "));

    // "mix" becomes mix.wav, which exists now: the dialog warned about another name, so ask first.
    editor->notice.hideNotice();
    // The short text marks the old file. If it is still there the file was not touched, and a size
    // above 1000 bytes later on shows that it was replaced.
    ASSERT_TRUE (dir.getChildFile ("mix.wav").replaceWithText ("older take"));
    editor->exporter.exportWithChooser (-1, true);
    answerWith (dir.getChildFile ("mix"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("mix.wav"));
    questionAnswer (false);
    EXPECT_FALSE (editor->notice.isVisible());
    EXPECT_EQ (dir.getChildFile ("mix.wav").loadFileAsString(), "older take");
    // The declined export is over, so the whole path runs again: a new dialog, the same name and a
    // second question, this time answered with yes.
    editor->exporter.exportWithChooser (-1, true);
    answerWith (dir.getChildFile ("mix"));
    questionAnswer (true);
    EXPECT_EQ (editor->notice.getDetail(), dir.getChildFile ("mix.wav").getFullPathName());
    EXPECT_GT (dir.getChildFile ("mix.wav").getSize(), 1000);

    editor->notice.hideNotice();
    editor->exporter.exportWithChooser (2, true);
    answerWith ({});   // cancelled
    EXPECT_FALSE (editor->notice.isVisible());

    // A folder that already has the target name cannot be replaced by a file, which makes the
    // write fail without depending on file permissions.
    dir.getChildFile ("blocked.wav").createDirectory();
    editor->exporter.exportWithChooser (2, true);
    answerWith (dir.getChildFile ("blocked.wav"));
    EXPECT_EQ (editor->notice.getTitle(), "WAV EXPORT FAILED");
    dir.deleteRecursively();
}

TEST_F (ExportFixture, EmptyChannelNoNotesAndAClosedWindowWriteNothing)
{
    requests.clear();
    // An empty channel is refused before the dialog opens, so the user is never asked for a name
    // that would come to nothing.
    editor->exporter.exportWithChooser (4, true);
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (editor->notice.getTitle(), "EMPTY CHANNEL");
    EXPECT_EQ (editor->notice.getMessage(), "Load a sample or press GENERATE on this channel first, then export it.");

    const auto dir = folderName.getFile();
    ASSERT_TRUE (dir.createDirectory());
    const auto existing = dir.getChildFile ("clap.mid");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));
    installSample (processor, 1, std::vector<float> ((size_t) rate, 0.0f));
    editor->exporter.exportWithChooser (1, false);
    // The notes are looked for after the file has been chosen, so the chosen file must stay intact
    // until it is certain that there is something to write.
    answerWith (existing);
    EXPECT_EQ (editor->notice.getTitle(), "NO NOTES FOUND");
    EXPECT_TRUE (editor->notice.getMessage().startsWith ("No notes found in this channel's audio, nothing was saved.\n\nCLAP: "));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    // A worker holding the lane lock for a moment does not make the channel read as empty.
    {
        // The flag is set from inside the lane edit, so once the loop below ends the worker is
        // known to hold the lane. It then sleeps for 150 ms, which gives the export time to run
        // into the lock.
        std::atomic<bool> held { false };
        std::thread worker ([&] {
            processor.editLane (1, [&] (LaneState&) {
                held = true;
                juce::Thread::sleep (150);
            });
        });
        while (! held)
            juce::Thread::yield();
        requests.clear();
        editor->notice.hideNotice();
        editor->exporter.exportWithChooser (1, true);
        // Joined before the checks, because destroying a std::thread that is still joinable ends
        // the program.
        worker.join();
        // The recorded dialog shows that the export waited for the lane and then found its sample.
        EXPECT_EQ (requests.size(), 1u);
        EXPECT_FALSE (editor->notice.isVisible());
    }

    editor->exporter.exportWithChooser (1, true);
    // Keeps its own copy of the answer and then closes the window, as when a system dialog is
    // still open while the host removes the editor. The answer must notice that its editor is gone
    // and write nothing.
    auto pending = answer;
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    pending (juce::Array<juce::File> { dir.getChildFile ("late.wav") });
    EXPECT_FALSE (dir.getChildFile ("late.wav").exists());
    dir.deleteRecursively();
}

TEST_F (ExportFixture, ExportMenuStemsAndMidiSetsAreNamedByRow)
{
    installSample (processor, 6, chord());
    processor.setLaneSolo (6, true);
    const auto dir = folderName.getFile();
    ASSERT_TRUE (dir.createDirectory());

    editor->exporter.showExportMenu();
    EXPECT_EQ (menuTarget, &editor->exportAudioPill);
    // Zero is what a JUCE menu returns when it is dismissed, so no dialog may follow.
    menuAnswer (0);
    EXPECT_TRUE (requests.empty());

    editor->exporter.showExportMenu();
    menuAnswer (1);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].initial.getFileName(), "VANTREL_ALL.wav");

    editor->exporter.showExportMenu();
    menuAnswer (3);
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].title, "Select stems output folder");
    EXPECT_EQ (requests[1].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    // A folder that does not exist is not created on the user's behalf, and nothing is written.
    answerWith (dir.getChildFile ("missing"));
    EXPECT_FALSE (dir.getChildFile ("missing").exists());
    editor->exporter.showExportMenu();
    menuAnswer (3);
    answerWith (dir);
    // Rows, not channels, give the numbers: BASS is channel 5 but sits in row 2. All nine files
    // are expected although only SYNTH has a sample.
    const juce::StringArray stems { "1_KICK", "2_BASS", "3_HI_HAT", "4_CLAP", "5_PERC_1", "6_PERC_2", "7_SYNTH", "8_VOCAL", "9_TOP_LOOP" };
    for (const auto& s : stems)
        EXPECT_TRUE (dir.getChildFile (s + ".wav").existsAsFile()) << s;
    EXPECT_FALSE (editor->notice.isVisible());

    // Solo leaves eight silent stems: the soloed one alone carries the chord.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& s : { juce::String ("7_SYNTH"), juce::String ("2_BASS") })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dir.getChildFile (s + ".wav")));
        ASSERT_NE (reader, nullptr);
        // readMaxLevels fills one range per channel, and the upper end of the first is enough to
        // tell the chord from silence.
        juce::Range<float> range[2];
        reader->readMaxLevels (0, reader->lengthInSamples, range, 2);
        EXPECT_EQ (range[0].getEnd() > 0.01f, s == "7_SYNTH") << s;
    }

    editor->exportMidiPill.triggerClick();
    // triggerClick only posts a message, so the loop has to run before the dialog request exists.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The four requests are the WAV dialog, the two stem dialogs and this one; the dismissed menu
    // added none.
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[3].title, "Choose folder for nine MIDI files");
    answerWith (dir);
    // Eight channels have no sample, so the set is reported as incomplete, but the one file that
    // could be made is kept.
    EXPECT_EQ (editor->notice.getTitle(), "MIDI EXPORT INCOMPLETE");
    EXPECT_EQ (editor->notice.getDetail(), dir.getFullPathName());
    EXPECT_TRUE (dir.getChildFile ("7_SYNTH.mid").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("1_KICK.mid").exists());
    dir.deleteRecursively();
}

TEST_F (ExportFixture, RowButtonsAndMixerStripsActOnTheChannelTheirRowShowsAtTheTime)
{
    // The references stay on the buttons of the third row throughout. At the end only the channel
    // shown by the row changes, so a handler that had remembered its channel would be found out.
    auto& audio = editor->rows[2].audioButton;   // row 3 shows HI-HAT
    auto& midi = editor->rows[2].midiButton;
    auto& drag = editor->rows[2].dragButton;
    installSample (processor, 2, chord());

    audio.onClick();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].initial.getFileName(), "QUILLMOTH_HI_HAT.wav");
    midi.onClick();
    EXPECT_EQ (requests[1].initial.getFileName(), "QUILLMOTH_HI_HAT_MIDI.mid");
    audio.onDrag();
    ASSERT_EQ (drags.size(), 1u);
    EXPECT_TRUE (drags[0][0].endsWith ("_3_HI_HAT.wav"));
    drag.onDrag();
    EXPECT_EQ (drags.size(), 2u);
    drag.onCopy();   // no display: nothing to see, nothing crashes

    // The mixer's strips are row positions too; the master strip has nothing to drag.
    editor->mixer.dragOut (2);
    ASSERT_EQ (drags.size(), 3u);
    EXPECT_TRUE (drags[2][0].contains ("_3_HI_HAT")) << drags[2][0];
    // Strips 0 to 8 stand for the rows and 9 is the master strip, so the number of drags must stay
    // at 3.
    editor->mixer.dragOut (9);
    editor->mixer.copyToClipboard (9);
    editor->mixer.copyToClipboard (2);
    EXPECT_EQ (drags.size(), 3u);

    editor->rowChannel[2] = 5;   // the row now shows BASS, which has no sample
    audio.onClick();
    EXPECT_EQ (editor->notice.getTitle(), "EMPTY CHANNEL");
    midi.onDrag();
    EXPECT_EQ (drags.size(), 3u);
}
