#include "engine/LaneAccess.h"

juce::String VantrelAudioProcessor::getLaneSamplePath (int lane) const
{
    return readLane (lane, juce::String(), [] (const LaneState& l) { return l.samplePath; });
}

juce::String VantrelAudioProcessor::getLaneSampleName (int lane) const
{
    return readLane (lane, juce::String(), [] (const LaneState& l) { return l.name; });
}

bool VantrelAudioProcessor::laneHasSample (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.playBuffer != nullptr && l.playBuffer->getNumSamples() > 0; });
}

LaneInfo VantrelAudioProcessor::getLaneInfo (int lane) const
{
    // Called from the editor's paint and refresh.
    return tryReadLane (lane, LaneInfo {}, [] (const LaneState& l)
    {
        LaneInfo info;
        const int frames = l.playBuffer != nullptr ? l.playBuffer->getNumSamples() : 0;
        if (frames <= 0)
            return info;
        info.hasSample = true;
        info.isLoop = l.isLoop;
        info.loopBars = l.loopBars;
        info.fileBpm = l.fileBpm;
        info.lengthSeconds = frames / (l.sampleRate > 1.0 ? l.sampleRate : 1.0);
        return info;
    });
}

void VantrelAudioProcessor::setLaneHold (int lane, bool hold)
{
    changeLane (lane, false, [hold] (LaneState& l) { l.hold = hold; });
}

bool VantrelAudioProcessor::isLaneHeld (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.hold; });
}

bool VantrelAudioProcessor::loadLaneSample (int lane, const juce::File& file, std::optional<SampleRole> role)
{
    if (! isValidLane (lane))
        return false;

    // Decoding and warping run unlocked; only the assignment holds the lane lock.
    const auto prepared = loadPreparedSample (lane, file, role);
    if (prepared == nullptr)
        return false;
    LoopRenderFacts madeWith;
    const auto rendered = renderLoopForLane (lane, prepared, madeWith, false);

    const juce::ScopedLock lock (laneLock);
    assignPreparedSample (lane, prepared, rendered, madeWith);
    publishSnapshot();
    if (generationProtocol.rerenderPending())
        requestReRender();
    return true;
}
