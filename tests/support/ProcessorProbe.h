#pragma once

#include "support/Polling.h"
#include "engine/VantrelAudioProcessor.h"

#include <chrono>
#include <cstring>
#include <thread>

/** Gives tests read access to the lane records and library tables behind the processor's locks. */
class ProcessorProbe : public VantrelAudioProcessor
{
public:
    LaneState laneCopy (int lane)
    {
        const juce::ScopedLock lock (laneLock);
        return lanes[(size_t) lane];
    }

    /** Changes a lane record under the lock, as an accessor would. */
    template <typename Edit>
    void editLane (int lane, Edit&& edit)
    {
        const juce::ScopedLock lock (laneLock);
        edit (lanes[(size_t) lane]);
    }

    std::vector<LibraryEntry> libraryRows() const
    {
        const juce::ScopedLock lock (laneLock);
        return libraryEntries;
    }

    juce::StringArray removedPaths() const
    {
        const juce::ScopedLock lock (laneLock);
        return removedPackPaths;
    }

    int32_t currentScopesVersion() const
    {
        const juce::ScopedLock lock (laneLock);
        return scopesVersion;
    }

    std::optional<bool> loopFlagFor (const juce::File& file) { return libraryLoopFlagFor (file); }

    IndexCacheMap indexCacheCopy() const
    {
        const std::lock_guard<std::mutex> lock (indexCacheMutex);
        return indexCache;
    }

    std::vector<int32_t> queuedPackIndices() const
    {
        std::vector<int32_t> result;
        for (const auto& job : queuedLibraryJobs())
            result.push_back (job.packIndex);
        return result;
    }

    /** True once every queued pack is indexed and the worker waits again (report written). */
    bool libraryIdle() const
    {
        return pendingLibraryJobs.load() == 0 && std::strcmp (libraryStage.load(), "waiting for work") == 0;
    }

    /** Waits (with a generous limit, so a fault fails rather than hangs) until libraryIdle. */
    bool waitForLibraryIdle (int limitMs = 120000) const
    {
        return waitUntil ([this] { return libraryIdle(); }, limitMs);
    }
};
