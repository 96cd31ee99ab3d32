#pragma once

#include "library/LibraryFileAnalyser.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

/** One file of an analysis job; the other fields are valid once done is set. */
struct AnalysisItem
{
    juce::File file;
    bool isLoop = false;
    int32_t category = -1;
    double elapsedMs = 0.0;
    std::atomic<bool> done { false };
};

/**
    The work of one analysis batch, shared by the batch and its threads and freed by the last
    holder. The threads touch nothing else, so they may safely outlive an abandoned batch.
*/
struct AnalysisJob
{
    AnalysisJob (const juce::Array<juce::File>& files, LibraryFileAnalyser fileAnalyser);

    std::vector<AnalysisItem> items;
    const LibraryFileAnalyser analyser;
    std::atomic<int32_t> nextIndex { 0 };
    std::atomic<int32_t> runningThreads { 0 };
    std::atomic<bool> abandoned { false };
};

/**
    Body of one analysis thread: claims items until none is left or the job is abandoned. A file
    whose analysis throws is logged and counted as not identified; nothing leaves the thread.
*/
void runAnalysisThread (std::shared_ptr<AnalysisJob> job);

/**
    The threads of one batch. Joined on the normal path; only a batch abandoned at shut-down lets
    its threads go on alone (detached, after pinning the module so their code stays loaded).
*/
class AnalysisThreads
{
public:
    static constexpr int maxThreads = 4;

    /** Starts min(items, maxThreads) threads; when none can start, runs the job here instead. */
    explicit AnalysisThreads (std::shared_ptr<AnalysisJob> job);
    ~AnalysisThreads();

    bool haveFinished() const noexcept { return job->runningThreads.load() <= 0; }

    /** Normal path, after haveFinished: waits for the threads to exit. */
    void joinAll();

    /** Shut-down path: marks the job abandoned and lets the threads finish their current file alone. */
    void abandon();

private:
    std::shared_ptr<AnalysisJob> job;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (AnalysisThreads)
};
