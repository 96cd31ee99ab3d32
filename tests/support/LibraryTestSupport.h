#pragma once

#include "support/Polling.h"
#include "library/IndexCacheFile.h"
#include "library/IndexCacheWriter.h"
#include "library/LibraryFileAnalyser.h"
#include "library/LibraryListFile.h"
#include "library/LibraryReport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

/** A fresh folder below the test's private HOME, deleted with the object. */
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& name = "scratch")
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getChildFile (name + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively (false); }

    const juce::File& get() const noexcept { return folder; }

    /** Creates small files (content is only a name) at the given relative paths. */
    juce::Array<juce::File> addFiles (const juce::StringArray& relativePaths) const
    {
        juce::Array<juce::File> files;
        for (const auto& p : relativePaths)
        {
            const auto f = folder.getChildFile (p);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (p);
            files.add (f);
        }
        return files;
    }

private:
    juce::File folder;
};

/**
    Stands in for the audio analysis while installed: the category comes from a word of the file
    name ("kick" 0, "clap" 1, "hat" 2, "bass" 5, else -1), "loop" in the name makes a loop, "THROW"
    throws. Counts calls and can hold every call after the first `passFree` until released.
*/
class ScriptedAnalyser
{
public:
    explicit ScriptedAnalyser (int passFree = -1) : freeCalls (passFree)
    {
        auto& slot = libraryFileAnalyserOverrideForTesting();
        slot.detectLoop = [this] (juce::AudioFormatManager&, const juce::File& f) { return detectLoop (f); };
        slot.decideCategory = [this] (juce::AudioFormatManager&, const juce::File& f, bool) { return decide (f); };
    }

    ~ScriptedAnalyser()
    {
        release();
        waitUntil ([this] { return active.load() == 0; });
        libraryFileAnalyserOverrideForTesting() = {};
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        gate.notify_all();
    }

    int calls() const noexcept { return categoryCalls.load(); }
    int held() const noexcept { return waiting.load(); }
    int running() const noexcept { return active.load(); }

    static int32_t categoryOfName (const juce::String& name)
    {
        const auto n = name.toLowerCase();
        if (n.contains ("kick")) return 0;
        if (n.contains ("clap")) return 1;
        if (n.contains ("hat")) return 2;
        if (n.contains ("bass")) return 5;
        return -1;
    }

private:
    bool detectLoop (const juce::File& f)
    {
        ++active;
        struct Done { std::atomic<int>& a; ~Done() { --a; } } done { active };
        const int n = loopCalls++;
        if (freeCalls >= 0 && n >= freeCalls)
        {
            ++waiting;
            std::unique_lock<std::mutex> lock (mutex);
            gate.wait (lock, [this] { return released; });
            --waiting;
        }
        if (f.getFileName().contains ("THROW"))
            throw std::runtime_error ("scripted failure");
        return f.getFileName().containsIgnoreCase ("loop");
    }

    int32_t decide (const juce::File& f)
    {
        ++categoryCalls;
        return categoryOfName (f.getFileName());
    }

    const int freeCalls;
    std::atomic<int> loopCalls { 0 }, categoryCalls { 0 }, waiting { 0 }, active { 0 };
    std::mutex mutex;
    std::condition_variable gate;
    bool released = false;
};

/** Removes the library list, index cache and report of the test's HOME (after any pending write). */
inline void clearLibraryFiles()
{
    IndexCacheWriter::waitUntilIdle();
    for (const auto& f : { LibraryListFile::defaultLocation(), IndexCacheFile::defaultLocation(), LibraryReport::defaultLocation() })
        f.deleteRecursively();
    LibraryListFile::defaultLocation().getSiblingFile ("library.xml.unreadable").deleteRecursively();
}

/** The index cache file as a map; empty when it is missing or foreign. */
inline IndexCacheMap readSavedIndexCache()
{
    IndexCacheWriter::waitUntilIdle();
    IndexCacheMap map;
    IndexCacheFile::read (IndexCacheFile::defaultLocation(), map);
    return map;
}
