#include "library/AnalysisJob.h"

#include "engine/CancelFlag.h"
#include "engine/LogFile.h"
#include "library/AudioFileOpening.h"
#include "platform/ModulePinning.h"

namespace
{
constexpr int32_t lowestCategory = -1;
constexpr int32_t highestCategory = 15;

void logAnalysisError (const juce::File& file, const juce::String& reason)
{
    LogFile::append (LogFile::defaultLocation(), "ANALYSIS ERROR  " + file.getFullPathName() + "  " + reason);
}

/** Analyses one item; false when the job was abandoned half-way (the item stays not done). */
bool analyseItem (AnalysisJob& job, AnalysisItem& item, juce::AudioFormatManager& formats)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    try
    {
        item.isLoop = job.analyser.detectLoop (formats, item.file);
        if (job.abandoned.load())
            return false;
        item.category = job.analyser.decideCategory (formats, item.file, item.isLoop);
        if (item.category < lowestCategory || item.category > highestCategory)
            item.category = -1;
    }
    catch (const std::exception& e)
    {
        logAnalysisError (item.file, e.what());
        item.isLoop = false;
        item.category = -1;
    }
    catch (...)
    {
        logAnalysisError (item.file, "unknown exception");
        item.isLoop = false;
        item.category = -1;
    }
    item.elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    item.done.store (true);
    return true;
}
} // namespace

AnalysisJob::AnalysisJob (const juce::Array<juce::File>& files, LibraryFileAnalyser fileAnalyser)
    : items ((size_t) files.size()), analyser (std::move (fileAnalyser))
{
    for (int i = 0; i < files.size(); ++i)
        items[(size_t) i].file = files.getReference (i);
}

void runAnalysisThread (std::shared_ptr<AnalysisJob> job)
{
    // Long decodes stop early once the job is given up; the flag lives as long as this thread's job.
    currentCancelFlag = &job->abandoned;
    try
    {
        juce::AudioFormatManager formats;
        registerSampleFormats (formats);
        while (! job->abandoned.load())
        {
            const auto i = job->nextIndex++;
            if (i < 0 || (size_t) i >= job->items.size())
                break;
            if (! analyseItem (*job, job->items[(size_t) i], formats))
                break;
        }
    }
    catch (...)
    {
        // Only the format manager can get here (memory exhausted); the other threads carry on.
    }
    currentCancelFlag = nullptr;
    --job->runningThreads;
}

AnalysisThreads::AnalysisThreads (std::shared_ptr<AnalysisJob> jobToRun)
    : job (std::move (jobToRun))
{
    const int n = juce::jmin ((int) job->items.size(), maxThreads);
    job->runningThreads = n;
    for (int started = 0; started < n; ++started)
    {
        try
        {
            threads.emplace_back (runAnalysisThread, job);
        }
        catch (...)
        {
            job->runningThreads -= n - started;
            break;
        }
    }

    if (n > 0 && threads.empty())
    {
        job->runningThreads = 1;
        runAnalysisThread (job);
    }
}

AnalysisThreads::~AnalysisThreads()
{
    joinAll();
}

void AnalysisThreads::joinAll()
{
    for (auto& t : threads)
        if (t.joinable())
            t.join();
    threads.clear();
}

void AnalysisThreads::abandon()
{
    job->abandoned = true;

    // Without a pinned module the threads' code could be unloaded under them: then wait for the
    // files they are on instead of leaving.
    if (! pinModuleInMemory())
    {
        joinAll();
        return;
    }
    for (auto& t : threads)
        if (t.joinable())
            t.detach();
    threads.clear();
}
