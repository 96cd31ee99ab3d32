#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

/** Audio shared by reference count between lane records, snapshots, caches and workers. */
using SharedAudioBuffer = std::shared_ptr<juce::AudioBuffer<float>>;

/** A new shared buffer of the given shape, its samples zeroed. Large ones keep their samples in a
    mapping of their own, so that freeing them gives the pages back to the system at once instead of
    leaving them in the allocator's retained heap (long loops come and go with every generation). */
SharedAudioBuffer makeSharedAudioBuffer (int channels, int frames);

/** A new shared buffer holding a copy of `source`, made as makeSharedAudioBuffer makes one. */
SharedAudioBuffer makeSharedAudioCopy (const juce::AudioBuffer<float>& source);
