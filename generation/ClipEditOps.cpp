/*
 * Renders one logged edit op over a buffer and returns the result. applyEditOp checks the input
 * and picks the helper for the op's type; the helpers write to a copy or to a spare buffer nobody
 * else holds, so buffers shared with undo steps keep their content. An op that cannot apply
 * returns the very pointer it was given, which callers compare to detect it. Ranges are fractions
 * of the length, turned into frames against the buffer at hand.
 */
#include "generation/ClipEditOps.h"

#include "generation/SliceVariation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Any non-finite value becomes 0, infinity included, because std::clamp would let a NaN through to
// the integer conversions.
double unitFraction (double x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, 0.0, 1.0) : 0.0;
}

/** A shift or offset parameter: beyond a whole length every result is the same. */
double unitShift (double c) noexcept
{
    // A NaN passes through here, so applyEditOp tests op.c before the slip and move ops use it.
    return std::clamp (c, -1.0, 1.0);
}

int roundedFrames (double fraction, int n) noexcept
{
    // Rounds to the nearest frame, where selectionToFrames and pasteFrame cut off: 0.29 of 10
    // frames is 3 here and 2 there.
    return (int) std::llround (fraction * n);
}

/** Weight of frame i of a range of cnt frames: 0 at both ends, 1 after ramp frames. */
float edgeRamp (int i, int cnt, int ramp) noexcept
{
    // At least 1, so a range too short for a ramp does not divide by zero. With 10 frames and a
    // ramp of 4, frame 2 weighs 0.5, frames 4 and 5 weigh 1, and frame 9 weighs 0.
    const auto r = (float) std::max (1, ramp);
    return std::min ((float) std::min (i, cnt - 1 - i) / r, 1.0f);
}

/** Frame i of x (len frames) stretched or squeezed to outLen frames by linear interpolation. */
float resampledAt (const float* x, int len, int outLen, int i) noexcept
{
    if (outLen < 2)
        return x[0];
    // First and last frames map onto each other. Going from 5 to 9 frames, frame 3 reads position
    // 4 * 3 / 8 = 1.5, halfway between x[1] and x[2]. One output frame would divide by zero, hence
    // the early return.
    const double p = (double) (len - 1) * i / (outLen - 1);
    const int k = std::min ((int) p, len - 1);
    const int k1 = std::min (k + 1, len - 1);
    return (float) (x[k] + ((double) x[k1] - x[k]) * (p - k));
}

/** The spare buffer when nobody else holds it and it has the shape, else a new one; unset. */
SharedAudioBuffer bufferLike (const juce::AudioBuffer<float>& shape, SharedAudioBuffer& spare)
{
    // A use count of 1 means the caller's spare is the only reference; writing to a buffer with
    // other holders would change audio they still use.
    if (spare != nullptr && spare.use_count() == 1 && spare->getNumChannels() == shape.getNumChannels()
        && spare->getNumSamples() == shape.getNumSamples())
        return std::move (spare);
    return makeSharedAudioBuffer (shape.getNumChannels(), shape.getNumSamples());
}

/** A copy of current to edit, in the spare buffer where it can be. */
SharedAudioBuffer workingCopy (const juce::AudioBuffer<float>& current, SharedAudioBuffer& spare)
{
    auto out = bufferLike (current, spare);
    out->makeCopyOf (current, true);
    return out;
}

bool hasAudio (const SharedAudioBuffer& b) noexcept
{
    return b != nullptr && b->getNumSamples() > 0 && b->getNumChannels() > 0;
}

void scaleRange (juce::AudioBuffer<float>& out, FrameRange r, float target, int ramp, bool flat)
{
    const int cnt = r.count();
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        auto* d = out.getWritePointer (ch, r.start);
        // The factor moves from 1 at the edges to target inside, which avoids a step in level: a
        // target of 0.5 at weight 0.5 gives 0.75. With flat set, the target applies from the first
        // frame to the last.
        for (int i = 0; i < cnt; ++i)
            d[i] *= 1.0f + (target - 1.0f) * (flat ? 1.0f : edgeRamp (i, cnt, ramp));
    }
}

float peakOf (const juce::AudioBuffer<float>& b, FrameRange r)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, r.start, r.count()));
    return peak;
}

float gainFactor (float dB) noexcept
{
    // Levels at or below gainSilenceDb give exactly 0 and levels above the boost limit are held at
    // it. In between, -6 dB gives about 0.501.
    if (dB < gainSilenceDb)
        return 0.0f;
    const float m = std::min (dB, gainBoostLimitDb);
    return m > gainSilenceDb ? std::pow (10.0f, m / 20.0f) : 0.0f;
}

SharedAudioBuffer pasteInto (const EditOp& op, const juce::AudioBuffer<float>& current,
                             const SharedAudioBuffer& sourceState, SharedAudioBuffer& spare)
{
    const int n = current.getNumSamples();
    const int dest = pasteFrame (op.c, n);
    auto out = workingCopy (current, spare);

    if (hasAudio (sourceState))
    {
        const auto r = selectionToFrames (op.a, op.b, sourceState->getNumSamples());
        // A view onto the source state's samples, without a copy. The constructor wants non-const
        // pointers, but the samples are only read.
        const juce::AudioBuffer<float> range (const_cast<float* const*> (sourceState->getArrayOfReadPointers()),
                                              sourceState->getNumChannels(), r.start, r.count());
        writePasteMaterial (*out, range, dest);
        return out;
    }

    const auto& clip = *op.clip;
    const int len = clip.getNumSamples();
    // Without the source state, the clip is stretched to the length its range has in this buffer.
    // A range of 0 to 0.5 in 1000 frames gives L = 500; pasted at frame 750, only the first 250 of
    // these are written.
    const int L = std::max (1, roundedFrames (std::abs (unitFraction (op.b) - unitFraction (op.a)), n));
    const int d = std::min (L, n - dest);
    for (int t = 0; t < out->getNumChannels(); ++t)
    {
        const auto* x = clip.getReadPointer (std::min (t, clip.getNumChannels() - 1));
        auto* o = out->getWritePointer (t, dest);
        for (int i = 0; i < d; ++i)
            o[i] = resampledAt (x, len, L, i);
    }
    return out;
}

SharedAudioBuffer moveRange (const EditOp& op, const juce::AudioBuffer<float>& current, SharedAudioBuffer& spare)
{
    const int n = current.getNumSamples();
    const double lo = std::min (unitFraction (op.a), unitFraction (op.b));
    const double hi = std::max (unitFraction (op.a), unitFraction (op.b));
    const int start = std::clamp (roundedFrames (lo, n), 0, n - 1);
    const int end = std::clamp (roundedFrames (hi, n), start + 1, n);
    const int cnt = end - start;
    // The range keeps its length and stops at the buffer's ends: frames 200 to 400 of 1000 moved
    // by 0.7 would start at 900, but land at 800.
    const int dest = std::clamp (start + roundedFrames (unitShift (op.c), n), 0, n - cnt);
    const int ramp = std::min (cnt / 2, 24);

    auto out = workingCopy (current, spare);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        const auto* in = current.getReadPointer (ch, start);
        auto* o = out->getWritePointer (ch);
        // The old place is silenced before the moved frames are written, as the two may overlap.
        // Reading from current keeps the material intact.
        std::fill (o + start, o + end, 0.0f);
        for (int i = 0; i < cnt; ++i)
            o[dest + i] = in[i] * edgeRamp (i, cnt, ramp);
    }
    return out;
}

SharedAudioBuffer mixInto (const EditOp& op, const juce::AudioBuffer<float>& current, SharedAudioBuffer& spare)
{
    const auto r = selectionToFrames (op.a, op.b, current.getNumSamples());
    const int cnt = r.count();
    const int ramp = std::min (cnt / 2, 64);
    const auto& clip = *op.clip;
    auto out = workingCopy (current, spare);
    for (int t = 0; t < out->getNumChannels(); ++t)
    {
        // Output channels beyond the clip's last one reuse that last one, so a mono clip reaches
        // both sides of a stereo buffer.
        const auto* x = clip.getReadPointer (std::min (t, clip.getNumChannels() - 1));
        auto* o = out->getWritePointer (t, r.start);
        for (int i = 0; i < cnt; ++i)
            o[i] += resampledAt (x, clip.getNumSamples(), cnt, i) * edgeRamp (i, cnt, ramp);
    }
    return out;
}

SharedAudioBuffer editRange (const EditOp& op, const SharedAudioBuffer& current, SharedAudioBuffer& spare)
{
    const int n = current->getNumSamples();
    const auto r = selectionToFrames (op.a, op.b, n);
    const int cnt = r.count();

    if (op.type == editOpNormalize)
    {
        const float peak = peakOf (*current, r);
        if (! (peak >= 0.0001f))
            return current;
        auto out = workingCopy (*current, spare);
        // A peak of 0.5 gives a factor of 1.782; a peak of 0.01 would need 89.1 and is held at 16.
        // A range covering the whole buffer skips the ramps, which would leave its ends at their
        // old level.
        scaleRange (*out, r, std::min (0.891f / peak, 16.0f), std::min (cnt / 2, 96), cnt == n);
        return out;
    }
    if (op.type == editOpGain)
    {
        if (! std::isfinite (op.c))
            return current;
        auto out = workingCopy (*current, spare);
        scaleRange (*out, r, gainFactor ((float) op.c), std::min (cnt / 2, 64), false);
        return out;
    }

    auto out = workingCopy (*current, spare);
    for (int ch = 0; ch < out->getNumChannels(); ++ch)
    {
        auto* d = out->getWritePointer (ch);
        // Only silence and reverse get this far, so the other branch is the reverse.
        if (op.type == editOpSilence)
            std::fill (d + r.start, d + r.end, 0.0f);
        else
            std::reverse (d + r.start, d + r.end);
    }
    return out;
}
} // namespace

FrameRange selectionToFrames (double a, double b, int n) noexcept
{
    if (n < 1)
        return {};
    const double lo = std::min (unitFraction (a), unitFraction (b)), hi = std::max (unitFraction (a), unitFraction (b));
    // The range holds at least one frame and stays inside the buffer: with 100 frames and both
    // ends at 1.0, start is 99 and end is 100.
    const int start = std::clamp ((int) (lo * n), 0, n - 1);
    const int end = std::clamp ((int) (hi * n), start + 1, n);
    return { start, end };
}

int pasteFrame (double position, int n) noexcept
{
    // Position 1.0 names the last frame rather than one past it.
    return std::clamp ((int) (unitFraction (position) * n), 0, std::max (0, n - 1));
}

void writePasteMaterial (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& material, int dest)
{
    // Material running past the buffer's end is cut off, never wrapped; dest must not be negative.
    const int d = std::min (material.getNumSamples(), buffer.getNumSamples() - dest);
    if (d <= 0 || material.getNumChannels() < 1)
        return;
    for (int t = 0; t < buffer.getNumChannels(); ++t)
        buffer.copyFrom (t, dest, material, std::min (t, material.getNumChannels() - 1), 0, d);
}

namespace
{
SharedAudioBuffer rotateInto (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap, SharedAudioBuffer& spare)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    auto out = bufferLike (buffer, spare);
    // A reused spare still holds old samples, and the frames a shift uncovers must be silent.
    out->clear();
    if (n < 2)
        return out;

    if (wrap)
    {
        // The second modulo brings negative shifts into range: -3 on 10 frames gives 7, so the
        // first three frames end up last.
        const auto s = (int) (((shift % n) + n) % n);
        for (int ch = 0; ch < channels; ++ch)
        {
            out->copyFrom (ch, s, buffer, ch, 0, n - s);
            out->copyFrom (ch, 0, buffer, ch, n - s, s);
        }
        return out;
    }

    // Compared in 64 bits before narrowing to int; a shift of a whole length or more leaves only
    // silence.
    if (shift <= -(int64_t) n || shift >= (int64_t) n)
        return out;

    const int s = (int) shift;
    // Shifting 10 frames by -3 copies 7 frames from 3 to 0; shifting by 3 copies 7 frames from 0
    // to 3. The fade-in then softens the new start of the material.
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
} // namespace

SharedAudioBuffer rotateBuffer (const juce::AudioBuffer<float>& buffer, int64_t shift, bool wrap)
{
    SharedAudioBuffer none;
    return rotateInto (buffer, shift, wrap, none);
}

SharedAudioBuffer applyEditOp (const EditOp& op, const SharedAudioBuffer& current, const SharedAudioBuffer& unedited,
                               const SharedAudioBuffer& sourceState, int loopBars, SharedAudioBuffer spare)
{
    // The helpers rely on this check for at least two frames and one channel.
    if (current == nullptr || current->getNumSamples() < 2 || current->getNumChannels() < 1)
        return current;

    const int n = current->getNumSamples();
    switch (op.type)
    {
        case editOpRestore:
            // Returns the unedited buffer itself, not a copy, so the result must not be written
            // to.
            return hasAudio (unedited) ? unedited : current;

        case editOpSlip:
            if (! std::isfinite (op.c))
                return current;
            return rotateInto (*current, roundedFrames (unitShift (op.c), n), false, spare);

        case editOpFlip:
        {
            if (! hasAudio (sourceState))
                return current;
            auto variation = makeSliceVariation (*sourceState, loopBars, op.seed);
            if (variation.getNumSamples() < 1)
                return current;
            return std::make_shared<juce::AudioBuffer<float>> (std::move (variation));
        }

        case editOpPaste:
            // Either source will do; pasteInto prefers the source state and uses op.clip without
            // it.
            if (! hasAudio (sourceState) && ! hasAudio (op.clip))
                return current;
            return pasteInto (op, *current, sourceState, spare);

        case editOpMove:
            if (n < 4 || ! std::isfinite (op.c))
                return current;
            return moveRange (op, *current, spare);

        case editOpMix:
            if (! hasAudio (op.clip))
                return current;
            return mixInto (op, *current, spare);

        case editOpSilence:
        case editOpReverse:
        case editOpNormalize:
        case editOpGain:
            return editRange (op, current, spare);

        default:
            return current;
    }
}
