#pragma once

#include <array>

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

/** Splits a signal into low, mid and high bands with fourth-order Linkwitz-Riley filters; the low
    band passes an allpass at the upper split so that its phase matches the other two. */
struct ThreeBandCrossover
{
    using Bands = std::array<float, 3>;   // low, mid, high

    std::array<BiquadSection, 12> sections;

    Bands process (float x) noexcept;
    void clear() noexcept;
    bool tidy() noexcept;
};

void designThreeBandCrossover (ThreeBandCrossover& crossover, double lowSplit, double highSplit, double sampleRate) noexcept;

/** Two fourth-order Butterworth low-passes (two sections each) at the two split frequencies; the
    bands are taken as complements of them. */
struct BandLowPasses
{
    std::array<BiquadSection, 4> sections;

    ThreeBandCrossover::Bands split (float x) noexcept;
    void clear() noexcept;
    bool tidy() noexcept;
};

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept;
