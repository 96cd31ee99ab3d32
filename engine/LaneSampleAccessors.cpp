#include "engine/VantrelAudioProcessor.h"

juce::String VantrelAudioProcessor::getLaneSamplePath (int lane) const
{
    if (! isValidLane (lane))
        return {};
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].samplePath;
}

juce::String VantrelAudioProcessor::getLaneSampleName (int lane) const
{
    if (! isValidLane (lane))
        return {};
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].name;
}

bool VantrelAudioProcessor::laneHasSample (int lane) const
{
    if (! isValidLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    const auto& buffer = lanes[(size_t) lane].playBuffer;
    return buffer != nullptr && buffer->getNumSamples() > 0;
}

LaneInfo VantrelAudioProcessor::getLaneInfo (int lane) const
{
    LaneInfo info;
    if (! isValidLane (lane))
        return info;

    // Called from the editor's paint and refresh: never wait for a worker.
    const juce::ScopedTryLock lock (laneLock);
    if (! lock.isLocked())
        return info;

    const auto& l = lanes[(size_t) lane];
    const int frames = l.playBuffer != nullptr ? l.playBuffer->getNumSamples() : 0;
    if (frames <= 0)
        return info;
    info.hasSample = true;
    info.isLoop = l.isLoop;
    info.loopBars = l.loopBars;
    info.fileBpm = l.fileBpm;
    info.lengthSeconds = frames / (l.sampleRate > 1.0 ? l.sampleRate : 1.0);
    return info;
}

void VantrelAudioProcessor::setLaneHold (int lane, bool hold)
{
    if (! isValidLane (lane))
        return;
    const juce::ScopedLock lock (laneLock);
    lanes[(size_t) lane].hold = hold;
}

bool VantrelAudioProcessor::isLaneHeld (int lane) const
{
    if (! isValidLane (lane))
        return false;
    const juce::ScopedLock lock (laneLock);
    return lanes[(size_t) lane].hold;
}

bool VantrelAudioProcessor::loadLaneSample (int lane, const juce::File& file)
{
    if (! isValidLane (lane))
        return false;

    // Decoding and warping run unlocked; only the assignment holds the lane lock.
    const auto prepared = loadPreparedSample (lane, file);
    if (prepared == nullptr)
        return false;
    LoopRenderFacts madeWith;
    const auto rendered = renderLoopForLane (lane, prepared, madeWith, false);

    const juce::ScopedLock lock (laneLock);
    assignPreparedSample (lane, prepared, rendered, madeWith);
    publishSnapshot();
    if (rerenderPending.load())
        requestReRender();
    return true;
}
