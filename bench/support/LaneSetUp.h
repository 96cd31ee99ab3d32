#pragma once

#include "engine/VantrelAudioProcessor.h"

/** A processor whose nine lanes a benchmark fills directly, as loads and generations would. */
class LaneSetUpProcessor : public VantrelAudioProcessor
{
public:
    /** Calls fill (lane, index) for every lane under the lane lock, then restarts the lanes and
        publishes them. */
    template <typename Fill>
    void setUpLanes (Fill&& fill)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            fill (laneStore.lanes[(size_t) m], m);
            bumpCounter (laneStore.lanes[(size_t) m].restartCounter);
        }
        bumpCounter (laneStore.sequencerCounter);
        publishSnapshot();
    }
};
