/*
 * Draws samples for lanes ahead of time and later hands one over if it still fits. A pre-load run
 * notes under the lane lock what each lane asks for, draws a file outside it and passes the jobs
 * to a task. Collecting a pick empties its slot, then compares the facts stored with it against
 * the present lane, library, tempo and swing. Both halves build the lane key with the same
 * function, so a changed type or sub-type shows as a mismatch.
 */
#include "generation/GrooveGenerator.h"

#include "generation/CandidateLists.h"
#include "generation/GenerationMemory.h"
#include "generation/GrooveStyle.h"
#include "generation/ParallelTasks.h"
#include "generation/PrefetchedPick.h"

#include <utility>

namespace
{
constexpr int32_t subtypeKeyFactor = 16;

/** Clears the pre-load swing on every way out of a pre-load run. */
struct PrefetchSwingReset
{
    GrooveGenerator& generator;
    ~PrefetchSwingReset() { generator.clearPrefetchSwing(); }
};
} // namespace

int32_t pickCategoryKey (const LaneState& lane, int laneIndex) noexcept
{
    // A negative category falls back to the lane's index. Category 2 with subtype 1 gives 2 + 16 *
    // 1 = 18; keys stay distinct while types lie in 0..15.
    const int32_t type = lane.category >= 0 ? lane.category : laneIndex;
    return type + subtypeKeyFactor * lane.subtype;
}

void GrooveGenerator::clearPrefetchSwing()
{
    generationProtocol.setPrefetchSwing (-1.0f);
}

void GrooveGenerator::prefetchNextPicks (int lane)
{
    {
        // The check and beginPrefetch share one lock, so no other holder of this mutex can come
        // between them.
        const std::lock_guard<std::mutex> lock (generationMutex);
        if (generationProtocol.quitting() || generationProtocol.pendingRequest() != -2)
            return;
        generationProtocol.beginPrefetch();
    }

    const ParallelScope scope (generationProtocol.prefetchCancelFlag());
    // Built after the early return, so only a run that has begun clears the swing.
    const PrefetchSwingReset swingReset { *this };

    // The style must be settled first, because the swing below may be derived from it.
    if (generationProtocol.pendingStyle() < 0)
        pickGrooveStyle();

    const float runSwing = grooveSettings.swingUser() ? grooveSettings.swing() : grooveSwingForStyle (generationProtocol.pendingStyle());
    generationProtocol.setPrefetchSwing (runSwing);

    juce::StringArray usedPaths;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (const auto& l : laneStore.lanes)
            usedPaths.add (l.samplePath);
    }

    std::vector<PrefetchJob> jobs;
    for (int i = 0; i < laneCount; ++i)
    {
        if (lane != -1 && lane != i)
            continue;

        PrefetchJob job;
        CandidateLists lists;
        {
            // Key, scopes version and candidate lists come from one locked read, so they describe
            // the same lane state.
            const juce::ScopedLock lock (laneStore.laneLock);
            const auto& state = laneStore.lanes[(size_t) i];
            if (state.hold)
                continue;
            job.lane = i;
            job.categoryKey = pickCategoryKey (state, i);
            job.wantLoop = true;
            job.scopesVersion = sampleLibrary.getScopesVersion();
            lists = buildCandidateLists (i, state.samplePath, usedPaths);
        }

        const auto file = pickFromCandidateLists (lists, generationRandom);
        if (file.existsAsFile())
        {
            job.path = file.getFullPathName();
            usedPaths.add (job.path);
            jobs.push_back (std::move (job));
        }
    }

    PrefetchTask task (*this, std::move (jobs), runSwing);
    // The jobs were moved into the task, so their count has to come from there.
    runLaneJobs (*this, "pre-loading", (int) task.jobs.size(), task);
}

bool GrooveGenerator::takePrefetchedPick (int lane, const juce::StringArray& excluded, PrefetchedPick& out)
{
    if (! isValidLane (lane))
        return false;
    auto& held = memory.prefetched.picks[(size_t) lane];
    if (! held.ready)
        return false;
    // Taken out whether it is used or not: a stale pick's audio is not kept until the next pre-load.
    const auto slot = std::exchange (held, {});

    int32_t key = 0, version = 0;
    bool tuningSame = false;
    juce::String currentPath;
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        const auto& state = laneStore.lanes[(size_t) lane];
        key = pickCategoryKey (state, lane);
        tuningSame = state.targetRoot == slot.targetRoot && state.targetMinor == slot.targetMinor
                     && state.semitones == slot.semitones;
        version = sampleLibrary.getScopesVersion();
        currentPath = state.samplePath;
    }

    if (slot.categoryKey != key || ! slot.wantLoop || slot.scopesVersion != version || slot.path == currentPath)
        return false;
    if (excluded.contains (slot.path, false) || slot.prepared == nullptr
        || ! juce::File::createFileWithoutCheckingPath (slot.path).existsAsFile())
        return false;

    out = slot;
    const bool tempoSame = slot.hostTempoKnown == hostTempoKnown.load() && std::abs (slot.hostBpm - hostBpm.load()) < 0.01;
    const bool swingSame = slot.swing >= 0.0f && std::abs (slot.swing - grooveSettings.swing()) < 0.005f;
    // The sample stays usable when only tuning, tempo or swing moved, so just its render is
    // dropped. A render made at 120 BPM is kept at 120.005 but dropped at 120.02.
    if (! (tuningSame && tempoSame && swingSame))
    {
        out.rendered.reset();
        out.renderedWith = {};
    }
    return true;
}
