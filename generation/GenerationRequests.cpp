/*
 * Turns calls from other threads into a request code with a lane mask, or a re-render flag, and
 * wakes the generation worker. queueGeneration() lets go of the lane lock before it takes the
 * generation mutex, so HOLD is judged at posting time.
 */
#include "generation/GenerationRequests.h"

#include "generation/GrooveGenerator.h"

uint32_t laneMaskForRequest (int32_t request, const std::array<bool, laneCount>& held) noexcept
{
    if (isValidLane (request))
        return 1u << request;
    if (request >= laneCount)
        return 0;

    // Negative codes end up here: with lanes 0 and 2 of nine on HOLD, the mask is 0x1FA.
    uint32_t mask = 0;
    for (int lane = 0; lane < laneCount; ++lane)
        if (! held[(size_t) lane])
            mask |= 1u << lane;
    return mask;
}

void GrooveGenerator::queueGeneration (int request)
{
    logLine ("queueGeneration(" + juce::String (request) + ")");

    std::array<bool, laneCount> held {};
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int lane = 0; lane < laneCount; ++lane)
            held[(size_t) lane] = laneStore.lanes[(size_t) lane].hold;
    }
    const auto mask = laneMaskForRequest (request, held);

    {
        const std::lock_guard<std::mutex> lock (generationMutex);
        // The worker leaves its loop on quit without taking another request, so nothing is posted
        // after that.
        if (generationProtocol.quitting())
            return;
        generationProtocol.postRequest (request, mask);
    }
    generationCondition.notify_one();
}

void GrooveGenerator::requestGenerateAll()
{
    queueGeneration (GenerationRequest::all);
}

void GrooveGenerator::requestLaneGeneration (int lane)
{
    if (isValidLane (lane))
        queueGeneration (lane);
}

void GrooveGenerator::requestReRender()
{
    generationProtocol.askRerender();
    {
        // A worker between its check and its wait cannot miss the flag once it held the mutex.
        const std::lock_guard<std::mutex> lock (generationMutex);
    }
    generationCondition.notify_one();
}
