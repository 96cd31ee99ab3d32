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
        distance = std::min (std::max (distance, 1.0), (double) (length - 1));
        double p = writeIndex - distance;
        if (p < 0.0)
            p += length;
        const int i = std::min ((int) p, length - 1);
        const double t = p - i;
        const int next = i + 1 < length ? i + 1 : 0;
        if (filled < length)
            return valueAt (i) * (1.0 - t) + valueAt (next) * t;
        return samples[(size_t) i] * (1.0 - t) + samples[(size_t) next] * t;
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

private:
    /** A sample, or silence when it was written before the last clear. */
    double valueAt (int index) const noexcept
    {
        int age = writeIndex - index;
        if (age <= 0)
            age += length;
        return age <= filled ? samples[(size_t) index] : 0.0;
    }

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
