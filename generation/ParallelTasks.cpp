#include "generation/ParallelTasks.h"

#include "engine/CancelFlag.h"
#include "generation/GenerationMemory.h"

int LaneJobResults::renderedCount() const noexcept
{
    return (int) std::count_if (rendered.begin(), rendered.end(), [] (const auto& r) { return r != nullptr; });
}

void GenerateAllTask::run (int lane)
{
    const auto& job = jobs[(size_t) lane];
    if (! job.hasPick || generator.sampleLibrary.isAborting())
        return;

    auto& prepared = results.prepared[(size_t) lane];
    if (prepared == nullptr)
        prepared = generator.vetLaneLoop (lane, job.file, false);

    if (prepared != nullptr && prepared->isLoop && results.rendered[(size_t) lane] == nullptr)
        results.rendered[(size_t) lane] = generator.renderLaneLoop (lane, prepared, results.renderedWith[(size_t) lane], true);
}

void SnapshotLoadTask::run (int lane)
{
    if (generator.sampleLibrary.isAborting() || ! reload[(size_t) lane])
        return;

    const auto file = juce::File::createFileWithoutCheckingPath (snapshot.lanes[(size_t) lane].samplePath);
    if (! file.existsAsFile())
    {
        reload[(size_t) lane] = false;
        return;
    }

    auto prepared = generator.loadLaneFile (lane, file);
    results.prepared[(size_t) lane] = prepared;
    if (prepared != nullptr && prepared->isLoop)
        results.rendered[(size_t) lane] = generator.renderLaneLoop (lane, prepared, results.renderedWith[(size_t) lane], true);
}

void PrefetchTask::run (int index)
{
    const auto stopped = [this] { return generator.generationProtocol.prefetchCancelled() || generator.sampleLibrary.isAborting(); };
    if (stopped())
        return;

    const auto& job = jobs[(size_t) index];
    auto& slot = slots[(size_t) index];

    slot.prepared = generator.vetLaneLoop (job.lane, juce::File::createFileWithoutCheckingPath (job.path), false);
    if (slot.prepared == nullptr || generator.generationProtocol.prefetchCancelled())
    {
        slot.prepared.reset();
        slot.rendered.reset();
        return;
    }

    slot.hostBpm = generator.hostBpm.load();
    slot.hostTempoKnown = generator.hostTempoKnown.load();
    slot.swing = swing;
    {
        const juce::ScopedLock lock (generator.laneStore.laneLock);
        const auto& lane = generator.laneStore.lanes[(size_t) job.lane];
        slot.targetRoot = lane.targetRoot;
        slot.targetMinor = lane.targetMinor;
        slot.semitones = lane.semitones;
    }

    if (slot.prepared->isLoop)
        slot.rendered = generator.renderLaneLoop (job.lane, slot.prepared, slot.renderedWith, true);

    if (stopped())
        return;
    slot.path = job.path;
    slot.categoryKey = job.categoryKey;
    slot.wantLoop = job.wantLoop;
    slot.scopesVersion = job.scopesVersion;
    slot.ready = true;
    generator.memory.prefetched.picks[(size_t) job.lane] = slot;
}
