#pragma once

#include "engine/BiquadCoefficients.h"

#include <array>
#include <cstddef>

/** RBJ Butterworth (Q 1/sqrt 2) designs at min(frequency, 0.45 x rate); memories are kept. */
void designButterworthLowPass (BiquadCoefficients& section, double frequency, double sampleRate) noexcept;
void designButterworthHighPass (BiquadCoefficients& section, double frequency, double sampleRate) noexcept;

/** One biquad section in transposed direct form II over any sample type (a double or a pair). */
template <typename Sample>
struct Biquad : BiquadCoefficients
{
    Sample z1 {}, z2 {};

    Sample process (Sample x) noexcept
    {
        const Sample y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { z1 = z2 = Sample {}; }

    /** Drops tiny memories; false when a memory is no longer finite. */
    bool tidy() noexcept;
};

using StereoBiquadSection = Biquad<double>;
using BiquadPair = Biquad<SamplePair>;

/** A fixed set of pair sections cleared and tidied together. */
template <std::size_t N>
struct BiquadPairs
{
    std::array<BiquadPair, N> sections;

    void clear() noexcept
    {
        for (auto& s : sections)
            s.clear();
    }

    bool tidy() noexcept
    {
        bool finite = true;
        for (auto& s : sections)
            finite = s.tidy() && finite;
        return finite;
    }
};

/** Where a block's low, mid and high bands of both signals go, each as long as the block. */
struct BandBlocks
{
    SamplePair* low;
    SamplePair* mid;
    SamplePair* high;
};

/** Splits two signals into low, mid and high bands with fourth-order Linkwitz-Riley filters; the
    low band passes an allpass at the upper split so that its phase matches the other two. Each
    section's output is rounded to single precision before the next. */
struct ThreeBandCrossover : BiquadPairs<12>
{
    void process (const SamplePair* x, BandBlocks bands, int numSamples) noexcept;
};

void designThreeBandCrossover (ThreeBandCrossover& crossover, double lowSplit, double highSplit, double sampleRate) noexcept;

/** Two fourth-order Butterworth low-passes (two sections each) at the two split frequencies; the
    bands are taken as complements of them. */
struct BandLowPasses : BiquadPairs<4>
{
    void split (const SamplePair* x, BandBlocks bands, int numSamples) noexcept;
};

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept;
