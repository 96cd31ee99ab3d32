// The library worker: takes pack jobs off the queue and turns each pack into library rows.
#include "engine/CancelFlag.h"
#include "library/AnalysisJob.h"
#include "library/LibraryIndexRun.h"
#include "library/PackFolderScan.h"
#include "library/SampleLibrary.h"
#include "platform/FileStatus.h"

namespace
{
// The longest pause between two looks at a batch, and so roughly how late its end or a shutdown is
// noticed.
constexpr auto analysisPollInterval = std::chrono::milliseconds (15);
// Passing this time only earns the file a log line; its result is used all the same.
constexpr double slowFileMs = 1500.0;
} // namespace

// The wait condition of the worker, evaluated with libraryMutex held because it reads the queue.
// Closing counts as work, so that a worker with an empty queue wakes up to leave.
bool SampleLibrary::libraryWorkerHasWork() const
{
    return libraryClosing.load() || ! libraryJobs.isEmpty();
}

void SampleLibrary::startWorker()
{
    try
    {
        libraryThread = std::thread ([this] { runLibraryWorker(); });
    }
    catch (...)
    {
        // Without a thread nobody else would set this flag, so it is set before the exception goes
        // on to the caller.
        libraryFinished = true;
        throw;
    }
}

void SampleLibrary::beginClosing()
{
    {
        // The flag is atomic but is still set under the mutex. Otherwise the worker could find it
        // false, miss the notification sent just then, and go to sleep for good.
        const std::lock_guard<std::mutex> lock (libraryMutex);
        libraryClosing = true;
    }
    libraryCondition.notify_all();
}

// Blocks until the worker has left its loop. beginClosing must come first, or an idle worker keeps
// waiting for jobs and this never returns. A worker that was not started or is already joined
// returns at once.
void SampleLibrary::waitForWorker()
{
    if (! libraryThread.joinable())
        return;

    int waited = 0;
    // Polling instead of joining directly lets a slow shutdown be logged, once every 20 sleeps,
    // with the stage the worker is stuck in.
    while (! libraryFinished.load())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        waited += 50;
        if (waited % 1000 == 0)
            log ("CLOSE waiting " + juce::String (waited) + " ms  stage: " + libraryStage.load());
    }
    libraryThread.join();
}

void SampleLibrary::simulateIndexingForTesting (int32_t pendingJobs) noexcept
{
    pendingLibraryJobs = pendingJobs;
    ++libraryVersion;
}

void SampleLibrary::runLibraryWorker()
{
    currentCancelFlag = &abortRequested;

    // However the loop ends, the owner must learn that the worker is done.
    struct FinishedMark
    {
        std::atomic<bool>& finished;
        ~FinishedMark() { finished = true; }
    } finishedMark { libraryFinished };

    for (;;)
    {
        std::optional<LibraryJob> job;
        try
        {
            // The lock ends with the try block, so the job runs without it and other threads can
            // change the queue meanwhile.
            std::unique_lock<std::mutex> lock (libraryMutex);
            libraryStage = "waiting for work";
            libraryCondition.wait (lock, [this] { return libraryWorkerHasWork(); });
            if (libraryClosing)
                return;   // queued jobs are left undone
            job = libraryJobs.takeFront();
        }
        catch (...)
        {
            log ("LIBRARY worker stopped by an error");
            return;
        }

        if (job.has_value())
            runLibraryJob (*job);
    }
}

// Runs one job and settles its accounts. An exception ends this pack only: the pending counter
// still goes down and the worker takes the next job. newFiles is then logged as 0, although rows
// flushed before the exception stay in the library.
void SampleLibrary::runLibraryJob (const LibraryJob& job)
{
    libraryStage = "indexing a pack";
    log ("index start pack=" + juce::String (job.packIndex) + "  " + job.folder.getFullPathName());

    int32_t newFiles = 0;
    try
    {
        newFiles = indexLibraryFolder (job.packIndex, job.folder);
    }
    catch (const std::exception& e)
    {
        log ("INDEX ERROR pack=" + juce::String (job.packIndex) + "  " + e.what());
    }
    catch (...)
    {
        log ("INDEX ERROR pack=" + juce::String (job.packIndex));
    }

    log ("index done pack=" + juce::String (job.packIndex) + " newFiles=" + juce::String (newFiles)
              + " total=" + juce::String (getLibraryFileCount()));

    // fetch_sub returns the value before the subtraction, so 1 means this was the last pending
    // job. With three jobs queued the values are 3, 2 and 1, and only the third writes the report.
    const auto pendingBefore = pendingLibraryJobs.fetch_sub (1);
    ++libraryVersion;
    if (pendingBefore <= 1 && ! libraryClosing)
        writeLibraryReport();
}

// Adds the files of a folder that the library lacks and returns how many rows were added. A file
// whose size and time match its cache entry becomes a row directly; the others are collected and
// analysed in batches. Closing ends the walk early, but rows already gathered are still flushed.
int32_t SampleLibrary::indexLibraryFolder (int32_t packIndex, const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    const auto files = collectPackFiles (folder, [this] { return libraryClosing.load(); },
                                         [this, packIndex] (const juce::String& path) { noteUnnamedEntry (packIndex, path); });
    if (! files.has_value())
        return 0;

    libraryStage = "loading index cache";
    loadIndexCache();
    libraryStage = "analysing files";

    LibraryIndexRun run;
    run.packIndex = packIndex;

    for (const auto& file : *files)
    {
        if (libraryClosing)
            break;

        const auto path = file.getFullPathName().toStdString();
        libraryStage = "checking library paths";
        {
            // A path that is already listed is dropped before the disk is touched for it, so a
            // file inside two overlapping packs stays with the pack that listed it first.
            const std::lock_guard<std::mutex> lock (tablesMutex);
            if (tables.libraryPaths.count (path) > 0)
                continue;
        }

        libraryStage = "reading file info";
        const auto stamp = regularFileStamp (file);
        if (! stamp.has_value())
            continue;   // a FIFO, device or dangling link named like audio
        // These values predate the analysis. If the file changes while it is being analysed, the
        // cache keeps the old stamp, the next comparison fails and the file is analysed again.
        const auto fileSize = stamp->size;
        const auto modifiedMs = stamp->modifiedMs;

        // The entry is copied out so that indexCacheMutex is free again before a flush takes
        // tablesMutex.
        std::optional<IndexCacheEntry> cached;
        {
            const std::lock_guard<std::mutex> lock (indexCacheMutex);
            const auto it = indexCache.find (path);
            if (it != indexCache.end() && it->second.fileSize == fileSize && it->second.modifiedMs == modifiedMs)
                cached = it->second;
        }

        if (cached.has_value())
        {
            run.pendingRows.push_back ({ file, cached->category, packIndex, cached->isLoop });
            if (run.pendingRows.size() >= LibraryIndexRun::rowsPerFlush)
                flushLibraryEntries (run);
        }
        else
        {
            run.pendingAnalyses.push_back ({ file, fileSize, modifiedMs });
            if (run.pendingAnalyses.size() >= LibraryIndexRun::filesPerBatch)
                runAnalysisBatch (run);
        }
    }

    // The remaining analyses go first because their results become rows, which the flush then
    // picks up. Of 100 uncached files, two batches of 48 run in the loop and the last 4 here.
    libraryStage = "final chunk";
    runAnalysisBatch (run);
    libraryStage = "final flush";
    flushLibraryEntries (run);
    libraryStage = "saving cache";
    // False when every row came from the cache, or when the last batch has just saved it.
    if (run.anyAnalysed && ! libraryClosing)
        saveIndexCache();
    return run.newFiles;
}

void SampleLibrary::noteUnnamedEntry (int32_t packIndex, const juce::String& printablePath)
{
    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        if (! tables.unnamedLibraryEntries.emplace (printablePath, packIndex).second)
            return;   // already noted by an earlier walk
    }
    log ("SKIPPED (name is not valid UTF-8): " + printablePath);
}

void SampleLibrary::flushLibraryEntries (LibraryIndexRun& run)
{
    if (run.pendingRows.empty())
        return;

    // The strings are built before the lock to keep it short; paths[i] belongs to pendingRows[i].
    std::vector<std::string> paths;
    paths.reserve (run.pendingRows.size());
    for (const auto& row : run.pendingRows)
        paths.push_back (row.file.getFullPathName().toStdString());

    {
        const std::lock_guard<std::mutex> lock (tablesMutex);
        for (size_t i = 0; i < run.pendingRows.size(); ++i)
        {
            // A pack removed while it was being indexed gets no rows.
            if (! tables.isLivePack (run.pendingRows[i].packIndex))
                continue;
            // The set decides whether the row is new, and both containers change under the same
            // lock, so a path gets one row even if it was listed since the earlier check.
            if (tables.libraryPaths.insert (paths[i]).second)
            {
                tables.libraryEntries.push_back (run.pendingRows[i]);
                ++run.newFiles;
            }
        }
    }

    run.pendingRows.clear();
    ++libraryVersion;
}

// Analyses the collected files on helper threads, waits for them, then stores the results in the
// cache and as rows. The batch is empty afterwards in every case, so a later call does not repeat
// it.
void SampleLibrary::runAnalysisBatch (LibraryIndexRun& run)
{
    if (run.pendingAnalyses.empty())
        return;

    juce::Array<juce::File> files;
    for (const auto& pending : run.pendingAnalyses)
        files.add (pending.file);

    auto job = std::make_shared<AnalysisJob> (files, currentLibraryFileAnalyser());
    AnalysisThreads threads (job);
    libraryStage = "waiting for analysis threads";

    for (;;)
    {
        // Tested before closing, so a batch that is complete when shutdown begins is still kept.
        if (threads.haveFinished())
        {
            threads.joinAll();
            break;
        }
        if (libraryClosing || abortRequested)
        {
            log ("ABANDON analysis job");
            threads.abandon();
            // Nothing of an abandoned batch reaches the cache or the rows, not even files that
            // were finished, so a later run analyses them again.
            run.pendingAnalyses.clear();
            return;
        }
        std::this_thread::sleep_for (analysisPollInterval);
    }

    {
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        // Items and pending analyses are matched by position, so both must keep the order in which
        // the files were added above.
        for (size_t i = 0; i < job->items.size(); ++i)
        {
            const auto& item = job->items[i];
            if (item.done.load())
                indexCache.insert_or_assign (item.file.getFullPathName().toStdString(),
                                             IndexCacheEntry { run.pendingAnalyses[i].fileSize, run.pendingAnalyses[i].modifiedMs,
                                                               item.category, item.isLoop });
        }
    }

    for (const auto& item : job->items)
    {
        // An unfinished file gets neither a row nor a cache entry, which leaves it to be tried
        // again by a later run.
        if (! item.done.load())
            continue;
        if (item.elapsedMs > slowFileMs)
            log ("SLOW FILE " + juce::String ((juce::int64) item.elapsedMs) + " ms  " + item.file.getFullPathName());
        run.pendingRows.push_back ({ item.file, item.category, run.packIndex, item.isLoop });
        run.anyAnalysed = true;
        ++run.analysedSinceSave;
    }

    run.pendingAnalyses.clear();
    flushLibraryEntries (run);

    // Saving along the way limits what an abrupt end can lose. With full batches of 48 the ninth
    // reaches 432 and triggers the save; clearing anyAnalysed spares the final save when nothing
    // more is analysed.
    if (run.analysedSinceSave >= LibraryIndexRun::analysedFilesPerSave && ! libraryClosing)
    {
        saveIndexCache();
        run.analysedSinceSave = 0;
        run.anyAnalysed = false;
    }
}
