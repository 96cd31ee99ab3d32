#include "engine/GrooveTiming.h"
#include "engine/VantrelAudioProcessor.h"
#include "generation/GrooveGenerator.h"

#include <chrono>
#include <thread>

namespace
{
constexpr auto longestWait = std::chrono::seconds (10);
constexpr auto pollInterval = std::chrono::milliseconds (2);
} // namespace

void VantrelAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // The host calls this before every block; only the switch to offline arms the wait.
    if (isNonRealtime && ! this->isNonRealtime())
        offlineStartArmed.store (true);
    AudioProcessor::setNonRealtime (isNonRealtime);
}

bool VantrelAudioProcessor::laneContentIsFinal()
{
    if (generationProtocol.rerenderPending()
        || ! GrooveTiming::serialReached (generationProtocol.completedSerial(), generationProtocol.requestSerial()))
        return false;

    const juce::ScopedLock lock (laneStore.laneLock);
    for (const auto& lane : laneStore.lanes)
        if (generator->loopRenderOutOfDate (lane))
            return false;
    return true;
}

void VantrelAudioProcessor::waitForFinalContent()
{
    // Offline only: the host waits for each block, so the render starts with the loops made for
    // the tempo it has just reported instead of switching to them at a point that depends on the
    // machine's speed.
    const auto deadline = std::chrono::steady_clock::now() + longestWait;
    bool asked = false;
    while (! laneContentIsFinal())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            offlineWaitTimedOut.store (true);
            break;
        }
        if (! asked)
        {
            // The worker's tempo watch would wait for the tempo to hold; a bounce need not.
            requestReRender();
            asked = true;
        }
        std::this_thread::sleep_for (pollInterval);
    }
    offlineStartArmed.store (false);
}
