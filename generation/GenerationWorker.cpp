#include "engine/CancelFlag.h"
#include "generation/GrooveGenerator.h"
#include "generation/GenerationMemory.h"
#include "generation/GenerationRequests.h"

#include <chrono>

#include <malloc.h>

namespace
{
constexpr auto idleWait = std::chrono::milliseconds (350);

const char* requestName (int32_t request)
{
    switch (request)
    {
        case GenerationRequest::all:  return "GENERATE ALL";
        case GenerationRequest::undo: return "generation undo";
        case GenerationRequest::redo: return "generation redo";
        default:                      return "GENERATE lane";
    }
}
} // namespace

template <typename Work>
void GrooveGenerator::runGuarded (const char* what, Work&& work)
{
    // Whatever a request throws ends that request only: the worker stays, the host never sees it.
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        logLine (juce::String ("GENERATE error in ") + what + ": " + e.what());
    }
    catch (...)
    {
        logLine (juce::String ("GENERATE error in ") + what);
    }
}

std::function<void (int32_t)>& GrooveGenerator::requestHookForTesting()
{
    static std::function<void (int32_t)> hook;
    return hook;
}

bool GrooveGenerator::takeGenerationRequest (int32_t& request, uint32_t& serial)
{
    std::unique_lock<std::mutex> lock (generationMutex);
    generationCondition.wait_for (lock, idleWait, [this] {
        return generationProtocol.quitting() || generationProtocol.pendingRequest() != GenerationRequest::none || generationProtocol.rerenderPending();
    });
    if (generationProtocol.quitting())
        return false;

    if (generationProtocol.pendingRequest() == GenerationRequest::none && ! generationProtocol.rerenderPending() && hostTempoKnown.load()
        && memory.tempoWatch.check (hostBpm.load(), grooveSettings.swing()))
        generationProtocol.askRerender();

    request = generationProtocol.takeRequest();
    serial = generationProtocol.requestSerial();
    return true;
}

void GrooveGenerator::runGenerationRequest (int32_t request)
{
    runGuarded (requestName (request), [this, request] {
        const std::lock_guard<std::mutex> noRestore (stateRestoreMutex);
        if (auto& hook = requestHookForTesting())
            hook (request);

        if (request == GenerationRequest::all)
            generateAll();
        else if (request == GenerationRequest::undo || request == GenerationRequest::redo)
            undoRedoGeneration (request == GenerationRequest::undo);
        else if (isValidLane (request))
            generateLane (request);
    });
}

void GrooveGenerator::generationWorkerLoop()
{
    currentCancelFlag = &sampleLibrary.abortFlag();

    for (;;)
    {
        int32_t request = GenerationRequest::none;
        uint32_t serial = 0;
        try
        {
            if (! takeGenerationRequest (request, serial))
                return;
        }
        catch (...)
        {
            // Only the mutex can throw here; back off instead of spinning, and still see the quit flag.
            logLine ("GENERATE worker could not wait for requests");
            std::this_thread::sleep_for (idleWait);
            if (generationProtocol.quitting())
                return;
            continue;
        }

        if (offlineWaitTimedOut.exchange (false))
            logLine ("OFFLINE RENDER  the loops were not ready after 10 s: the render starts with what there is");

        // Buffers the audio thread has let go of are freed here, never on the audio thread.
        runGuarded ("buffer release", [this] { laneStore.collectReleasedBuffers(); });

        if (generationProtocol.takeRerender())
        {
            generationProtocol.setStage ("re-rendering loops");
            runGuarded ("re-render", [this] { reRenderLoops(); });
        }

        if (request == GenerationRequest::none)
        {
            generationProtocol.setStage ("idle");
            continue;
        }

        generationProtocol.setStage ("generating");
        runGenerationRequest (request);

        // Loops the request installed with renders that no longer fit (a generation undo restores
        // the tuning and swing after loading) are made right before the faded lanes come back.
        if (generationProtocol.takeRerender())
        {
            generationProtocol.setStage ("re-rendering loops");
            runGuarded ("re-render", [this] { reRenderLoops(); });
        }

        // Done, even when it failed: the audio thread brings the faded lanes back from here on.
        generationProtocol.noteCompletedPass();
        generationProtocol.publishCompleted (serial);

        generationProtocol.setStage ("pre-loading next picks");
        runGuarded ("pre-loading", [this, request] { prefetchNextPicks (request >= 0 ? request : -1); });

        // What the request replaced or dropped goes now rather than at the next request, and the
        // heap its decodes and renders worked in goes back to the system: the allocator keeps what a
        // worker thread freed in the middle of its arena otherwise. A closing instance skips it: its
        // destructor frees everything anyway, and the host waits for it.
        if (! generationProtocol.quitting())
            runGuarded ("buffer release", [this] {
                laneStore.collectReleasedBuffers();
                malloc_trim (0);
            });
        generationProtocol.setStage ("idle");
    }
}
