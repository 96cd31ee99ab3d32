/*
 * Tests how the processor keeps its list of sample packs: adding, removing and selecting them, the
 * order of waiting index jobs, and what survives in the list file. A pack's index is its position
 * in the list and stays fixed for the session, so a removed pack leaves an empty name behind. Some
 * tests hold the worker on pack 0 so that the queue can be read without a race; others wait until
 * the library is idle and count rows. Restart tests write the list file first and then construct a
 * processor, which reads it.
 */
#include "library/LibraryListFile.h"
#include "support/LibraryTestSupport.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace
{
class PackList : public ::testing::Test
{
protected:
    // The list file has one default location shared by these tests, so it is cleared on both sides
    // to keep one test's packs out of the next.
    void SetUp() override { clearLibraryFiles(); }
    void TearDown() override { clearLibraryFiles(); }

    /** Pack 0: one file whose analysis is held, so the worker stays on it and later jobs wait. */
    static void occupyWorker (ProcessorProbe& processor, const ScratchFolder& blocker, const ScriptedAnalyser& analyser)
    {
        blocker.addFiles ({ "held.wav" });
        processor.addPack (blocker.get(), false);
        ASSERT_TRUE (waitUntil ([&] { return analyser.held() == 1; }));
    }

    static juce::File folderIn (const ScratchFolder& root, const juce::String& name)
    {
        const auto f = root.get().getChildFile (name);
        // Creating the file also creates its parent folder, so one call yields a pack with a
        // single audio file.
        f.getChildFile ("a.wav").create();
        return f;
    }
};
} // namespace

TEST_F (PackList, addingALivePackQueuesNothingAndARemovedOneComesBackOnlyOnRequest)
{
    // The analyser is declared before the processor and so is destroyed after it, while the
    // processor can still have a job in progress.
    ScriptedAnalyser analyser (0);
    const ScratchFolder blocker, root;
    ProcessorProbe processor;
    occupyWorker (processor, blocker, analyser);

    const auto a = folderIn (root, "A"), b = folderIn (root, "B");
    processor.addPack (a, false);
    processor.addPack (b, false);
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 1, 2 }));
    // The held job counts as pending although it is no longer queued: one held plus two waiting
    // makes 3.
    EXPECT_EQ (processor.sampleLibrary.getPendingJobs(), 3);

    // None of these three calls may queue a job: the first names a live pack, the second a folder
    // that does not exist, the third a file instead of a folder.
    processor.addPack (a, true);
    processor.addPack (root.get().getChildFile ("missing"), true);
    processor.addPack (a.getChildFile ("a.wav"), true);
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ (processor.sampleLibrary.getPendingJobs(), 3);

    processor.removePack (1);
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 2 }));
    EXPECT_EQ (processor.sampleLibrary.getPendingJobs(), 2);
    EXPECT_EQ (processor.removedPaths(), juce::StringArray ({ a.getFullPathName() }));

    processor.addPack (a, false);   // a restored project names it: it stays removed
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 2 }));
    // The empty name keeps slot 1 occupied, so B stays at index 2.
    EXPECT_EQ (processor.getPackNames(), juce::StringArray (blocker.get().getFileName(), "", "B"));

    processor.addPack (a, true);    // the user asks for it again: same index, indexed next
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 1, 2 }));
    EXPECT_EQ (processor.sampleLibrary.getPendingJobs(), 3);
    EXPECT_TRUE (processor.removedPaths().isEmpty());
    EXPECT_EQ (processor.getPackNames(), juce::StringArray (blocker.get().getFileName(), "A", "B"));
    // For a pack that is already live the result is -1, not its index.
    EXPECT_EQ (processor.findOrAddPack (a), -1);
}

TEST_F (PackList, selectionKeepsLivePacksAndPullsTheirJobsForward)
{
    ScriptedAnalyser analyser (0);
    const ScratchFolder blocker, root;
    ProcessorProbe processor;
    occupyWorker (processor, blocker, analyser);
    for (int i = 1; i <= 5; ++i)
        processor.addPack (folderIn (root, "P" + juce::String (i)), false);
    processor.removePack (2);
    processor.removePack (4);
    ASSERT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 1, 3, 5 }));

    const auto version = processor.currentScopesVersion();
    // Only 5 survives: -1 and 99 are out of range and pack 2 was removed. Its job then moves to
    // the front of the queue.
    processor.setScopes ({ 5, -1, 99, 2 });
    EXPECT_EQ (processor.getScopes(), (std::vector<int32_t> { 5 }));
    EXPECT_EQ (processor.getScope(), 5);
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 5, 1, 3 }));

    processor.setScopes ({ 1, 3 });
    // The queue was 5, 1, 3. Moving 1 and then 3 to the front gives 3, 1, 5, while the unselected
    // pack 5 keeps its job at the back.
    EXPECT_EQ (processor.queuedPackIndices(), (std::vector<int32_t> { 3, 1, 5 })) << "the highest selected pack goes first";
    // getScope gives an index only when exactly one pack is selected; both several and none give
    // -1.
    EXPECT_EQ (processor.getScope(), -1);

    processor.setScopes ({ -7, 42, 4 });
    EXPECT_TRUE (processor.getScopes().empty()) << "only invalid indices: all packs";
    EXPECT_EQ (processor.getScope(), -1);

    processor.setScope (3);
    EXPECT_EQ (processor.getScopes(), (std::vector<int32_t> { 3 }));
    processor.setScope (-1);
    EXPECT_TRUE (processor.getScopes().empty());
    // Three setScopes and two setScope calls were made, and each raised the version by one.
    EXPECT_EQ (processor.currentScopesVersion(), version + 5);
}

TEST_F (PackList, removingAPackDropsItsRowsSelectionAndNameButKeepsTheIndicesOfOthers)
{
    ScriptedAnalyser analyser;
    const ScratchFolder root;
    ProcessorProbe processor;
    juce::Array<juce::File> folders;
    for (int i = 0; i < 3; ++i)
    {
        folders.add (root.get().getChildFile ("P" + juce::String (i)));
        folders[i].createDirectory();
        // Files of the same name have the same content in all three packs, yet all six become
        // rows, so equal content does not merge them.
        for (const auto* name : { "kick.wav", "clap.wav" })
            folders[i].getChildFile (name).replaceWithText (name);
        processor.addPack (folders[i], false);
    }
    ASSERT_TRUE (processor.waitForLibraryIdle());
    ASSERT_EQ (processor.getLibraryFileCount(), 6);
    processor.setScopes ({ 0, 1, 2 });

    const auto versionBefore = processor.sampleLibrary.getLibraryVersion();
    processor.removePack (1);
    processor.removePack (1);   // already removed: nothing happens
    processor.removePack (17);

    EXPECT_EQ (processor.getPackNames(), juce::StringArray ({ "P0", "", "P2" }));
    EXPECT_EQ (processor.getScopes(), (std::vector<int32_t> { 0, 2 }));
    EXPECT_EQ (processor.getLibraryFileCount(), 4);
    for (const auto& row : processor.libraryRows())
        EXPECT_NE (row.packIndex, 1);
    // Three removals were requested but only the first had an effect, so the version rises once.
    EXPECT_EQ (processor.sampleLibrary.getLibraryVersion(), versionBefore + 1);
    EXPECT_GE (findLogLine (readLogLines(), "pack removed pack=1"), 0);

    // The test never calls saveGlobalLibrary, so the removal itself must have written the list
    // file.
    const auto saved = LibraryListFile::read (LibraryListFile::defaultLocation());
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->packPaths, juce::StringArray (folders[0].getFullPathName(), folders[2].getFullPathName()));
    EXPECT_EQ (saved->removedPaths, juce::StringArray ({ folders[1].getFullPathName() }));

    const auto newFolder = root.get().getChildFile ("P3");
    newFolder.createDirectory();
    newFolder.getChildFile ("hat.wav").replaceWithText ("x");
    processor.addPack (newFolder, true);
    // The new pack takes index 3 and does not reuse the empty slot 1, which could otherwise be
    // mistaken for the old pack.
    EXPECT_EQ (processor.getPackNames()[3], "P3");

    // The removed pack's files can join the library again through another pack.
    processor.addPack (folders[1], true);
    ASSERT_TRUE (processor.waitForLibraryIdle());
    // Four rows were left after the removal; one from P3 and two from the returning pack make 7.
    EXPECT_EQ (processor.getLibraryFileCount(), 7);
}

TEST_F (PackList, theListFileRestoresLivePacksAndRemovedPaths)
{
    ScriptedAnalyser analyser;
    const ScratchFolder root;
    const auto kept = folderIn (root, "Kept"), removedToo = folderIn (root, "RemovedToo");
    LibraryList list;
    // Of these five paths only Kept becomes a pack: the others are missing, relative, empty or
    // also listed as removed, and removal wins over being listed.
    list.packPaths = { root.get().getChildFile ("Missing").getFullPathName(), "relative/path", "", kept.getFullPathName(),
                       removedToo.getFullPathName() };
    list.removedPaths = { removedToo.getFullPathName(), "/gone" };
    ASSERT_TRUE (LibraryListFile::write (LibraryListFile::defaultLocation(), list));

    ProcessorProbe processor;
    EXPECT_EQ (processor.getPackNames(), juce::StringArray ({ "Kept" }));
    EXPECT_EQ (processor.removedPaths(), list.removedPaths);

    processor.saveGlobalLibrary();
    const auto saved = LibraryListFile::read (LibraryListFile::defaultLocation());
    ASSERT_TRUE (saved.has_value());
    // Live packs are written first and missing folders after them, so the order differs from the
    // file that was read. The relative and empty paths are dropped.
    EXPECT_EQ (saved->packPaths, juce::StringArray (kept.getFullPathName(), root.get().getChildFile ("Missing").getFullPathName()));
    EXPECT_EQ (saved->removedPaths, list.removedPaths);
}

TEST_F (PackList, aPackWhoseFolderIsMissingStaysListedAndComesBackWithItsFolder)
{
    ScriptedAnalyser analyser;
    const ScratchFolder root;
    const auto present = folderIn (root, "Present");
    const auto unmounted = root.get().getChildFile ("Unmounted");
    LibraryList list;
    // The missing folder is listed twice on purpose; the save further down must write it once.
    list.packPaths = { unmounted.getFullPathName(), present.getFullPathName(), unmounted.getFullPathName() };
    ASSERT_TRUE (LibraryListFile::write (LibraryListFile::defaultLocation(), list));
    {
        ProcessorProbe processor;
        ASSERT_TRUE (processor.waitForLibraryIdle());
        EXPECT_EQ (processor.getPackNames(), juce::StringArray ({ "Present" })) << "a missing folder is not indexed";
        EXPECT_EQ (processor.getLibraryFileCount(), 1);
        EXPECT_GE (findLogLine (readLogLines(), "LIBRARY pack missing, kept in the list: " + unmounted.getFullPathName()), 0);

        processor.saveGlobalLibrary();
        const auto saved = LibraryListFile::read (LibraryListFile::defaultLocation());
        ASSERT_TRUE (saved.has_value());
        EXPECT_EQ (saved->packPaths, juce::StringArray (present.getFullPathName(), unmounted.getFullPathName()));
    }

    folderIn (root, "Unmounted");
    {
        ProcessorProbe processor;
        ASSERT_TRUE (processor.waitForLibraryIdle());
        // Unmounted now comes second because the earlier save placed it behind the live pack.
        EXPECT_EQ (processor.getPackNames(), juce::StringArray ({ "Present", "Unmounted" }));
        EXPECT_EQ (processor.getLibraryFileCount(), 2);

        processor.saveGlobalLibrary();
        const auto saved = LibraryListFile::read (LibraryListFile::defaultLocation());
        ASSERT_TRUE (saved.has_value());
        EXPECT_EQ (saved->packPaths, juce::StringArray (present.getFullPathName(), unmounted.getFullPathName()))
            << "listed once, as a live pack";
    }
}

TEST_F (PackList, withoutUsableListedFoldersTheDefaultLibraryFolderIsAdded)
{
    ScriptedAnalyser analyser;
    const auto userDefault = defaultLibraryFolderCandidates()[1];
    // A folder at the first candidate could be picked up instead of the one created here, and the
    // names and counts below would not hold.
    ASSERT_FALSE (defaultLibraryFolderCandidates()[0].exists()) << "this test needs no common default folder";
    userDefault.createDirectory();
    userDefault.getChildFile ("kick.wav").replaceWithText ("x");
    // The list file exists but names no packs, which is the case that brings in the default
    // folder.
    ASSERT_TRUE (LibraryListFile::write (LibraryListFile::defaultLocation(), {}));
    {
        ProcessorProbe processor;
        EXPECT_EQ (processor.getPackNames(), juce::StringArray ({ "Library" }));
        ASSERT_TRUE (processor.waitForLibraryIdle());
        EXPECT_EQ (processor.getLibraryFileCount(), 1);

        // The removal is stored in the list file, and that is what keeps the next processor from
        // adding the default folder again.
        processor.removePack (0);
    }
    {
        ProcessorProbe processor;   // the user removed the default folder: it stays removed
        EXPECT_EQ (processor.getPackNames().size(), 0);
    }
    // The default folder lies outside any ScratchFolder, so the test removes it itself, together
    // with its parent.
    userDefault.getParentDirectory().deleteRecursively();
}

TEST_F (PackList, anUnreadableListFileIsLeftAloneUntilASaveKeepsItAside)
{
    const auto file = LibraryListFile::defaultLocation();
    file.getParentDirectory().createDirectory();
    // The text breaks off inside the PACK tag, so it cannot be parsed as XML even though a path is
    // visible in it.
    const juce::String hostile = "<VANTREL_GLOBAL_LIBRARY><PACK path=\"/music/Pack\"";
    file.replaceWithText (hostile);

    ProcessorProbe processor;
    EXPECT_EQ (processor.getPackNames().size(), 0);
    EXPECT_EQ (file.loadFileAsString(), hostile) << "reading never writes";

    processor.saveGlobalLibrary();
    // The save moves the old text to a neighbouring file and then writes a fresh list, so nothing
    // the user had is overwritten.
    EXPECT_EQ (file.getSiblingFile ("library.xml.unreadable").loadFileAsString(), hostile);
    EXPECT_TRUE (LibraryListFile::read (file).has_value());
}

TEST_F (PackList, addPackNowIndexesOnTheCallingThread)
{
    ScriptedAnalyser analyser;
    const ScratchFolder pack;
    pack.addFiles ({ "kick.wav", "Loops/bass loop.wav", "readme.txt" });
    ProcessorProbe processor;
    // The return value is the number of files added: two audio files, one in a subfolder, without
    // readme.txt. There is no wait for the worker, because the rows must exist when the call
    // returns.
    EXPECT_EQ (processor.addPackNow (pack.get()), 2);
    EXPECT_EQ (processor.getLibraryFileCount(), 2);
    EXPECT_EQ (processor.addPackNow (pack.get()), 0) << "already a live pack";
    EXPECT_EQ (processor.addPackNow (pack.get().getChildFile ("missing")), 0);
    // Indexing the same folder again under its existing index adds no duplicate rows.
    EXPECT_EQ (processor.indexLibraryFolder (0, pack.get()), 0) << "every file is already a row";
}
