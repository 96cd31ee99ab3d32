// Indexing costs: a cold pack of short files on the four analysis threads, and a start-up whose
// files are all in the index cache.
#include "support/BenchHome.h"
#include "demopack/DemoPackWriter.h"
#include "engine/VantrelAudioProcessor.h"
#include "library/IndexCacheFile.h"
#include "library/IndexCacheWriter.h"
#include "library/LibraryListFile.h"
#include "platform/FileStatus.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
/** Runs before main: the benchmarks must never read or write the user's own library files. */
const bool privateHome = (BenchHome::get(), true);

// Resolves a name under the home directory, which the initialiser above has already redirected.
// Fixture folders stay there, so later benchmarks in the run can reuse them.
juce::File benchFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
}

void clearLibraryFiles()
{
    // The wait comes first: a cache write still in progress could otherwise put the file back
    // after it was deleted.
    IndexCacheWriter::waitUntilIdle();
    LibraryListFile::defaultLocation().deleteFile();
    IndexCacheFile::defaultLocation().deleteFile();
}

/** 1,000 short files named the way packs name them: one-shots of every drum and a few tonal ones,
    and one-bar loops, rendered once per sound and written under numbered names. */
juce::File shortFilePack()
{
    const auto folder = benchFolder ("short-pack");
    // A folder that exists is taken as complete, so a change to the kinds or the count below has
    // no effect until it is removed.
    if (folder.isDirectory())
        return folder;

    using S = DemoPackWriter::Sound;
    // The # stands for the file number: the tenth kick, i = 9, becomes QM_Kick_009.wav. Ten kinds
    // with 100 files each make the thousand.
    const DemoPackWriter::Entry kinds[] = {
        { "One Shots/Kicks/QM_Kick_#.wav", S::kick, false, 0, -1, false },
        { "One Shots/Claps/QM_Clap_#.wav", S::clap, false, 0, -1, false },
        { "One Shots/Snares/QM_Snare_#.wav", S::snare, false, 0, -1, false },
        { "One Shots/Hats/QM_Closed_Hat_#.wav", S::closedHat, false, 0, -1, false },
        { "One Shots/Hats/QM_Open_Hat_#.wav", S::openHat, false, 0, -1, false },
        { "One Shots/Percussion/QM_Shaker_#.wav", S::shaker, false, 0, -1, false },
        { "One Shots/Percussion/QM_Perc_#.wav", S::perc, false, 0, -1, false },
        { "One Shots/Bass/QM_808_A_#.wav", S::bass808, false, 0, 9, false },
        { "Loops/Drums/QM_124_Hat_Loop_#.wav", S::closedHat, true, 1, -1, false },
        { "Loops/Top Loops/QM_124_Top_Loop_#.wav", S::fullDrums, true, 1, -1, false },
    };
    const DemoPackWriter writer (124.0);
    juce::WavAudioFormat wav;
    for (const auto& kind : kinds)
    {
        const auto audio = writer.render (kind);
        for (int i = 0; i < 100; ++i)
        {
            const auto file = folder.getChildFile (kind.relativePath.replace ("#", juce::String (i).paddedLeft ('0', 3)));
            file.getParentDirectory().createDirectory();
            std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
            std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (out.get(), 44100.0, 2, 24, {}, 0));
            if (w == nullptr)
                continue;
            // The writer owns the stream only once it has been created, so the release must follow
            // the null check. On failure the unique_ptr still closes the stream.
            out.release();
            w->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
    }
    return folder;
}

void coldIndexingOfAThousandShortFiles (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto pack = shortFilePack();
    int64_t files = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Both files go before the processor is built, so it starts with no list and no cache.
        // This and the destruction below are outside the timing.
        clearLibraryFiles();
        auto processor = std::make_unique<VantrelAudioProcessor>();
        state.ResumeTiming();

        files += processor->addPackNow (pack);

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (files);
    // The average per iteration, which should read 1,000; a lower number means that files were
    // missed.
    state.counters["files"] = (double) files / (double) state.iterations();
}

/** 10,000 small files and an index cache that knows every one of them. */
juce::File cachedPack()
{
    const auto folder = benchFolder ("cached-pack");
    folder.createDirectory();
    IndexCacheMap cache;
    for (int i = 0; i < 10000; ++i)
    {
        // 500 files to a folder, 20 folders in all: i = 1234 gives Folder 2/QM_Kick_1234.wav.
        const auto file = folder.getChildFile ("Folder " + juce::String (i / 500)).getChildFile ("QM_Kick_" + juce::String (i) + ".wav");
        if (! file.existsAsFile())
        {
            file.getParentDirectory().createDirectory();
            // One byte is not a readable WAV, so the file is of use to the index only through its
            // cache entry.
            file.replaceWithText ("x");
        }
        // The stamp is taken from the file on disk, so that the entry agrees with its real size
        // and modification time. The file must exist by now, as the result is used unchecked.
        const auto stamp = regularFileStamp (file);
        cache[file.getFullPathName().toStdString()] = { stamp->size, stamp->modifiedMs, 0, false };
    }
    // The cache file is written anew on every call, even when the audio files are already there,
    // because clearLibraryFiles deletes it but leaves the folder.
    const auto text = IndexCacheFile::toText (cache);
    IndexCacheFile::defaultLocation().getParentDirectory().createDirectory();
    IndexCacheFile::defaultLocation().replaceWithData (text.data(), text.size());
    return folder;
}

void cacheLoadOfTenThousandEntries (benchmark::State& state)
{
    clearLibraryFiles();
    // Called only for the cache file it writes; the returned folder is not needed.
    cachedPack();
    const auto file = IndexCacheFile::defaultLocation();
    for (auto _ : state)
    {
        // A new map on each pass, so every read fills an empty one. Its destruction is timed too.
        IndexCacheMap map;
        IndexCacheFile::read (file, map);
        if (map.size() != 10000)
            state.SkipWithError ("the cache did not load");
        benchmark::DoNotOptimize (map);
    }
}

void startUpFromATenThousandEntryCache (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // This order matters: clearing after cachedPack would delete the cache it has just written and
    // turn this into a cold start. The list is written after the clearing for the same reason.
    clearLibraryFiles();
    const auto pack = cachedPack();
    LibraryListFile::write (LibraryListFile::defaultLocation(), { { pack.getFullPathName() }, {} });
    for (auto _ : state)
    {
        // Reads the list, queues the pack and indexes it from the cache.
        auto processor = std::make_unique<VantrelAudioProcessor>();
        // The constructor returns before indexing is done, so the timing runs until no job is
        // pending. The poll can add about 200 microseconds or a little more.
        while (processor->sampleLibrary.getPendingJobs() > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        // A quick start counts only if all 10,000 files arrived, so a short count is reported as
        // an error.
        if (processor->getLibraryFileCount() != 10000)
            state.SkipWithError ("not every file came from the cache");

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
} // namespace

// Wall time is used because the analysis runs on other threads, whose work the main thread's CPU
// time would miss.
BENCHMARK (coldIndexingOfAThousandShortFiles)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (cacheLoadOfTenThousandEntries)->Unit (benchmark::kMillisecond);
BENCHMARK (startUpFromATenThousandEntryCache)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
