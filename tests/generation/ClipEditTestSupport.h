#pragma once

#include "engine/EditOp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace clipfixtures
{
/** A buffer whose samples come from a function of (channel, frame). */
inline SharedAudioBuffer bufferOf (int channels, int frames, const std::function<float (int, int)>& value)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, value (c, i));
    return b;
}

/** Frame i holds i + 1 (and -(i + 1) on a second channel): every frame tells where it came from. */
inline SharedAudioBuffer countingBuffer (int frames, int channels = 1)
{
    return bufferOf (channels, frames, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (i + 1); });
}

/** Seeded noise in -0.5..0.5. */
inline SharedAudioBuffer noiseBuffer (int frames, int channels, juce::int64 seed)
{
    juce::Random random (seed);
    return bufferOf (channels, frames, [&random] (int, int) { return random.nextFloat() - 0.5f; });
}

inline std::vector<float> channelOf (const juce::AudioBuffer<float>& b, int channel = 0)
{
    const auto* d = b.getReadPointer (channel);
    return { d, d + b.getNumSamples() };
}

/** Bit-for-bit equality of two buffers. */
inline bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

inline EditOp makeOp (int32_t type, double a = 0.0, double b = 0.0, double c = 0.0, int32_t src = -1,
                      SharedAudioBuffer clip = {}, int64_t seed = 0)
{
    EditOp op;
    op.type = type;
    op.a = a;
    op.b = b;
    op.c = c;
    op.src = src;
    op.clip = std::move (clip);
    op.seed = seed;
    return op;
}
} // namespace clipfixtures
