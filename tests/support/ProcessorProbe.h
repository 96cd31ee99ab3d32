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
        const juce::ScopedLock lock (laneStore.laneLock);
        return laneStore.lanes[(size_t) lane];
    }

    /** Changes a lane record under the lock, as an accessor would. */
    template <typename Edit>
    void editLane (int lane, Edit&& edit)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        edit (laneStore.lanes[(size_t) lane]);
    }

    std::vector<LibraryEntry> libraryRows() const
    {
        return sampleLibrary.readTables ([] (const LibraryTables& library) { return library.libraryEntries; });
    }

    juce::StringArray removedPaths() const
    {
        return sampleLibrary.readTables ([] (const LibraryTables& library) { return library.removedPackPaths; });
    }

    int32_t currentScopesVersion() const
    {
        return sampleLibrary.getScopesVersion();
    }

    std::optional<bool> loopFlagFor (const juce::File& file) { return sampleLibrary.loopFlagFor (file); }

    IndexCacheMap indexCacheCopy() const
    {
        return sampleLibrary.indexCacheCopy();
    }

    std::vector<int32_t> queuedPackIndices() const
    {
        std::vector<int32_t> result;
        for (const auto& job : sampleLibrary.queuedJobs())
            result.push_back (job.packIndex);
        return result;
    }

    /** True once every queued pack is indexed and the worker waits again (report written). */
    bool libraryIdle() const
    {
        return sampleLibrary.getPendingJobs() == 0 && std::strcmp (sampleLibrary.getStage(), "waiting for work") == 0;
    }

    /** Waits (with a generous limit, so a fault fails rather than hangs) until libraryIdle. */
    bool waitForLibraryIdle (int limitMs = 120000) const
    {
        return waitUntil ([this] { return libraryIdle(); }, limitMs);
    }
};
