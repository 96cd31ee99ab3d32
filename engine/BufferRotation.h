#pragma once

#include "engine/SharedAudioBuffer.h"

#include <cstdint>

/** A buffer of the shape's size: the spare when it fits and nobody else holds it, else a new one. */
SharedAudioBuffer bufferLike (const juce::AudioBuffer<float>& shape, SharedAudioBuffer& spare);

/** A new buffer shifted by shift frames (positive = later). With wrap it is a circular shift;
    without, the gap is silent and the first 48 audible frames fade in. */
SharedAudioBuffer rotateBuffer (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap);

/** As rotateBuffer, in the spare buffer where it can be. */
SharedAudioBuffer rotateInto (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap, SharedAudioBuffer& spare);
