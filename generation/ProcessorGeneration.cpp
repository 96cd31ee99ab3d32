/*
 * Passes generation requests to the groove generator and adds two longer operations: loading a
 * chosen file into a lane, and adding a pack and generating from it. Loading prepares and renders
 * first, then assigns and publishes under the lane lock.
 */
#include "engine/VantrelAudioProcessor.h"

#include "generation/GrooveGenerator.h"

// The processor's generation requests and seams, each handed on to its groove generator.

void VantrelAudioProcessor::requestGenerateAll() { generator->requestGenerateAll(); }
void VantrelAudioProcessor::requestLaneGeneration (int lane) { generator->requestLaneGeneration (lane); }
void VantrelAudioProcessor::queueGeneration (int request) { generator->queueGeneration (request); }
void VantrelAudioProcessor::requestReRender() { generator->requestReRender(); }
bool VantrelAudioProcessor::hasGenerationHistory (bool redo) const { return generator->hasGenerationHistory (redo); }
void VantrelAudioProcessor::generateLanePattern (int lane) { generator->generateLanePattern (lane); }
void VantrelAudioProcessor::seedGenerationRandomForTesting (juce::int64 seed) { generator->seedRandom (seed); }

// The hook comes from a static function, so this works without a generator; the returned reference
// lets a caller replace the hook.
std::function<void (int32_t)>& VantrelAudioProcessor::generationRequestHookForTesting()
{
    return GrooveGenerator::requestHookForTesting();
}

void VantrelAudioProcessor::startGenerationWorker() { generator->launchWorker(); }
void VantrelAudioProcessor::askGenerationWorkerToQuit() { generator->signalQuit(); }
void VantrelAudioProcessor::joinGenerationWorker() { generator->awaitWorker(); }

bool VantrelAudioProcessor::loadLaneSample (int lane, const juce::File& file, std::optional<SampleRole> role)
{
    if (! isValidLane (lane))
        return false;

    // Decoding and warping run unlocked; only the assignment holds the lane lock.
    const auto prepared = loadPreparedSample (lane, file, role);
    // A file that gives no prepared sample leaves the lane's content as it was.
    if (prepared == nullptr)
        return false;
    LoopRenderFacts madeWith;
    const auto rendered = renderLoopForLane (lane, prepared, madeWith, false);

    // Assigning and publishing share the lock, so no other lock holder can change the lane between
    // them. The assignment may flag the new render as already out of date, hence the check after
    // it.
    const juce::ScopedLock lock (laneStore.laneLock);
    generator->assignPreparedSample (lane, prepared, rendered, madeWith);
    publishSnapshot();
    if (generationProtocol.rerenderPending())
        requestReRender();
    return true;
}

AddPackResult VantrelAudioProcessor::addPackIndexAndGenerate (const juce::File& folder)
{
    // The folder is added and made the sole selection before generation is requested.
    addPackNow (folder);
    sampleLibrary.selectOnly (folder);
    requestGenerateAll();

    AddPackResult result;
    result.fileCount = getLibraryFileCount();
    for (int lane = 0; lane < laneCount; ++lane)
    {
        // The lock is retaken for each lane, so names may come from different moments.
        const juce::ScopedLock lock (laneStore.laneLock);
        result.laneNames[(size_t) lane] = laneStore.lanes[(size_t) lane].name;
        result.namedLanes += result.laneNames[(size_t) lane].isNotEmpty() ? 1 : 0;
    }
    return result;
}
