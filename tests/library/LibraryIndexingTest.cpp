/*
 * Runs the library indexing on real folders and checks what comes out of it: rows, log lines, the
 * text report and the saved index cache. A test fills a ScratchFolder, adds it to a ProcessorProbe
 * as a pack and waits for the library to go idle before reading final results, because indexing
 * and cache writing go on in the background. The saved files lie at fixed places that the tests
 * share, so the fixture clears them around each test. Where a ScriptedAnalyser is used, it is
 * declared before the processor and so destroyed after it. Its call counts show what was analysed,
 * and its hold point freezes indexing in the middle of a batch.
 */
#include "library/LibraryListFile.h"
#include "support/AudioFixtures.h"
#include "support/LibraryTestSupport.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class LibraryIndexing : public ::testing::Test
{
protected:
    // Clearing before the test as well keeps files left by an interrupted run from supplying cache
    // hits that would upset the call counts.
    void SetUp() override { clearLibraryFiles(); }
    void TearDown() override
    {
        clearLibraryFiles();   // waits for the last write, which may still call the hook
        IndexCacheWriter::beforeWriteHookForTesting() = nullptr;
    }
};

// Puts the index, padded to four digits, in place of "#": index 7 turns "kick #.wav" into "kick
// 0007.wav". The position in the returned list equals the number in the name, and the fixed width
// makes alphabetical order the same as numeric order.
juce::StringArray numberedFiles (int count, const juce::String& pattern)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (pattern.replace ("#", juce::String (i).paddedLeft ('0', 4)));
    return names;
}

// Rows for the same path collapse into one, the last winning, so the size of the map counts
// distinct paths and not rows.
std::map<juce::String, LibraryEntry> rowsByPath (const std::vector<LibraryEntry>& rows)
{
    std::map<juce::String, LibraryEntry> map;
    for (const auto& r : rows)
        map[r.file.getFullPathName()] = r;
    return map;
}
} // namespace

TEST_F (LibraryIndexing, aTreeBecomesOneRowPerAcceptedFileOwnedByTheFirstPack)
{
    ScriptedAnalyser analyser;
    const ScratchFolder outer;
    // Five of these eight names are accepted. The "._" file, the one under __MACOSX and the text
    // file must not get rows, while the upper-case extension and the nested folders must not keep
    // a file out.
    outer.addFiles ({ "Kick 01.WAV", "Loops/Bass Loop 120.wav", "Loops/._Bass Loop 120.wav", "__MACOSX/Kick.wav",
                      "notes.txt", "Inner/Clap.aif", "Inner/Deeper/Hat Loop.flac", "Inner/Broken.ogg" });
    const auto inner = outer.get().getChildFile ("Inner");
    // The pipe has an audio extension, so only its file type tells it from a sample. Opening a
    // FIFO for reading can wait for a writer without end.
    ASSERT_EQ (mkfifo (outer.get().getChildFile ("Pipe Kick.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // A link to a file gets a row under its own path, which brings the expected count from five to
    // six.
    ASSERT_EQ (symlink (outer.get().getChildFile ("Kick 01.WAV").getFullPathName().toRawUTF8(),
                        outer.get().getChildFile ("Linked Kick.wav").getFullPathName().toRawUTF8()), 0);
    // This link leads from Deeper back to Inner. A scan that followed it without noticing the
    // cycle would keep finding the same files under ever longer paths.
    ASSERT_EQ (symlink ("..", inner.getChildFile ("Deeper/up").getFullPathName().toRawUTF8()), 0);

    ProcessorProbe processor;
    processor.addPack (outer.get(), false);
    // Inner lies inside the first pack, so its files are already known when the second pack is
    // indexed. They stay with pack 0, and pack 1 reports no new files.
    processor.addPack (inner, false);
    ASSERT_TRUE (processor.waitForLibraryIdle());

    const auto rows = rowsByPath (processor.libraryRows());
    const auto at = [&] (const char* relative) { return outer.get().getChildFile (relative).getFullPathName(); };
    ASSERT_EQ (rows.size(), 6u);
    struct Expected { const char* path; int32_t category; bool loop; };
    // The category is -1 for a file that could not be identified. Such a file still gets a row, as
    // Broken.ogg does.
    for (const auto& e : { Expected { "Kick 01.WAV", 0, false }, Expected { "Linked Kick.wav", 0, false },
                           Expected { "Loops/Bass Loop 120.wav", 5, true }, Expected { "Inner/Clap.aif", 1, false },
                           Expected { "Inner/Deeper/Hat Loop.flac", 2, true }, Expected { "Inner/Broken.ogg", -1, false } })
    {
        ASSERT_EQ (rows.count (at (e.path)), 1u) << e.path;
        const auto& row = rows.at (at (e.path));
        EXPECT_EQ (row.category, e.category) << e.path;
        EXPECT_EQ (row.isLoop, e.loop) << e.path;
        EXPECT_EQ (row.packIndex, 0) << e.path;
    }

    // The flag has three states: a path without a row gives nullopt, which is different from a
    // known file that is not a loop.
    EXPECT_EQ (processor.loopFlagFor (juce::File (at ("Loops/Bass Loop 120.wav"))), std::optional<bool> (true));
    EXPECT_EQ (processor.loopFlagFor (juce::File (at ("Kick 01.WAV"))), std::optional<bool> (false));
    EXPECT_EQ (processor.loopFlagFor (juce::File (at ("notes.txt"))), std::nullopt);

    const auto log = readLogLines();
    // The checks take a result of 0 or more as the position of a matching line.
    EXPECT_GE (findLogLine (log, "index start pack=0  " + outer.get().getFullPathName()), 0);
    EXPECT_GE (findLogLine (log, "index done pack=0 newFiles=6 total=6"), 0);
    EXPECT_GE (findLogLine (log, "index done pack=1 newFiles=0 total=6"), 0);

    juce::StringArray report;
    report.addLines (LibraryReport::defaultLocation().loadFileAsString());
    EXPECT_EQ (report[1], "Files in the library: 6");
    EXPECT_TRUE (report.contains ("  " + at ("Inner/Broken.ogg")));

    // Indexing the same pack again finds every path known.
    const int analysed = analyser.calls();
    // Called directly, the indexer returns the number of new files, here 0. The unchanged call
    // count shows that known paths are not analysed again either.
    EXPECT_EQ (processor.indexLibraryFolder (0, outer.get()), 0);
    EXPECT_EQ (analyser.calls(), analysed);
}

// Three processors in turn index the same folder, each with a fresh analyser whose count starts at
// zero. The expected calls are 60 with no cache, 1 after one file has changed and 0 once that
// change is saved too.
TEST_F (LibraryIndexing, aSecondProcessorIsServedFromTheSavedCache)
{
    const ScratchFolder pack;
    const auto files = pack.addFiles (numberedFiles (60, "Drums/kick #.wav"));
    std::vector<LibraryEntry> firstRows;
    {
        // The inner scope destroys the processor before the cache is read and before the next
        // processor starts, so later rows can only come from the saved files or a new analysis.
        ScriptedAnalyser analyser;
        ProcessorProbe processor;
        processor.addPack (pack.get(), true);
        ASSERT_TRUE (processor.waitForLibraryIdle());
        EXPECT_EQ (analyser.calls(), 60);
        firstRows = processor.libraryRows();
    }

    const auto saved = readSavedIndexCache();
    ASSERT_EQ (saved.size(), 60u);
    const auto& entry = saved.at (files[7].getFullPathName().toStdString());
    EXPECT_EQ (entry.fileSize, files[7].getSize());
    // Both times are cut to whole seconds, so a difference below the second does not matter: 5999
    // ms and 5000 ms both give 5.
    EXPECT_EQ (entry.modifiedMs / 1000, files[7].getLastModificationTime().toMilliseconds() / 1000);
    EXPECT_EQ (entry.category, 0);

    // A changed file no longer matches its entry; all others are cache hits.
    files[3].appendText ("changed");
    {
        ScriptedAnalyser analyser;
        ProcessorProbe processor;
        processor.addPack (pack.get(), true);
        ASSERT_TRUE (processor.waitForLibraryIdle());
        // The append made files[3] seven bytes longer. The size is one of the values an entry
        // stores, so the mismatch does not hang on how finely the file system records times.
        EXPECT_EQ (analyser.calls(), 1);
        EXPECT_EQ (processor.getLibraryFileCount(), 60);
        EXPECT_EQ (rowsByPath (processor.libraryRows()).size(), rowsByPath (firstRows).size());
    }
    IndexCacheWriter::waitUntilIdle();   // the cache is written in the background after indexing
    {
        ScriptedAnalyser analyser;
        ProcessorProbe processor;
        processor.addPack (pack.get(), true);
        ASSERT_TRUE (processor.waitForLibraryIdle());
        EXPECT_EQ (analyser.calls(), 0) << "nothing left to analyse";
    }
}

TEST_F (LibraryIndexing, aPackRemovedWhileItIsIndexedGetsNoRows)
{
    const ScratchFolder pack;
    pack.addFiles (numberedFiles (150, "kick #.wav"));
    // Batches hold 48 files, so the limit of 60 falls inside the second one, which covers files 49
    // to 96.
    ScriptedAnalyser analyser (60);   // the first batch completes, the second is held
    ProcessorProbe processor;
    processor.addPack (pack.get(), true);
    // Once a call is held, the second batch is under way and cannot finish, which makes the count
    // checked next stable.
    ASSERT_TRUE (waitUntil ([&] { return analyser.held() > 0; }));
    ASSERT_EQ (processor.getLibraryFileCount(), 48) << "the first batch was published";

    // The rows go at once, while the second batch is still held. Releasing it afterwards checks
    // that late results are not added for a pack that is gone.
    processor.removePack (0);
    EXPECT_EQ (processor.getLibraryFileCount(), 0);
    analyser.release();
    ASSERT_TRUE (processor.waitForLibraryIdle());

    EXPECT_EQ (processor.getLibraryFileCount(), 0);
    // The job still counts the 48 files it published before the removal, but the library total is
    // 0. The held batch adds to neither number.
    EXPECT_GE (findLogLine (readLogLines(), "index done pack=0 newFiles=48 total=0"), 0);
}

// The scripted analyser fails on the file whose name starts with THROW. The failure must cost that
// file its category but not its row, and must not stop the other file from being analysed.
TEST_F (LibraryIndexing, aFailingAnalysisCountsTheFileAsNotIdentified)
{
    ScriptedAnalyser analyser;
    const ScratchFolder pack;
    pack.addFiles ({ "THROW kick.wav", "clap.wav" });
    ProcessorProbe processor;
    processor.addPack (pack.get(), true);
    ASSERT_TRUE (processor.waitForLibraryIdle());

    const auto rows = rowsByPath (processor.libraryRows());
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows.at (pack.get().getChildFile ("THROW kick.wav").getFullPathName()).category, -1);
    EXPECT_EQ (rows.at (pack.get().getChildFile ("clap.wav").getFullPathName()).category, 1);
    EXPECT_GE (findLogLine (readLogLines(), "ANALYSIS ERROR  " + pack.get().getChildFile ("THROW kick.wav").getFullPathName()
                                                + "  scripted failure"), 0);
}

// No ScriptedAnalyser here: the files go through the real analysis, and the loader is then asked
// about each of them. Both must agree on which files are usable.
TEST_F (LibraryIndexing, damagedAndMislabelledFilesAreJudgedAsTheLoaderWouldAndReported)
{
    constexpr double rate = 44100.0;
    const ScratchFolder pack;
    const auto at = [&] (const char* name) { return pack.get().getChildFile (name); };
    const auto kick = fixtures::bufferOf (fixtures::kick (rate, 1.0));
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;

    for (const char* name : { "Kick header only.flac", "Synth header only.flac", "Kick truncated.flac" })
    {
        ASSERT_TRUE (fixtures::writeAudio (flac, at (name), kick, rate, 16));
        // The offset has to be taken from the complete file, before it is cut. Audio starting at
        // byte 8000 of a 48000-byte file would leave 8000 bytes for "header only" and 8000 + 20000
        // = 28000 for "truncated".
        const auto audioStart = fixtures::flacAudioOffset (at (name));
        const bool keepsHalf = juce::String (name).contains ("truncated");
        fixtures::truncateFile (at (name), audioStart + (keepsHalf ? (size_t) (at (name).getSize() - (juce::int64) audioStart) / 2 : 0));
    }
    // The two sizes are 441000 and 44100 bytes: the header speaks of five seconds of 16-bit mono
    // audio, but only half a second is there.
    fixtures::writeWavHeader (at ("Kick lying.wav"), 44100u, 1, 5 * 44100 * 2, (size_t) (0.5 * 44100 * 2));
    // AIFF data under a .wav name must still be recognised, so the content decides and not the
    // extension.
    ASSERT_TRUE (fixtures::writeAudio (aiff, at ("Kick aiff.wav"), kick, rate, 16));

    ProcessorProbe processor;
    processor.addPack (pack.get(), true);
    ASSERT_TRUE (processor.waitForLibraryIdle());

    const auto rows = rowsByPath (processor.libraryRows());
    const std::pair<const char*, int32_t> expected[] = { { "Kick header only.flac", -1 }, { "Synth header only.flac", -1 },
                                                         { "Kick lying.wav", -1 }, { "Kick truncated.flac", 0 },
                                                         { "Kick aiff.wav", 0 } };
    ASSERT_EQ (rows.size(), std::size (expected));
    for (const auto& [name, category] : expected)
    {
        ASSERT_EQ (rows.count (at (name).getFullPathName()), 1u) << name;
        EXPECT_EQ (rows.at (at (name).getFullPathName()).category, category) << name;
        // A usable category and a loaded sample must go together. The half-length FLAC loads,
        // while the file with the false length is refused although it holds some audio.
        EXPECT_EQ (processor.loadPreparedSample (0, at (name)) != nullptr, category >= 0) << name << ": the loader agrees";
    }

    const auto report = LibraryReport::defaultLocation().loadFileAsString();
    EXPECT_TRUE (report.contains ("NOT IDENTIFIED (unreadable, silent or damaged files): 3")) << report;
    for (const char* name : { "Kick header only.flac", "Synth header only.flac", "Kick lying.wav" })
        EXPECT_TRUE (report.contains ("  " + at (name).getFullPathName() + "\r\n")) << name;
}

// Names with stray bytes cannot become rows, so they are logged and listed apart. The bad byte is
// shown as an escape, which keeps the log and the report valid text.
TEST_F (LibraryIndexing, namesThatAreNotUtf8AreLoggedAndReportedUnderTheirOwnHeading)
{
    ScriptedAnalyser analyser;
    const ScratchFolder pack;
    pack.addFiles ({ "Kick.wav" });
    const auto root = pack.get().getFullPathName().toStdString() + "/";
    // Plain POSIX calls take the name as raw bytes, which a path held as Unicode text could not
    // carry unchanged.
    const auto makeFile = [] (const std::string& path) { ::close (::open (path.c_str(), O_CREAT | O_WRONLY, 0600)); };
    makeFile (root + "Kick \xE9.wav");               // Latin-1, as packs zipped on other systems name them
    makeFile (root + "Notes \xE9.txt");              // not audio: not worth a line
    // C3 BC is a valid two-byte character, but the DF after it stands alone and spoils the folder
    // name. Snare.wav has a good name itself, yet it is not indexed because its folder is skipped.
    ASSERT_EQ (::mkdir ((root + "Gr\xC3\xBC\xDF").c_str(), 0700), 0);
    makeFile (root + "Gr\xC3\xBC\xDF/Snare.wav");

    ProcessorProbe processor;
    processor.addPack (pack.get(), true);
    ASSERT_TRUE (processor.waitForLibraryIdle());
    EXPECT_EQ (processor.getLibraryFileCount(), 1);

    const auto base = pack.get().getFullPathName() + "/";
    // Only the offending byte is escaped, as a backslash, x and two hex digits. The valid
    // character before it stays as it is.
    const juce::StringArray skipped { base + "Kick \\xE9.wav", base + juce::String::fromUTF8 ("Gr\xC3\xBC\\xDF") };
    const auto log = readLogLines();
    for (const auto& path : skipped)
        EXPECT_GE (findLogLine (log, "SKIPPED (name is not valid UTF-8): " + path), 0) << path;

    const auto report = LibraryReport::defaultLocation().loadFileAsString();
    // The count is 2: the audio file and the folder. The text file and the sample inside the
    // folder are not counted.
    EXPECT_TRUE (report.contains ("\r\n\r\nNOT INDEXED (file and folder names that are not valid UTF-8): 2\r\n")) << report;
    for (const auto& path : skipped)
        EXPECT_TRUE (report.contains ("  " + path + "\r\n")) << path;
}

TEST_F (LibraryIndexing, aThousandNewFilesAreAnalysedFourAtATimeAndCachedOnTheWay)
{
    std::atomic<int> writes { 0 };
    IndexCacheWriter::beforeWriteHookForTesting() = [&] { ++writes; };
    ScriptedAnalyser analyser;
    const ScratchFolder pack;
    pack.addFiles (numberedFiles (1000, "hat #.wav"));
    ProcessorProbe processor;
    // The watcher thread alone writes this value, so a load followed by a store loses no update.
    std::atomic<int> mostAtOnce { 0 };
    std::atomic<bool> watching { true };
    std::thread watcher ([&]
    {
        while (watching)
            mostAtOnce = juce::jmax (mostAtOnce.load(), analyser.running());
    });
    processor.addPack (pack.get(), true);
    ASSERT_TRUE (processor.waitForLibraryIdle());
    watching = false;
    watcher.join();

    EXPECT_EQ (processor.getLibraryFileCount(), 1000);
    // The watcher samples and may miss a peak, so the test sets an upper bound and does not ask
    // for exactly four.
    EXPECT_LE (mostAtOnce.load(), 4);
    EXPECT_EQ (readSavedIndexCache().size(), 1000u);
    // A single save at the end would give one write, so two prove that at least one came earlier.
    EXPECT_GE (writes.load(), 2) << "the cache is saved while the pack is indexed, not only at its end";
}

TEST_F (LibraryIndexing, closingDuringALargePackAbandonsTheBatchAndLeavesValidFiles)
{
    const ScratchFolder pack;
    pack.addFiles (numberedFiles (700, "kick #.wav"));
    // The analyser stands outside the processor's scope because the held analysis threads go on
    // using it after the processor is destroyed.
    ScriptedAnalyser analyser (440);   // nine batches (432 files) complete and are saved; the tenth is held
    {
        ProcessorProbe processor;
        processor.addPack (pack.get(), true);
        // Saves the pack list while indexing is still going on. It is read back at the end to show
        // that closing left it whole.
        processor.saveGlobalLibrary();
        ASSERT_TRUE (waitUntil ([&] { return analyser.held() > 0; }));
    }
    EXPECT_GT (analyser.held(), 0) << "the processor was destroyed without waiting for its analysis threads";

    const auto log = readLogLines();
    const auto abandon = findLogLine (log, "ABANDON analysis job");
    EXPECT_GE (abandon, 0);
    // The search starts at the ABANDON line, so the worker's CLOSE line has to come after it.
    EXPECT_GT (findLogLine (log, "CLOSE  library worker ", abandon), abandon);

    analyser.release();
    // The abandoned threads must have left the analyser before it goes out of scope at the end of
    // the test.
    ASSERT_TRUE (waitUntil ([&] { return analyser.running() == 0; }));

    // 9 × 48 = 432. The tenth batch was released after the processor had gone, and its results
    // must not reach the cache.
    EXPECT_EQ (readSavedIndexCache().size(), 432u);
    const auto list = LibraryListFile::read (LibraryListFile::defaultLocation());
    ASSERT_TRUE (list.has_value());
    EXPECT_EQ (list->packPaths, juce::StringArray ({ pack.get().getFullPathName() }));
}
