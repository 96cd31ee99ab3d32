#pragma once

#include <array>
#include <cstddef>

/** One biquad section in transposed direct form II, double precision. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { z1 = z2 = 0.0; }

    /** Drops tiny memories; false when a memory is no longer finite. */
    bool tidy() noexcept;
};

/** RBJ Butterworth (Q 1/sqrt 2) sections at min(frequency, 0.45 x rate); memories kept. */
void designButterworthLowPass (BiquadSection& section, double frequency, double sampleRate) noexcept;
void designButterworthHighPass (BiquadSection& section, double frequency, double sampleRate) noexcept;

/** A fixed set of sections cleared and tidied together. */
template <std::size_t N>
struct BiquadSections
{
    std::array<BiquadSection, N> sections;

    void clear() noexcept
    {
        for (auto& s : sections)
            s.clear();
    }

    /** Drops tiny memories; false when some memory is no longer finite. */
    bool tidy() noexcept
    {
        bool finite = true;
        for (auto& s : sections)
            finite = s.tidy() && finite;
        return finite;
    }
};

/** Splits a signal into low, mid and high bands with fourth-order Linkwitz-Riley filters; the low
    band passes an allpass at the upper split so that its phase matches the other two. */
struct ThreeBandCrossover : BiquadSections<12>
{
    using Bands = std::array<float, 3>;   // low, mid, high

    Bands process (float x) noexcept;
};

void designThreeBandCrossover (ThreeBandCrossover& crossover, double lowSplit, double highSplit, double sampleRate) noexcept;

/** Two fourth-order Butterworth low-passes (two sections each) at the two split frequencies; the
    bands are taken as complements of them. */
struct BandLowPasses : BiquadSections<4>
{
    ThreeBandCrossover::Bands split (float x) noexcept;
};

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept;
