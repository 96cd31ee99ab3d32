#include "engine/StereoCrossover.h"

#include "engine/AvxDispatch.h"
#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

namespace
{
using FloatPair = float __attribute__ ((vector_size (8)));

void designButterworth (BiquadCoefficients& s, double frequency, double sampleRate, bool highPass) noexcept
{
    const double f = std::min (frequency, 0.45 * sampleRate);
    const double w0 = 2.0 * insertDsp::pi * f / sampleRate;
    const double cosW = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * 0.70710678118654752);
    const double a0 = 1.0 + alpha;
    const double edge = highPass ? (1.0 + cosW) / 2.0 : (1.0 - cosW) / 2.0;
    s.b0 = edge / a0;
    s.b1 = (highPass ? -2.0 * edge : 2.0 * edge) / a0;
    s.b2 = edge / a0;
    s.a1 = -2.0 * cosW / a0;
    s.a2 = (1.0 - alpha) / a0;
}

[[gnu::always_inline]] inline SamplePair roundedToFloat (SamplePair x) noexcept
{
    return __builtin_convertvector (__builtin_convertvector (x, FloatPair), SamplePair);
}

/** A pair section copied out for a pass over a block: its coefficients already side by side and
    its memories kept in registers. Computes exactly what Biquad<SamplePair>::process does. */
struct PassSection
{
    SamplePair b0, b1, b2, a1, a2, z1, z2;

    explicit PassSection (const BiquadPair& s) noexcept
        : b0 (pair (s.b0)), b1 (pair (s.b1)), b2 (pair (s.b2)), a1 (pair (s.a1)), a2 (pair (s.a2)), z1 (s.z1), z2 (s.z2)
    {
    }

    static SamplePair pair (double v) noexcept { return SamplePair { v, v }; }

    [[gnu::always_inline]] SamplePair process (SamplePair x) noexcept
    {
        const SamplePair y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void storeMemories (BiquadPair& s) const noexcept
    {
        s.z1 = z1;
        s.z2 = z2;
    }
};

/** Sections first..first+3 over a block, their memories kept in registers. */
template <std::size_t N, typename Body>
[[gnu::always_inline]] inline void passOfFour (std::array<BiquadPair, N>& sections, std::size_t first, int numSamples, Body body) noexcept
{
    PassSection s[] { PassSection (sections[first]), PassSection (sections[first + 1]),
                      PassSection (sections[first + 2]), PassSection (sections[first + 3]) };
    for (int i = 0; i < numSamples; ++i)
        body (s, i);
    for (std::size_t k = 0; k < 4; ++k)
        s[k].storeMemories (sections[first + k]);
}

using Double4 = double __attribute__ ((vector_size (32)));
using Float4 = float __attribute__ ((vector_size (16)));

/** Two pair sections side by side, the first's pair in the low half and the second's in the high:
    each half computes exactly what its PassSection would. Vectors go by reference: passed by
    value, their calling convention would differ between the baseline and the AVX build. */
struct QuadSection
{
    Double4 b0, b1, b2, a1, a2, z1, z2;

    QuadSection (const BiquadPair& low, const BiquadPair& high) noexcept
        : b0 { low.b0, low.b0, high.b0, high.b0 }, b1 { low.b1, low.b1, high.b1, high.b1 },
          b2 { low.b2, low.b2, high.b2, high.b2 }, a1 { low.a1, low.a1, high.a1, high.a1 },
          a2 { low.a2, low.a2, high.a2, high.a2 }, z1 { low.z1[0], low.z1[1], high.z1[0], high.z1[1] },
          z2 { low.z2[0], low.z2[1], high.z2[0], high.z2[1] }
    {
    }

    /** Runs x through the sections and rounds it to single precision, in place. */
    [[gnu::always_inline]] void processRounded (Double4& x) noexcept
    {
        const Double4 y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        x = __builtin_convertvector (__builtin_convertvector (y, Float4), Double4);
    }

    void storeMemories (BiquadPair& low, BiquadPair& high) const noexcept
    {
        low.z1 = SamplePair { z1[0], z1[1] };
        low.z2 = SamplePair { z2[0], z2[1] };
        high.z1 = SamplePair { z1[2], z1[3] };
        high.z2 = SamplePair { z2[2], z2[3] };
    }
};

/** Two chains of two sections over a block, first .. first + 1 and first + 2 .. first + 3, both
    reading the same input pair, each section's output rounded to single precision: side by side,
    one vector runs both. */
template <typename Input, typename Output>
[[gnu::always_inline]] inline void twoChains (std::array<BiquadPair, 12>& sections, std::size_t first, int numSamples,
                                              Input input, Output output) noexcept
{
    QuadSection one (sections[first], sections[first + 2]), two (sections[first + 1], sections[first + 3]);
    for (int i = 0; i < numSamples; ++i)
    {
        const SamplePair x = input (i);
        Double4 v = __builtin_shufflevector (x, x, 0, 1, 0, 1);
        one.processRounded (v);
        two.processRounded (v);
        output (i, SamplePair { v[0], v[1] }, SamplePair { v[2], v[3] });
    }
    one.storeMemories (sections[first], sections[first + 2]);
    two.storeMemories (sections[first + 1], sections[first + 3]);
}

// The two block loops, built for the baseline instruction set and for AVX (see AvxDispatch.h).
[[gnu::always_inline]] inline void runThreeBand (std::array<BiquadPair, 12>& sections, const SamplePair* x, BandBlocks bands,
                                                 int numSamples) noexcept
{
    // The low and upper splits first (the upper parked in the high band), then the low band's
    // alignment, then the upper split's two bands: each band's sections over the whole block.
    twoChains (sections, 0, numSamples, [&] (int i) { return x[i]; }, [&] (int i, SamplePair low, SamplePair upper) {
        bands.low[i] = low;
        bands.high[i] = upper;
    });
    twoChains (sections, 8, numSamples, [&] (int i) { return bands.low[i]; }, [&] (int i, SamplePair a, SamplePair b) {
        bands.low[i] = roundedToFloat (a + b);
    });
    twoChains (sections, 4, numSamples, [&] (int i) { return bands.high[i]; }, [&] (int i, SamplePair mid, SamplePair high) {
        bands.mid[i] = mid;
        bands.high[i] = high;
    });
}

void runThreeBandPlain (std::array<BiquadPair, 12>& sections, const SamplePair* x, BandBlocks bands, int numSamples) noexcept
{
    runThreeBand (sections, x, bands, numSamples);
}

QUILLMOTH_AVX_TARGET void runThreeBandAvx (std::array<BiquadPair, 12>& sections, const SamplePair* x, BandBlocks bands,
                                           int numSamples) noexcept
{
    runThreeBand (sections, x, bands, numSamples);
}

[[gnu::always_inline]] inline void runLowPasses (std::array<BiquadPair, 4>& sections, const SamplePair* x, BandBlocks bands,
                                                 int numSamples) noexcept
{
    passOfFour (sections, 0, numSamples, [&] (PassSection* s, int i) {
        const SamplePair low = s[1].process (s[0].process (x[i]));
        const SamplePair rest = x[i] - low;
        const SamplePair middle = s[3].process (s[2].process (rest));
        bands.low[i] = low;
        bands.mid[i] = middle;
        bands.high[i] = rest - middle;
    });
}

void runLowPassesPlain (std::array<BiquadPair, 4>& sections, const SamplePair* x, BandBlocks bands, int numSamples) noexcept
{
    runLowPasses (sections, x, bands, numSamples);
}

QUILLMOTH_AVX_TARGET void runLowPassesAvx (std::array<BiquadPair, 4>& sections, const SamplePair* x, BandBlocks bands,
                                           int numSamples) noexcept
{
    runLowPasses (sections, x, bands, numSamples);
}

double flushed (double v) noexcept { return insertDsp::flushTiny (v); }
SamplePair flushed (SamplePair v) noexcept { return SamplePair { insertDsp::flushTiny (v[0]), insertDsp::flushTiny (v[1]) }; }
bool isFiniteValue (double v) noexcept { return std::isfinite (v); }
bool isFiniteValue (SamplePair v) noexcept { return std::isfinite (v[0]) && std::isfinite (v[1]); }
} // namespace

template <typename Sample>
bool Biquad<Sample>::tidy() noexcept
{
    z1 = flushed (z1);
    z2 = flushed (z2);
    return isFiniteValue (z1) && isFiniteValue (z2);
}

template struct Biquad<double>;
template struct Biquad<SamplePair>;

void designButterworthLowPass (BiquadCoefficients& section, double frequency, double sampleRate) noexcept
{
    designButterworth (section, frequency, sampleRate, false);
}

void designButterworthHighPass (BiquadCoefficients& section, double frequency, double sampleRate) noexcept
{
    designButterworth (section, frequency, sampleRate, true);
}

void ThreeBandCrossover::process (const SamplePair* x, BandBlocks bands, int numSamples) noexcept
{
    if (processorHasAvx())
        runThreeBandAvx (sections, x, bands, numSamples);
    else
        runThreeBandPlain (sections, x, bands, numSamples);
}

void designThreeBandCrossover (ThreeBandCrossover& crossover, double lowSplit, double highSplit, double sampleRate) noexcept
{
    auto& s = crossover.sections;
    for (int i : { 0, 1 })
    {
        designButterworthLowPass (s[(size_t) i], lowSplit, sampleRate);
        designButterworthHighPass (s[(size_t) i + 2], lowSplit, sampleRate);
        designButterworthLowPass (s[(size_t) i + 4], highSplit, sampleRate);
        designButterworthHighPass (s[(size_t) i + 6], highSplit, sampleRate);
        designButterworthLowPass (s[(size_t) i + 8], highSplit, sampleRate);
        designButterworthHighPass (s[(size_t) i + 10], highSplit, sampleRate);
    }
}

void BandLowPasses::split (const SamplePair* x, BandBlocks bands, int numSamples) noexcept
{
    if (processorHasAvx())
        runLowPassesAvx (sections, x, bands, numSamples);
    else
        runLowPassesPlain (sections, x, bands, numSamples);
}

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept
{
    for (int i : { 0, 1 })
    {
        designButterworthLowPass (set.sections[(size_t) i], lowSplit, sampleRate);
        designButterworthLowPass (set.sections[(size_t) i + 2], highSplit, sampleRate);
    }
}
