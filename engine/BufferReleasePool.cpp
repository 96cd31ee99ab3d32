#include "engine/BufferReleasePool.h"

#include <algorithm>

void BufferReleasePool::keep (const SharedAudioBuffer& buffer)
{
    if (buffer == nullptr)
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    if (std::find (buffers.begin(), buffers.end(), buffer) == buffers.end())
        buffers.push_back (buffer);
}

void BufferReleasePool::collect()
{
    std::vector<SharedAudioBuffer> unused;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // use_count 1 means no other owner is left that could hand out a new reference.
        auto firstUnused = std::stable_partition (buffers.begin(), buffers.end(),
                                                  [] (const auto& b) { return b.use_count() > 1; });
        std::move (firstUnused, buffers.end(), std::back_inserter (unused));
        buffers.erase (firstUnused, buffers.end());
    }
    // freed here, outside the lock
}

size_t BufferReleasePool::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return buffers.size();
}
