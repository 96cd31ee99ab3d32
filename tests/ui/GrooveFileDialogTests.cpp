// SAVE GROOVE and LOAD GROOVE: what the dialogs ask, the file written, the card afterwards, the
// question before an existing file is replaced, hostile files, and a window closed mid-dialog.
#include "FileControlsFixture.h"

#include <sys/stat.h>   // mkfifo

namespace
{
// Runs the save and load paths of the groove buttons with the file dialogs and the replace
// question captured by the fixture. A click or call files a request, and the test then supplies
// the answer through answerDialog(), dialogAnswer or questionAnswer, or skips the dialog by
// handing a file to grooveSaveChosen() or grooveLoadChosen(). Results are read from the disk, the
// editor's notice and the processor. Because answers arrive later than requests, the last test can
// close the editor between the two.
juce::File grooveFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillmoth/Grooves");
}

// Serializes the whole processor, so two blocks can be compared byte for byte and a change in any
// saved setting shows up, not just in the step a test touched.
juce::MemoryBlock stateOf (VantrelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

class GrooveDialogs : public FileControlsFixture
{
protected:
    ScratchFolder folder { "grooves" };
};
} // namespace

TEST_F (GrooveDialogs, SaveProposesADatedNameInTheGroovesFolderAndNamesTheFileWritten)
{
    // Starting without the folder proves that the save click creates it.
    grooveFolder().deleteRecursively();
    editor->saveGroovePill.onClick();

    // Stops the test here if no dialog was requested, because back() on an empty list is
    // undefined.
    ASSERT_EQ (dialogRequests.size(), 1u);
    const auto& request = dialogRequests.back();
    EXPECT_EQ (request.title, "Save groove");
    EXPECT_EQ (request.patterns, "*.qmgroove");
    EXPECT_TRUE (grooveFolder().isDirectory());
    EXPECT_EQ (request.initial.getParentDirectory(), grooveFolder());
    // Only the prefix and the year are compared, which leaves the rest of the date format open.
    EXPECT_TRUE (request.initial.getFileName().startsWith ("My Groove " + juce::Time::getCurrentTime().formatted ("%Y-")));
    EXPECT_TRUE (request.initial.getFileName().endsWith (".qmgroove"));
    EXPECT_NE (request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    EXPECT_NE (request.flags & juce::FileBrowserComponent::saveMode, 0);

    // A name typed with another extension is written as a groove, and the card says which file.
    answerDialog ({ folder.get().getChildFile ("Friday mix.wav") });
    // The typed extension is replaced, not added to: "Friday mix.wav" becomes "Friday
    // mix.qmgroove".
    const auto written = folder.get().getChildFile ("Friday mix.qmgroove");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (editor->notice.isVisible());
    EXPECT_EQ (editor->notice.getTitle(), "GROOVE SAVED");
    EXPECT_EQ (editor->notice.getKind(), QuillmothNotice::info);
    EXPECT_EQ (editor->notice.getDetail(), "Friday mix.qmgroove");
}

TEST_F (GrooveDialogs, AnExistingFileBehindTheExtensionFixIsReplacedOnlyWhenTheUserSaysSo)
{
    // The user will pick "foo", which does not exist, so the dialog's own overwrite warning has
    // nothing to report. The clash appears only once the extension is added, and the editor has to
    // ask about it itself.
    const auto existing = folder.get().getChildFile ("foo.qmgroove");
    existing.replaceWithText ("the groove of last week");

    // CANCEL keeps the old file and says nothing.
    editor->grooveSaveChosen (folder.get().getChildFile ("foo"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("foo.qmgroove"));
    // The save waits for this call; until it comes, the old file must stay as it is.
    questionAnswer (false);
    EXPECT_EQ (existing.loadFileAsString(), "the groove of last week");
    EXPECT_FALSE (editor->notice.isVisible());

    // REPLACE writes a whole groove over it.
    editor->grooveSaveChosen (folder.get().getChildFile ("foo"));
    questionAnswer (true);
    // Loading the file back shows that it holds a complete groove, not just that the old text is
    // gone.
    EXPECT_TRUE (processor.loadGrooveFile (existing));
    EXPECT_EQ (editor->notice.getTitle(), "GROOVE SAVED");

    // The name the dialog already warned about is not asked about twice.
    editor->grooveSaveChosen (existing);
    // Both questions came from the two "foo" saves. Here the picked name is already the final one,
    // so the count stays at 2.
    EXPECT_EQ (questions.size(), 2);
}

TEST_F (GrooveDialogs, ASaveThatCannotBeWrittenSaysSoAndACancelSaysNothing)
{
    // An empty File is what a cancelled JUCE file dialog returns.
    editor->grooveSaveChosen (juce::File());
    EXPECT_FALSE (editor->notice.isVisible());

    // A folder that is a file cannot hold the groove.
    const auto notAFolder = folder.get().getChildFile ("Music");
    notAFolder.replaceWithText ("a file");
    // The parent of this path is a plain file, so the groove cannot be created, and the parent's
    // text must survive the attempt.
    editor->grooveSaveChosen (notAFolder.getChildFile ("groove"));
    EXPECT_EQ (editor->notice.getTitle(), "COULD NOT SAVE");
    EXPECT_EQ (editor->notice.getKind(), QuillmothNotice::warning);
    EXPECT_EQ (notAFolder.loadFileAsString(), "a file");
}

TEST_F (GrooveDialogs, LoadNeverCreatesTheGroovesFolderAndRestoresASavedGroove)
{
    grooveFolder().deleteRecursively();
    editor->loadGroovePill.onClick();
    ASSERT_EQ (dialogRequests.size(), 1u);
    EXPECT_EQ (dialogRequests.back().title, "Load groove");
    // With no grooves folder to start in, the dialog gets an empty File as its starting place
    // instead of a path created for it.
    EXPECT_EQ (dialogRequests.back().initial, juce::File());
    EXPECT_NE (dialogRequests.back().flags & juce::FileBrowserComponent::openMode, 0);
    EXPECT_FALSE (grooveFolder().exists());
    answerDialog ({});
    EXPECT_FALSE (editor->notice.isVisible());

    processor.setLaneStep (0, 3, true);
    const auto groove = folder.get().getChildFile ("keep.qmgroove");
    ASSERT_TRUE (processor.saveGrooveFile (groove));
    // The step is cleared after saving, so only the load can switch it on again.
    processor.setLaneStep (0, 3, false);

    editor->grooveLoadChosen (groove);
    EXPECT_TRUE (processor.getLaneStep (0, 3));
    // A completed load sets this countdown; the refused files in the next test leave it at 0.
    EXPECT_EQ (editor->grooveLoadCountdown, 120);
    EXPECT_FALSE (editor->notice.isVisible());
}

TEST_F (GrooveDialogs, HostileGrooveFilesShowNotAValidGrooveAndChangeNoChannel)
{
    const auto valid = folder.get().getChildFile ("valid.qmgroove");
    ASSERT_TRUE (processor.saveGrooveFile (valid));
    juce::MemoryBlock validBytes;
    valid.loadFileAsData (validBytes);

    const auto wav = folder.get().getChildFile ("kick.qmgroove");
    {
        // The writer owns the stream, and leaving this block destroys both, so the WAV file is
        // complete and closed before it is loaded.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 4410);
        tone.clear();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    const auto empty = folder.get().getChildFile ("empty.qmgroove");
    empty.create();
    const auto oneByte = folder.get().getChildFile ("one byte.qmgroove");
    oneByte.replaceWithText ("V");
    const auto truncated = folder.get().getChildFile ("half #1 100%.qmgroove");
    // The first half of a real groove begins like a valid file, so a check of its opening bytes
    // alone would not reject it.
    truncated.replaceWithData (validBytes.getData(), validBytes.getSize() / 2);
    const auto directory = folder.get().getChildFile ("a folder.qmgroove");
    directory.createDirectory();
    const auto fifo = folder.get().getChildFile ("pipe.qmgroove");
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a loader that simply opened it would hang the test.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    // Gives the processor a step of its own, so a loader that clears the lanes before finding the
    // file unreadable would change the state.
    processor.setLaneStep (4, 7, true);
    const auto before = stateOf (processor);
    for (const auto& file : { wav, empty, oneByte, truncated, fifo })
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        editor->notice.hideNotice();
        editor->grooveLoadChosen (file);
        EXPECT_EQ (editor->notice.getTitle(), "NOT A VALID GROOVE");
        EXPECT_EQ (editor->notice.getKind(), QuillmothNotice::warning);
        EXPECT_EQ (stateOf (processor), before);
        EXPECT_EQ (editor->grooveLoadCountdown, 0);
    }

    // A folder is no file: nothing to load, nothing said.
    editor->notice.hideNotice();
    // A folder takes a different path from the files above: it is ignored like a cancelled dialog,
    // without the warning, even though its name ends in the groove extension.
    editor->grooveLoadChosen (directory);
    EXPECT_FALSE (editor->notice.isVisible());
}

TEST_F (GrooveDialogs, ClosingTheWindowWhileADialogOrQuestionIsOpenSavesAndLoadsNothing)
{
    const auto target = folder.get().getChildFile ("late.qmgroove");
    editor->saveGroove();
    // Each pending answer is moved into a local, because loadGroove() below stores its own in
    // dialogAnswer and the answers must still be callable after the editor has gone.
    auto saveAnswer = std::move (dialogAnswer);
    const auto existing = folder.get().getChildFile ("asked.qmgroove");
    existing.replaceWithText ("old");
    editor->grooveSaveChosen (folder.get().getChildFile ("asked"));
    auto replaceAnswer = std::move (questionAnswer);
    ASSERT_NE (replaceAnswer, nullptr);

    const auto groove = folder.get().getChildFile ("other.qmgroove");
    processor.setLaneStep (2, 5, true);
    ASSERT_TRUE (processor.saveGrooveFile (groove));
    // Clearing the step after saving makes a late load visible: it would switch step 5 of lane 2
    // back on.
    processor.setLaneStep (2, 5, false);
    editor->loadGroove();
    auto loadAnswer = std::move (dialogAnswer);

    closeEditor();
    // The editor is closed by now, so these calls must notice that and return without using it.
    // Each gives the answer that would have written or loaded a file had the window stayed open.
    saveAnswer ({ target });
    replaceAnswer (true);
    loadAnswer ({ groove });
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (existing.loadFileAsString(), "old");
    EXPECT_FALSE (processor.getLaneStep (2, 5));
}
