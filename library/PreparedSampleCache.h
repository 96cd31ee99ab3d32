#pragma once

#include "library/PreparedSample.h"

#include <map>
#include <mutex>
#include <vector>

/**
    Prepared samples by cache key, the oldest evicted first once the count or the audio bytes would
    pass their capacities. Its mutex is a leaf: nothing else is locked while it is held, and evicted
    samples are freed after it is released. Any thread but the audio thread.
*/
class PreparedSampleCache
{
public:
    /** The sample kept under the key, or null. */
    SharedPreparedSample find (const juce::String& key) const;

    /** Keeps the sample under the key unless another caller kept one there meanwhile. */
    void add (const juce::String& key, const SharedPreparedSample& sample);

    void clear();

    /** The keys, oldest first, and the number of samples kept. */
    juce::StringArray keys() const;
    size_t size() const;

    /** Calls visit for every kept sample, under the cache's mutex. */
    template <typename Visit>
    void forEach (Visit&& visit) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (const auto& entry : samples)
            visit (entry.second);
    }

private:
    mutable std::mutex mutex;
    std::map<juce::String, SharedPreparedSample> samples;
    juce::StringArray order;   // keys, oldest first
};
