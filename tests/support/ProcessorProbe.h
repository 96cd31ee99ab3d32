#pragma once

#include "engine/VantrelAudioProcessor.h"

/** Gives tests read access to the lane records behind the processor's lock. */
class ProcessorProbe : public VantrelAudioProcessor
{
public:
    LaneState laneCopy (int lane)
    {
        const juce::ScopedLock lock (laneLock);
        return lanes[(size_t) lane];
    }

    /** Changes a lane record under the lock, as an accessor would. */
    template <typename Edit>
    void editLane (int lane, Edit&& edit)
    {
        const juce::ScopedLock lock (laneLock);
        edit (lanes[(size_t) lane]);
    }
};
