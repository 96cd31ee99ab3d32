#pragma once

#include "engine/SharedAudioBuffer.h"

#include <mutex>
#include <vector>

/**
    Keeps one reference to every buffer handed to the audio thread, so that the audio thread's
    copies never hold the last one. collect() frees, off the audio thread, the buffers that only
    the pool still holds.
*/
class BufferReleasePool
{
public:
    void keep (const SharedAudioBuffer& buffer);
    void collect();
    size_t size() const;

private:
    mutable std::mutex mutex;
    std::vector<SharedAudioBuffer> buffers;
};
