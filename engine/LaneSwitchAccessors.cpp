/*
 * Switches lanes on and off, and handles mute, solo, sequencer, repeat and preview. Besides
 * setting flags, several methods bump counters, which make an event visible in the next snapshot
 * even when the flag itself looks the same. Counters and flags change under one lock, so a
 * snapshot carries them together.
 */
#include "engine/LaneAccess.h"

void LaneStore::setLanePlaybackEnabled (int lane, bool enabled)
{
    changeLane (lane, false, [&] (LaneState& l)
    {
        // Setting the current value again must not restart the lane, so nothing is bumped or
        // published. That is why changeLane is told not to publish and the callback does it
        // itself, still under the lock.
        if (l.playbackEnabled == enabled)
            return;
        l.playbackEnabled = enabled;
        l.switchAtBoundary = false;
        bumpCounter (l.restartCounter);
        bumpCounter (l.switchCounter);
        publishSnapshot();
    });
}

void LaneStore::enableLaneAndTrigger (int lane)
{
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.playbackEnabled = true;
        // The lane is enabled in any case, but the trigger is skipped while previewing or when
        // there is no audio to play.
        if (! previewing.load() && l.playBuffer != nullptr && l.playBuffer->getNumSamples() > 0)
            bumpCounter (l.triggerCounter);
    });
}

void LaneStore::disableLane (int lane)
{
    changeLane (lane, true, [] (LaneState& l)
    {
        l.playbackEnabled = false;
        bumpCounter (l.restartCounter);
    });
}

void LaneStore::markAllLanesRestarted()
{
    const juce::ScopedLock lock (laneLock);
    bumpCounter (structureCounter);
    for (auto& l : lanes)
    {
        bumpCounter (l.restartCounter);
        l.switchAtBoundary = false;
        bumpCounter (l.switchCounter);
    }
    // Set before the lock is released, so enableLaneAndTrigger, which tests it under the same
    // lock, adds no trigger on top of the restart.
    previewing.exchange (true);
    publishSnapshot();
}

void LaneStore::releaseAllLanes()
{
    const juce::ScopedLock lock (laneLock);
    previewing.exchange (false);
    bumpCounter (structureCounter);
    for (auto& l : lanes)
        bumpCounter (l.restartCounter);
    publishSnapshot();
}

void LaneStore::setLaneMute (int lane, bool mute)
{
    changeLane (lane, true, [&] (LaneState& l) { l.mute = mute; });
}

void LaneStore::setLaneSolo (int lane, bool solo)
{
    changeLane (lane, true, [&] (LaneState& l) { l.solo = solo; });
}

bool LaneStore::isLaneSoloed (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.solo; });
}

bool LaneStore::isLaneAudible (int lane) const
{
    return readLane (lane, false, [this] (const LaneState& l)
    {
        // Looking at the other lanes is sound here because readLane holds the lock that guards
        // them all. With only lane 2 soloed, lane 0 is inaudible; lane 2 is audible if enabled and
        // not muted, since mute beats solo.
        const bool anySolo = std::any_of (lanes.begin(), lanes.end(), [] (const LaneState& o) { return o.solo; });
        return ! l.mute && l.playbackEnabled && (l.solo || ! anySolo);
    });
}

void LaneStore::setLaneSequencerEnabled (int lane, bool enabled)
{
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.sequencerEnabled = enabled;
        bumpCounter (l.restartCounter);
        bumpCounter (sequencerCounter);
    });
}

bool LaneStore::isLaneSequencerEnabled (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.sequencerEnabled; });
}

void LaneStore::setLaneRepeatEnabled (int lane, bool enabled)
{
    changeLane (lane, true, [&] (LaneState& l) { l.repeatEnabled = enabled; });
}

void LaneStore::setLaneRepeatCycle (int lane, int beats)
{
    // An unlisted cycle falls back to 4 rather than to its nearest neighbour, so 15 gives 4, not
    // 16.
    const bool offered = beats == 1 || beats == 2 || beats == 4 || beats == 8 || beats == 16;
    changeLane (lane, true, [&] (LaneState& l) { l.repeatCycleBeats = offered ? beats : 4; });
}

int LaneStore::getLaneRepeatCycle (int lane) const
{
    return readLane (lane, 4, [] (const LaneState& l) { return (int) l.repeatCycleBeats; });
}

void LaneStore::setLaneSearchLoop (int lane, bool loop)
{
    changeLane (lane, false, [&] (LaneState& l) { l.searchLoop = loop; });
}
