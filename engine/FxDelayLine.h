#pragma once

#include "platform/ZeroedMemory.h"

#include <algorithm>
#include <cmath>

/** Coefficient of a one-pole low-pass at a corner frequency, limited to 1 Hz .. 0.45 x rate. */
inline double onePoleCoefficient (double hz, double sampleRate) noexcept
{
    const double limited = std::max (1.0, std::min (std::isfinite (hz) ? hz : 1.0, 0.45 * sampleRate));
    return 1.0 - std::exp (-2.0 * 3.14159265358979323846 * limited / sampleRate);
}

/** A slot parameter, or a fallback when it is not a finite number. */
inline double finiteOr (float value, double fallback) noexcept
{
    return std::isfinite (value) ? (double) value : fallback;
}

/** Filter states this small are set to zero, so that silence never decays into denormals. */
inline double flushTiny (double v) noexcept
{
    return std::abs (v) < 1.0e-20 ? 0.0 : v;
}

/**
    A ring of floats for the time effects. It is sized only while preparing for playback; reads
    look back from the write position by a distance that is always clamped to the ring, so no
    setting, tempo or sample rate can read outside it. Clearing takes no time whatever the ring's
    size: what was written before reads as silence until it has been overwritten, so a whole
    lane's tails can be cut on the audio thread without a burst of work.
*/
class FxDelayLine
{
public:
    /** Sizes and clears the ring; a ring that cannot be allocated is left empty (and reads 0). A
        ring of the same size is kept: clearing makes its old content read as silence. */
    void setSize (int newLength)
    {
        newLength = std::max (newLength, 0);
        if (newLength != length || samples == nullptr)
        {
            samples.reset();
            samples = allocateZeroedFloats ((size_t) newLength);
            length = samples != nullptr ? newLength : 0;
        }
        writeIndex = 0;
        filled = 0;
    }

    void clear() noexcept { filled = 0; }

    int size() const noexcept { return length; }

    /** The value written `distance` samples ago (1 .. size - 1), linearly interpolated. */
    double readInterpolated (double distance) const noexcept
    {
        if (length < 2)
            return 0.0;
        const Walk walk { samples.get(), length, writeIndex, filled };
        const auto tap = walk.tap (distance);
        return walk.full() ? walk.read<true> (samples.get(), tap) : walk.read<false> (samples.get(), tap);
    }

    /** The value written `distance` samples ago (0 .. size): 0 is the value just written, the
        full size the oldest one, about to be overwritten. */
    float readBack (int distance) const noexcept
    {
        if (length < 1)
            return 0.0f;
        distance = std::min (std::max (distance, 0), length);
        if (distance > filled)
            return 0.0f;
        int i = writeIndex - distance;
        if (i < 0)
            i += length;
        return samples[(size_t) i];
    }

    void write (float value) noexcept
    {
        if (length > 0)
            samples[(size_t) writeIndex] = value;
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
        if (filled < length)
            ++filled;
    }

    size_t bytes() const noexcept { return (size_t) length * sizeof (float); }

    /** The ring as a stage's sample loop walks it by raw index: the loop reads and writes the
        samples itself, moving the position and the count written since the last clear as
        advance() would, and hands the walk back with finishWalk() after the block. */
    struct Walk
    {
        float* samples;
        int length;
        int position;
        int filled;

        bool full() const noexcept { return filled >= length; }

        void advance() noexcept
        {
            if (++position >= length)
                position = 0;
            if (filled < length)
                ++filled;
        }

        /** Whether the slot at index still holds what was written since the last clear. */
        bool holdsWritten (int index) const noexcept
        {
            int age = position - index;
            if (age <= 0)
                age += length;
            return age <= filled;
        }

        /** The two slots around a read `distance` samples back (clamped to 1 .. length - 1) and
            the weight of the later one. */
        struct Tap
        {
            int at, next;
            double weight;
        };

        Tap tap (double distance) const noexcept
        {
            distance = std::min (std::max (distance, 1.0), (double) (length - 1));
            double p = position - distance;
            if (p < 0.0)
                p += length;
            const int at = std::min ((int) p, length - 1);
            return { at, at + 1 < length ? at + 1 : 0, p - at };
        }

        /** The interpolated read at a tap of a ring that moves with this walk; a full walk skips
            the check for slots written before the last clear. */
        template <bool full>
        double read (const float* ring, Tap t) const noexcept
        {
            if (full)
                return ring[t.at] * (1.0 - t.weight) + ring[t.next] * t.weight;
            return (holdsWritten (t.at) ? ring[t.at] : 0.0) * (1.0 - t.weight) + (holdsWritten (t.next) ? ring[t.next] : 0.0) * t.weight;
        }
    };

    Walk startWalk() noexcept { return { samples.get(), length, writeIndex, filled }; }

    void finishWalk (const Walk& walk) noexcept
    {
        writeIndex = walk.position;
        filled = walk.filled;
    }

private:
    ZeroedFloats samples;
    int length = 0;
    int writeIndex = 0;
    int filled = 0;   // samples written since the last clear, at most the length
};

/** The rate the time effects size their lines for: a host rate that is not a positive finite
    number keeps the previous one, and lines never grow beyond what 768 kHz needs. */
inline double usableLineRate (double requested, double previous) noexcept
{
    return std::isfinite (requested) && requested > 0.0 ? requested : previous;
}

constexpr double maxLineSampleRate = 768000.0;
