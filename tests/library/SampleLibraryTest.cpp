// The sample library on its own: no processor, its log lines caught by the test.
#include "engine/MemoryBudget.h"
#include "library/SampleLibrary.h"
#include "library/SamplePreparation.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
/** A library whose log lines are kept in memory; the worker may write them on its thread. */
struct LoggedLibrary
{
    // The mutex and the lines come before the library because members are destroyed in reverse
    // order: a line logged while the library closes still finds both alive.
    std::mutex mutex;
    juce::StringArray lines;
    SampleLibrary library { [this] (const juce::String& line)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (line);
    } };

    // Matches any part of a line, under the same lock as the writer, since the worker may be
    // adding lines during the search.
    bool logged (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::any_of (lines.begin(), lines.end(), [&] (const juce::String& l) { return l.contains (text); });
    }

    // The stage is compared as text, so rewording it in the library would keep this false and make
    // the wait for the worker time out.
    bool idle() const
    {
        return library.getPendingJobs() == 0 && std::strcmp (library.getStage(), "waiting for work") == 0;
    }
};

class SampleLibraryAlone : public ::testing::Test
{
protected:
    // The list, cache and report have default locations that tests share, so files left by an
    // earlier run could change the counts here.
    void SetUp() override { clearLibraryFiles(); }
    void TearDown() override { clearLibraryFiles(); }

    ScratchFolder root;

    // Puts the files below a folder named after the pack: "Drums" with "clap.wav" becomes
    // "Drums/clap.wav". The returned folder is what the library takes as the pack.
    juce::File pack (const juce::String& name, const juce::StringArray& files) const
    {
        root.addFiles ([&] {
            juce::StringArray paths;
            for (const auto& f : files)
                paths.add (name + "/" + f);
            return paths;
        }());
        return root.get().getChildFile (name);
    }

    // The lambda returns the rows by value, so the copy is made inside readTables and stays usable
    // after the library changes.
    static std::vector<LibraryEntry> rowsOf (const SampleLibrary& library)
    {
        return library.readTables ([] (const LibraryTables& t) { return t.libraryEntries; });
    }
};

// The audio is left uninitialised; the cache tests compare pointers and keys and never read a
// sample.
SharedPreparedSample sampleOfFrames (int frames)
{
    auto sample = std::make_shared<PreparedSample>();
    sample->buffer = std::make_shared<juce::AudioBuffer<float>> (1, frames);
    return sample;
}
} // namespace

TEST_F (SampleLibraryAlone, workerIndexesQueuedPacksAndRemovingOneDropsItsRowsAndSelection)
{
    ScriptedAnalyser analyser;
    LoggedLibrary logged;
    auto& library = logged.library;
    library.startWorker();

    const auto drums = pack ("Drums", { "kick loop.wav", "clap.wav" });
    const auto bass = pack ("Bass", { "bass loop.wav" });
    library.addPack (drums, false);
    library.addPack (bass, false);
    ASSERT_TRUE (waitUntil ([&] { return logged.idle(); }));

    EXPECT_EQ (library.getPackNames(), juce::StringArray ("Drums", "Bass"));
    EXPECT_EQ (library.getLibraryFileCount(), 3);
    // The flag has three answers: true or false for an indexed file, and no value for a path the
    // library doesn't know.
    EXPECT_EQ (library.loopFlagFor (drums.getChildFile ("kick loop.wav")), std::optional<bool> (true));
    EXPECT_EQ (library.loopFlagFor (drums.getChildFile ("clap.wav")), std::optional<bool> (false));
    EXPECT_EQ (library.loopFlagFor (root.get().getChildFile ("elsewhere.wav")), std::nullopt);
    // Pack 1 is Bass, the second one queued: its one file joins the two from Drums, giving a total
    // of 3.
    EXPECT_TRUE (logged.logged ("index done pack=1 newFiles=1 total=3"));
    EXPECT_EQ (library.indexCacheCopy().size(), 3u);
    EXPECT_TRUE (LibraryReport::defaultLocation().existsAsFile()) << "the last job writes the report";

    library.setScopes ({ 0, 1 });
    const auto version = library.getLibraryVersion();
    // Removing Drums blanks its slot instead of closing the gap, so Bass stays pack 1 and the rows
    // and scopes that refer to it by index remain right. The whole removal raises the version by
    // exactly one.
    library.removePack (0);
    EXPECT_EQ (library.getScopes(), (std::vector<int32_t> { 1 }));
    EXPECT_EQ (library.getPackNames(), juce::StringArray ("", "Bass"));
    const auto rows = rowsOf (library);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].packIndex, 1);
    EXPECT_EQ (library.getLibraryVersion(), version + 1);

    const auto saved = LibraryListFile::read (LibraryListFile::defaultLocation());
    ASSERT_TRUE (saved.has_value());
    // The blank slot isn't saved as a pack; the removed path goes into a list of its own.
    EXPECT_EQ (saved->packPaths, juce::StringArray ({ bass.getFullPathName() }));
    EXPECT_EQ (saved->removedPaths, juce::StringArray ({ drums.getFullPathName() }));
}

TEST_F (SampleLibraryAlone, packsIndexedNowAreSelectedAloneAndSeenWholeByReaders)
{
    ScriptedAnalyser analyser;
    LoggedLibrary logged;   // no worker: everything runs on the test's thread
    auto& library = logged.library;

    const auto a = pack ("A", { "kick.wav", "hat loop.wav" });
    const auto b = pack ("B", { "bass.wav" });
    // The result is the number of rows added, so both a repeated pack and a missing folder give 0.
    EXPECT_EQ (library.addPackNow (a), 2);
    EXPECT_EQ (library.addPackNow (b), 1);
    EXPECT_EQ (library.addPackNow (b), 0) << "rows are never listed twice";
    EXPECT_EQ (library.addPackNow (root.get().getChildFile ("missing")), 0);

    const auto scopesVersion = library.getScopesVersion();
    // Two calls but one version step: a folder that is not a pack leaves both the selection and
    // its version alone.
    library.selectOnly (b);
    library.selectOnly (root.get().getChildFile ("not a pack"));
    EXPECT_EQ (library.getScope(), 1);
    EXPECT_EQ (library.getScopesVersion(), scopesVersion + 1);

    // Both numbers come from one readTables call, so they describe the same state. B has one
    // selected row, and the missing folder has taken no pack slot.
    const auto seen = library.readTables ([] (const LibraryTables& t)
    {
        int selectedRows = 0;
        for (const auto& row : t.libraryEntries)
            selectedRows += t.scopes.count (row.packIndex) != 0 ? 1 : 0;
        return std::make_pair (selectedRows, t.packFolders.size());
    });
    EXPECT_EQ (seen, std::make_pair (1, size_t (2)));
}

TEST_F (SampleLibraryAlone, closingLeavesQueuedPacksUndoneAndNeverHangs)
{
    ScriptedAnalyser analyser (0);   // every analysis waits until released
    const auto held = pack ("Held", { "kick.wav" });
    const auto queued = pack ("Queued", { "clap.wav" });
    {
        LoggedLibrary logged;
        logged.library.startWorker();
        logged.library.addPack (held, false);
        // Waiting until the worker is stuck inside the analysis of Held makes it certain that
        // Queued stays in the queue; without this the count of 1 below would depend on timing.
        ASSERT_TRUE (waitUntil ([&] { return analyser.held() == 1; }));
        logged.library.addPack (queued, false);
        EXPECT_EQ (logged.library.queuedJobs().size(), 1u);

        // The analysis is never released, so the worker can end only by abandoning it. The abort
        // must therefore be requested before the wait.
        logged.library.requestAbort();
        logged.library.beginClosing();
        logged.library.waitForWorker();
        EXPECT_TRUE (logged.logged ("ABANDON analysis job"));
        EXPECT_FALSE (logged.logged ("index start pack=1"));
    }
    LoggedLibrary neverStarted;
    neverStarted.library.addPack (queued, false);   // its destructor has no worker to wait for
}

TEST (PreparedSampleCache, keepsTheFirstSampleOfAKeyAndEvictsTheOldestAtCapacity)
{
    PreparedSampleCache cache;
    const auto first = sampleOfFrames (8);
    cache.add ("a", first);
    cache.add ("a", sampleOfFrames (16));
    EXPECT_EQ (cache.find ("a"), first) << "a caller that prepared the same key meanwhile keeps its entry";
    EXPECT_EQ (cache.find ("b"), nullptr);

    // With "a" already inside, this adds one entry more than the capacity, so exactly one must go:
    // "a", the oldest. That leaves "k1" at the front of the keys.
    for (int i = 1; i <= MemoryBudget::preparedSampleCacheEntries; ++i)
        cache.add ("k" + juce::String (i), sampleOfFrames (8));
    EXPECT_EQ (cache.size(), (size_t) MemoryBudget::preparedSampleCacheEntries);
    EXPECT_EQ (cache.find ("a"), nullptr);
    EXPECT_EQ (cache.keys()[0], "k1");

    cache.clear();
    EXPECT_EQ (cache.size(), 0u);
    EXPECT_TRUE (cache.keys().isEmpty());
}
