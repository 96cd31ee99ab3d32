/*
 * Shifts audio in time into a second buffer, reusing a spare one where possible. The source is
 * never written, so others may go on reading it while the result is built.
 */
#include "engine/BufferRotation.h"

#include <algorithm>
#include <cstdlib>

SharedAudioBuffer bufferLike (const juce::AudioBuffer<float>& shape, SharedAudioBuffer& spare)
{
    // A use count of 1 means the caller's reference is the only one. Moving it out leaves the
    // caller's spare null, and its old samples stay until rotateInto clears them.
    if (spare != nullptr && spare.use_count() == 1 && spare->getNumChannels() == shape.getNumChannels()
        && spare->getNumSamples() == shape.getNumSamples())
        return std::move (spare);
    return makeSharedAudioBuffer (shape.getNumChannels(), shape.getNumSamples());
}

SharedAudioBuffer rotateInto (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap, SharedAudioBuffer& spare)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    auto out = bufferLike (buffer, spare);
    out->clear();
    if (n < 2)
        return out;

    if (wrap)
    {
        // Brings negative shifts into 0 to n - 1: with n = 4, a shift of -1 becomes 3.
        const auto s = (int) (((shift % n) + n) % n);
        for (int ch = 0; ch < channels; ++ch)
        {
            out->copyFrom (ch, s, buffer, ch, 0, n - s);
            out->copyFrom (ch, 0, buffer, ch, n - s, s);
        }
        return out;
    }

    // Tested before the cast to int, which could cut a large shift.
    if (shift <= -(int64_t) n || shift >= (int64_t) n)
        return out;

    const int s = (int) shift;
    // For n = 1000, shift 200 copies 800 frames from 0 to 200; shift -200 copies 800 from 200 to
    // 0.
    const int from = std::max (0, -s), to = std::max (0, s), len = n - std::abs (s);
    const int fade = std::min (48, len);
    for (int ch = 0; ch < channels; ++ch)
    {
        out->copyFrom (ch, to, buffer, ch, from, len);
        auto* d = out->getWritePointer (ch, to);
        for (int j = 0; j < fade; ++j)
            d[j] *= (float) j / (float) fade;
    }
    return out;
}

SharedAudioBuffer rotateBuffer (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap)
{
    SharedAudioBuffer none;
    return rotateInto (buffer, shift, wrap, none);
}
