/*
 * Keeps each sample in a map for lookup by key and the same keys in a list that records age. Both
 * are read and changed under one mutex, so a change to one belongs in the same locked block as the
 * change to the other. A lookup does not move its key in the list, so eviction follows insertion
 * order, not recent use.
 */
#include "library/PreparedSampleCache.h"

#include "engine/MemoryBudget.h"
#include "library/SamplePreparation.h"

namespace
{
size_t preparedBytes (const SharedPreparedSample& sample) noexcept
{
    if (sample == nullptr || sample->buffer == nullptr)
        return 0;
    // Only the audio counts, not the overviews or the object itself: one second of stereo at 44100
    // Hz is 2 * 44100 * 4 = 352800 bytes. Both counts are widened before multiplying, so a long
    // sample cannot overflow int.
    return (size_t) sample->buffer->getNumChannels() * (size_t) sample->buffer->getNumSamples() * sizeof (float);
}
} // namespace

SharedPreparedSample PreparedSampleCache::find (const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto hit = samples.find (key);
    return hit != samples.end() ? hit->second : nullptr;
}

void PreparedSampleCache::add (const juce::String& key, const SharedPreparedSample& sample)
{
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex
    // unlocks first and the samples go after it.
    std::vector<SharedPreparedSample> evicted;   // released after the mutex, not under it
    const std::lock_guard<std::mutex> lock (mutex);

    // A caller that prepared the same key meanwhile keeps its entry.
    if (samples.find (key) != samples.end())
        return;

    std::vector<size_t> bytes;
    for (const auto& k : order)
    {
        const auto found = samples.find (k);
        // A key without a sample still adds an entry, of 0 bytes, so the sizes stay aligned with
        // the key list.
        bytes.push_back (found != samples.end() ? preparedBytes (found->second) : 0);
    }
    const auto count = cacheEntriesToEvict (bytes, preparedBytes (sample),
                                          (size_t) MemoryBudget::preparedSampleCacheEntries,
                                          MemoryBudget::preparedSampleCacheBytes);
    for (size_t i = 0; i < count; ++i)
    {
        if (const auto oldest = samples.find (order[0]); oldest != samples.end())
        {
            evicted.push_back (std::move (oldest->second));
            samples.erase (oldest);
        }
        // The remaining keys move up, so index 0 is again the oldest on the next pass.
        order.remove (0);
    }

    order.add (key);
    samples.emplace (key, sample);
}

void PreparedSampleCache::clear()
{
    std::map<juce::String, SharedPreparedSample> dropped;   // released after the mutex
    const std::lock_guard<std::mutex> lock (mutex);
    dropped.swap (samples);
    order.clear();
}

juce::StringArray PreparedSampleCache::keys() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return order;
}

size_t PreparedSampleCache::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return samples.size();
}
