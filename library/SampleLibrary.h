#pragma once

#include "library/IndexCacheFile.h"
#include "library/LibraryJobQueue.h"
#include "library/LibraryTables.h"
#include "library/PreparedSampleCache.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct LibraryIndexRun;

/**
    The sample library: packs and their selection, the library rows, the indexing worker, the index
    cache, the library report and the prepared-sample cache.

    Locks: tablesMutex guards the tables, jobsMutex the job queue, indexCacheMutex the index cache,
    and the prepared-sample cache has its own. Each is a leaf: none is held while another is taken or
    while anything outside the library is called. A caller may hold its own locks (the processor's
    lane lock) while it calls in, so the library never calls out to its owner with a lock held.
*/
class SampleLibrary
{
public:
    using Log = std::function<void (const juce::String&)>;

    explicit SampleLibrary (Log log);
    ~SampleLibrary();

    //==============================================================================
    // Packs and their selection.
    void addPack (const juce::File& folder, bool userRequest);
    int32_t findOrAddPack (const juce::File& folder);
    void removePack (int32_t packIndex);
    void prioritisePackJob (int32_t packIndex);
    void setScopes (const std::vector<int32_t>& packIndices);
    std::vector<int32_t> getScopes() const;
    int32_t getScope() const;
    /** Counts every change of the selection or of the packs behind it. */
    int32_t getScopesVersion() const;
    /** Selects only the pack of the folder, when it is listed. */
    void selectOnly (const juce::File& folder);
    juce::StringArray getPackNames() const;
    int32_t getLibraryFileCount() const;
    void saveGlobalLibrary();
    void loadGlobalLibrary();
    int32_t addPackNow (const juce::File& folder);
    int32_t indexLibraryFolder (int32_t packIndex, const juce::File& folder);
    void loadIndexCache();
    void saveIndexCache();
    void writeLibraryReport();

    /** The loop verdict of the library row for a file, when the library lists it. */
    std::optional<bool> loopFlagFor (const juce::File& file) const;

    /** Calls read with the tables, seen whole under the library's mutex; read must not call back in. */
    template <typename Read>
    auto readTables (Read&& read) const
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        return read (static_cast<const LibraryTables&> (tables));
    }

    /** Test seam: replaces the pack folders, rows and selected packs. */
    void setTablesForTesting (std::vector<juce::File> folders, std::vector<LibraryEntry> rows, std::set<int32_t> selected);

    /** A copy of the worker's queue, front first, and of the index cache. */
    std::vector<LibraryJob> queuedJobs() const;
    IndexCacheMap indexCacheCopy() const;

    //==============================================================================
    // The indexing worker.

    /** Starts the worker; throws when the thread cannot start, the worker then counting as finished. */
    void startWorker();

    /** Asks every long job of the plug-in (indexing, loading, generation) to stop early. */
    void requestAbort() noexcept { abortRequested.store (true); }
    bool isAborting() const noexcept { return abortRequested.load(); }
    /** The flag behind requestAbort, for a thread's cancel flag. */
    const std::atomic<bool>& abortFlag() const noexcept { return abortRequested; }

    /** Tells the worker to stop after its current step; queued jobs are left undone. */
    void beginClosing();

    /** Waits for the worker to finish (logging every second of waiting) and joins it. */
    void waitForWorker();

    /** What the worker is doing, for the log. */
    const char* getStage() const noexcept { return libraryStage.load(); }
    /** Packs queued or being indexed. */
    int32_t getPendingJobs() const noexcept { return pendingLibraryJobs.load(); }
    /** Counts every change of the rows or packs; the editor refreshes when it moves. */
    int32_t getLibraryVersion() const noexcept { return libraryVersion.load(); }

    /** Test seam: makes the editor see indexing under way with that many packs to go. */
    void simulateIndexingForTesting (int32_t pendingJobs) noexcept;

    /** Prepared samples of the processor's loads. */
    PreparedSampleCache preparedSamples;

private:
    Log log;

    mutable std::mutex tablesMutex;
    LibraryTables tables;

    // Index cache, guarded by indexCacheMutex.
    mutable std::mutex indexCacheMutex;
    IndexCacheMap indexCache;
    bool indexCacheLoaded = false;

    // Worker.
    std::thread libraryThread;
    mutable std::mutex libraryMutex;
    std::condition_variable libraryCondition;
    LibraryJobQueue libraryJobs;                        // guarded by libraryMutex
    std::atomic<bool> libraryListUnreadable { false };  // keep the unreadable file before overwriting it
    std::atomic<bool> libraryClosing { false };
    std::atomic<bool> abortRequested { false };
    std::atomic<bool> libraryFinished { false };
    std::atomic<const char*> libraryStage { "idle" };
    std::atomic<int32_t> pendingLibraryJobs { 0 };
    std::atomic<int32_t> libraryVersion { 0 };

    void keepMissingPack (const juce::String& path);   // logs it once; it stays in library.xml
    void runLibraryWorker();
    bool libraryWorkerHasWork() const;
    void runLibraryJob (const LibraryJob& job);
    void flushLibraryEntries (LibraryIndexRun& run);
    void noteUnnamedEntry (int32_t packIndex, const juce::String& printablePath);   // logs it, lists it in the report
    void runAnalysisBatch (LibraryIndexRun& run);

    JUCE_DECLARE_NON_COPYABLE (SampleLibrary)
};
