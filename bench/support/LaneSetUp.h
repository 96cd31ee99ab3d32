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
        const juce::ScopedLock lock (laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            fill (lanes[(size_t) m], m);
            bumpCounter (lanes[(size_t) m].restartCounter);
        }
        bumpCounter (sequencerCounter);
        publishSnapshot();
    }
};
