#include "engine/VantrelAudioProcessor.h"

#include "engine/SidechainPump.h"

void VantrelAudioProcessor::setLanePump (int lane, const PumpSettings& settings)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].pump = clampPumpSettings (settings);
    publishSnapshot();
}

PumpSettings VantrelAudioProcessor::getLanePump (int lane) const
{
    if (! isValidLane (lane))
        return {};
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].pump;
}
