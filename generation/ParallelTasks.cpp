/*
 * Loads samples and renders their loops, one lane or pick per call, for a full generation, a
 * history step and pre-loading. Each job gives up early on an abort, then takes a share of its
 * task's memory budget before decoding and holds it until it returns. Results land in the slot of
 * the job's own lane or index, which keeps parallel jobs apart. A pre-loading job also copies its
 * finished slot into the generator's memory, and does so last.
 */
#include "generation/ParallelTasks.h"

#include "engine/CancelFlag.h"
#include "generation/GenerationMemory.h"
#include "library/AudioFileOpening.h"

namespace
{
size_t workingBytes (juce::int64 frames, int channels)
{
    // A negative length counts as 0 and channels beyond two as two: 441000 stereo frames make
    // 882000 samples, or 3528000 bytes per working copy.
    const auto samples = (size_t) std::max<juce::int64> (frames, 0) * (size_t) std::clamp (channels, 1, 2);
    return samples * sizeof (float) * MemoryBudget::loopJobWorkingCopies;
}

/** The working memory of loading and rendering a file, from its header (nothing for a file that
    will not open: its load fails at once). */
size_t loadAndRenderBytes (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto opened = openForDecoding (formats, file);
    return opened.reader != nullptr ? workingBytes (opened.reader->lengthInSamples, (int) opened.reader->numChannels) : 0;
}

size_t renderBytes (const SharedPreparedSample& prepared)
{
    const auto& buffer = prepared->buffer;
    return buffer != nullptr ? workingBytes (buffer->getNumSamples(), buffer->getNumChannels()) : 0;
}
} // namespace

int LaneJobResults::renderedCount() const noexcept
{
    return (int) std::count_if (rendered.begin(), rendered.end(), [] (const auto& r) { return r != nullptr; });
}

void GenerateAllTask::run (int lane)
{
    const auto& job = jobs[(size_t) lane];
    if (! job.hasPick || generator.sampleLibrary.isAborting())
        return;

    // A slot filled beforehand needs no work if it is a one-shot or already has its render; a loop
    // without one skips the load and is only rendered.
    auto& prepared = results.prepared[(size_t) lane];
    if (prepared != nullptr && (! prepared->isLoop || results.rendered[(size_t) lane] != nullptr))
        return;
    const InFlightBudget::Share share (budget, prepared != nullptr ? renderBytes (prepared)
                                                                   : loadAndRenderBytes (generator.audioFormats, job.file));
    if (prepared == nullptr)
        prepared = generator.sampleLoader.vetLoopCandidate (lane, job.file, false);

    if (prepared != nullptr && prepared->isLoop && results.rendered[(size_t) lane] == nullptr)
        results.rendered[(size_t) lane] = generator.sampleLoader.renderLoopForLane (lane, prepared, results.renderedWith[(size_t) lane], true);
}

void SnapshotLoadTask::run (int lane)
{
    if (generator.sampleLibrary.isAborting() || ! reload[(size_t) lane])
        return;

    const auto file = juce::File::createFileWithoutCheckingPath (snapshot.lanes[(size_t) lane].samplePath);
    if (! file.existsAsFile())
    {
        // Clearing the flag marks the lane as not reloaded. A file that exists but fails to load
        // keeps its flag, with a null result.
        reload[(size_t) lane] = false;
        return;
    }

    const InFlightBudget::Share share (budget, loadAndRenderBytes (generator.audioFormats, file));
    auto prepared = generator.sampleLoader.loadPreparedSample (lane, file);
    results.prepared[(size_t) lane] = prepared;
    if (prepared != nullptr && prepared->isLoop)
        results.rendered[(size_t) lane] = generator.sampleLoader.renderLoopForLane (lane, prepared, results.renderedWith[(size_t) lane], true);
}

void PrefetchTask::run (int index)
{
    const auto stopped = [this] { return generator.generationProtocol.prefetchCancelled() || generator.sampleLibrary.isAborting(); };
    if (stopped())
        return;

    const auto& job = jobs[(size_t) index];
    auto& slot = slots[(size_t) index];

    const auto file = juce::File::createFileWithoutCheckingPath (job.path);
    const InFlightBudget::Share share (budget, loadAndRenderBytes (generator.audioFormats, file));
    slot.prepared = generator.sampleLoader.vetLoopCandidate (job.lane, file, false);
    if (slot.prepared == nullptr || generator.generationProtocol.prefetchCancelled())
    {
        slot.prepared.reset();
        slot.rendered.reset();
        return;
    }

    // Tempo, swing and key settings are noted before the render starts, so a change made while it
    // runs leaves the older values in the slot.
    slot.hostBpm = generator.hostBpm.load();
    slot.hostTempoKnown = generator.hostTempoKnown.load();
    slot.swing = swing;
    {
        // The lock covers just the copying of three settings; loading and rendering stay outside
        // it, as they would hold up other users of the lanes.
        const juce::ScopedLock lock (generator.laneStore.laneLock);
        const auto& lane = generator.laneStore.lanes[(size_t) job.lane];
        slot.targetRoot = lane.targetRoot;
        slot.targetMinor = lane.targetMinor;
        slot.semitones = lane.semitones;
    }

    if (slot.prepared->isLoop)
        slot.rendered = generator.sampleLoader.renderLoopForLane (job.lane, slot.prepared, slot.renderedWith, true);

    // A cancel during the render ends here, with the slot not ready and the lane's stored pick
    // untouched.
    if (stopped())
        return;
    slot.path = job.path;
    slot.categoryKey = job.categoryKey;
    slot.wantLoop = job.wantLoop;
    slot.scopesVersion = job.scopesVersion;
    slot.ready = true;
    generator.memory.prefetched.picks[(size_t) job.lane] = slot;
}
