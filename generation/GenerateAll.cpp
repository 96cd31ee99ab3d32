/*
 * Picks new samples and patterns for all lanes or for one, leaving held lanes alone. The work runs
 * in three stages: candidates are chosen under short locks, files are loaded and loops rendered
 * without holding the lane lock here, and the results are installed and published together under
 * one final lock. Because lanes can change during the middle stage, the hold state is checked
 * again before anything is installed. A prefetched pick can bring its prepared sample and render
 * along and so shorten the middle stage.
 */
#include "generation/GrooveGenerator.h"

#include "generation/GenerationMemory.h"
#include "generation/LaneContentHistory.h"
#include "generation/ParallelTasks.h"

#include <chrono>

namespace
{
juce::String flag (bool b)
{
    return b ? "1" : "0";
}
} // namespace

// Reads the lanes without locking, so the caller must hold the lane lock.
juce::String GrooveGenerator::describeGenerateAllStart() const
{
    auto text = sampleLibrary.readTables ([] (const LibraryTables& library)
    {
        return "GENERATE ALL start  scopePacks=" + juce::String ((int) library.scopes.size())
               + "  files=" + juce::String ((int) library.libraryEntries.size())
               + "  folders=" + juce::String ((int) library.packFolders.size());
    });
    text << "  libraryJobs=" << sampleLibrary.getPendingJobs();
    for (int i = 0; i < laneCount; ++i)
    {
        const auto& lane = laneStore.lanes[(size_t) i];
        text << "\n   lane " << i << " cat=" << lane.category << " sub=" << lane.subtype
             << " loop=" << flag (lane.searchLoop) << " locked=" << flag (lane.hold) << " now=" << lane.name;
    }
    return text;
}

// The caller holds the lane lock and publishes afterwards. A null prepared means that no usable
// sample was found; the lane still gets a new pattern.
void GrooveGenerator::installGeneratedLane (int lane, const SharedPreparedSample& prepared,
                                                  const SharedAudioBuffer& rendered, const LoopRenderFacts& renderedWith,
                                                  juce::Random& patternRandom)
{
    auto& state = laneStore.lanes[(size_t) lane];
    // The tuning is reset before the sample is assigned, so a tuning chosen for the old sample
    // does not carry over to the new one unless the lane's tune is locked.
    if (! state.tuneLocked)
    {
        state.semitones = 0;
        state.targetRoot = -1;
    }

    if (prepared != nullptr)
        assignPreparedSample (lane, prepared, rendered, renderedWith);
    else if (laneSampleOutsideScope (lane))
        emptyLane (lane);
    else
        laneStore.updateLaneAutoTranspose (lane);

    generateLanePattern (lane, patternRandom);
    markNewLaneContent (state);
    enforceKickPattern (lane);
}

void GrooveGenerator::generateAll()
{
    if (sampleLibrary.isAborting())
        return;
    const auto started = std::chrono::steady_clock::now();

    // The text is built under the lock but logged after its release, so writing the log does not
    // hold up other users of the lanes.
    juce::String startText;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        startText = describeGenerateAllStart();
    }
    logLine (startText);

    {
        const juce::ScopedLock lock (laneStore.laneLock);
        // The snapshot also contains the groove style, step count, swing and fills, so it has to
        // be taken before applyGrooveSettings as well as before any lane changes. A new generation
        // starts a new branch of history, which is why redo is emptied.
        pushGenerationStep (memory.undo, captureGenerationSnapshot());
        memory.redo.clear();
    }

    applyGrooveSettings();

    std::array<GenerateAllJob, laneCount> jobs;
    std::array<bool, laneCount> held {};
    LaneJobResults results;
    juce::StringArray usedPaths;

    // Lanes choose in turn, and every file found joins usedPaths, so the lists of later lanes are
    // built with the earlier picks known.
    for (int w = 0; w < laneCount; ++w)
    {
        CandidateLists lists;
        {
            const juce::ScopedLock lock (laneStore.laneLock);
            const auto& lane = laneStore.lanes[(size_t) w];
            if (lane.hold)
            {
                if (lane.samplePath.isNotEmpty())
                    usedPaths.addIfNotAlreadyThere (lane.samplePath);
                held[(size_t) w] = true;
                continue;
            }
            lists = buildCandidateLists (w, lane.samplePath, usedPaths);
        }

        auto& job = jobs[(size_t) w];
        job.hasPick = true;
        PrefetchedPick pick;
        // A prefetched pick leaves job.lists empty. When it comes with a prepared sample, the
        // retry loop further down skips the lane and needs no list.
        if (takePrefetchedPick (w, usedPaths, pick))
        {
            job.file = juce::File::createFileWithoutCheckingPath (pick.path);
            results.prepared[(size_t) w] = pick.prepared;
            results.rendered[(size_t) w] = pick.rendered;
            results.renderedWith[(size_t) w] = pick.renderedWith;
        }
        else
        {
            job.file = pickFromCandidateLists (lists, generationRandom);
            job.lists = std::move (lists);
        }

        if (job.file.existsAsFile())
            usedPaths.add (job.file.getFullPathName());
        else
            job.hasPick = false;
    }

    juce::String picksText ("GENERATE ALL picks:");
    for (int i = 0; i < laneCount; ++i)
    {
        picksText << "\n   lane " << i;
        if (held[(size_t) i])
            picksText << " HOLD";
        else if (jobs[(size_t) i].hasPick)
            picksText << " -> " << jobs[(size_t) i].file.getFileName();
        else
            picksText << " NO CANDIDATE";
    }
    logLine (picksText);

    // Counted before the jobs run, so that the log line at the end reports only the renders that
    // came with prefetched picks.
    const int preRendered = results.renderedCount();

    {
        const GenerationRenderingScope rendering (generationProtocol);
        GenerateAllTask task (*this, jobs, results);
        runLaneJobs (*this, "GENERATE ALL", laneCount, task);

        // Second chance for lanes whose chosen file gave no prepared sample. The failed file is
        // erased from the lane's lists first, so the same file is not tried again, and the
        // replacement is vetted and rendered one lane at a time.
        for (int e = 0; e < laneCount; ++e)
        {
            auto& job = jobs[(size_t) e];
            if (! job.hasPick || results.prepared[(size_t) e] != nullptr)
                continue;
            job.lists.erase (job.file);
            juce::String path;
            if (auto prepared = pickAndVetCandidate (e, std::move (job.lists), path))
            {
                usedPaths.add (path);
                results.prepared[(size_t) e] = prepared;
                results.rendered[(size_t) e] = sampleLoader.renderLoopForLane (e, prepared, results.renderedWith[(size_t) e], true);
            }
        }
    }

    const juce::ScopedLock lock (laneStore.laneLock);
    auto patternRandom = generationRandom.fork();
    // Both hold checks are needed. A lane held at the start has no results even if it was released
    // since, and a lane that was put on hold while the jobs ran must keep what it has.
    for (int i = 0; i < laneCount; ++i)
        if (! held[(size_t) i] && ! laneStore.lanes[(size_t) i].hold)
            installGeneratedLane (i, results.prepared[(size_t) i], results.rendered[(size_t) i],
                                  results.renderedWith[(size_t) i], patternRandom);

    publishSnapshot();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started);
    logLine ("GENERATE ALL ready in " + juce::String ((juce::int64) elapsed.count()) + " ms  (" + juce::String (preRendered)
              + " of 9 loops were pre-rendered)");
}

void GrooveGenerator::generateLane (int lane)
{
    if (! isValidLane (lane))
        return;

    CandidateLists lists;
    juce::StringArray otherPaths;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        if (laneStore.lanes[(size_t) lane].hold)
            return;
        // The samples of all other lanes, held or not, are handed to the candidate search along
        // with the lane's own present path.
        for (int i = 0; i < laneCount; ++i)
            if (i != lane)
                otherPaths.add (laneStore.lanes[(size_t) i].samplePath);
        lists = buildCandidateLists (lane, laneStore.lanes[(size_t) lane].samplePath, otherPaths);
    }

    juce::StringArray excluded;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int i = 0; i < laneCount; ++i)
            if (i != lane)
                excluded.add (laneStore.lanes[(size_t) i].samplePath);
    }

    SharedPreparedSample prepared;
    SharedAudioBuffer rendered;
    LoopRenderFacts renderedWith;
    PrefetchedPick pick;
    if (takePrefetchedPick (lane, excluded, pick))
    {
        prepared = pick.prepared;
        rendered = pick.rendered;
        renderedWith = pick.renderedWith;
        // A prefetched loop may arrive without its render, which is then made here before the lock
        // is taken.
        if (prepared->isLoop && rendered == nullptr)
            rendered = sampleLoader.renderLoopForLane (lane, prepared, renderedWith, true);
    }
    else
    {
        juce::String path;
        prepared = pickAndVetCandidate (lane, std::move (lists), path);
        // If nothing passed vetting, rendered stays null too, and installGeneratedLane decides
        // whether the lane keeps its sample or is emptied.
        if (prepared != nullptr)
        {
            const GenerationRenderingScope rendering (generationProtocol);
            rendered = sampleLoader.renderLoopForLane (lane, prepared, renderedWith, false);
        }
    }

    const juce::ScopedLock lock (laneStore.laneLock);
    // The lane may have been put on hold while its sample was loading, in which case the result is
    // dropped.
    if (! laneStore.lanes[(size_t) lane].hold)
    {
        auto patternRandom = generationRandom.fork();
        installGeneratedLane (lane, prepared, rendered, renderedWith, patternRandom);
    }
    grooveSettings.setStepCount (32);
    publishSnapshot();
    if (generationProtocol.rerenderPending())
        requestReRender();
}
