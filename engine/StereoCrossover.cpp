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

/** Runs a pair through two sections, rounding to single precision after each. */
[[gnu::always_inline]] inline SamplePair twoSections (PassSection& first, PassSection& second, SamplePair x) noexcept
{
    return roundedToFloat (second.process (roundedToFloat (first.process (x))));
}

/** Sections first..first+3 as two chains of two over a block: both chains read the same input,
    which keeps two recursions in flight while each one's memories fit in registers. */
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

// The two block loops, built for the baseline instruction set and for AVX (see AvxDispatch.h).
[[gnu::always_inline]] inline void runThreeBand (std::array<BiquadPair, 12>& sections, const SamplePair* x, BandBlocks bands,
                                                 int numSamples) noexcept
{
    // The low and upper splits first (the upper parked in the high band), then the low band's
    // alignment, then the upper split's two bands: each band's sections over the whole block.
    passOfFour (sections, 0, numSamples, [&] (PassSection* s, int i) {
        bands.low[i] = twoSections (s[0], s[1], x[i]);
        bands.high[i] = twoSections (s[2], s[3], x[i]);
    });
    passOfFour (sections, 8, numSamples, [&] (PassSection* s, int i) {
        const SamplePair low = bands.low[i];
        bands.low[i] = roundedToFloat (twoSections (s[0], s[1], low) + twoSections (s[2], s[3], low));
    });
    passOfFour (sections, 4, numSamples, [&] (PassSection* s, int i) {
        const SamplePair upper = bands.high[i];
        bands.mid[i] = twoSections (s[0], s[1], upper);
        bands.high[i] = twoSections (s[2], s[3], upper);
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
