/*
 * Answers questions about a lane's sample and keeps its hold flag. Each read passes a fallback: an
 * empty string, false or an empty LaneInfo.
 */
#include "engine/LaneAccess.h"

juce::String LaneStore::getLaneSamplePath (int lane) const
{
    return readLane (lane, juce::String(), [] (const LaneState& l) { return l.samplePath; });
}

juce::String LaneStore::getLaneSampleName (int lane) const
{
    return readLane (lane, juce::String(), [] (const LaneState& l) { return l.name; });
}

bool LaneStore::laneHasSample (int lane) const
{
    // A buffer without frames counts as no sample, the same test getLaneInfo makes.
    return readLane (lane, false, [] (const LaneState& l) { return l.playBuffer != nullptr && l.playBuffer->getNumSamples() > 0; });
}

LaneInfo LaneStore::getLaneInfo (int lane) const
{
    // Called from the editor's paint and refresh.
    return tryReadLane (lane, LaneInfo {}, [] (const LaneState& l)
    {
        LaneInfo info;
        const int frames = l.playBuffer != nullptr ? l.playBuffer->getNumSamples() : 0;
        // The other fields keep their defaults here, even if the lane still has a tempo or bar
        // count.
        if (frames <= 0)
            return info;
        info.hasSample = true;
        info.isLoop = l.isLoop;
        info.loopBars = l.loopBars;
        info.fileBpm = l.fileBpm;
        // A rate of 1 or less is replaced by 1, which avoids dividing by zero; 88200 frames at
        // 44100 give 2 seconds.
        info.lengthSeconds = frames / (l.sampleRate > 1.0 ? l.sampleRate : 1.0);
        return info;
    });
}

void LaneStore::setLaneHold (int lane, bool hold)
{
    changeLane (lane, false, [hold] (LaneState& l) { l.hold = hold; });
}

bool LaneStore::isLaneHeld (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.hold; });
}
