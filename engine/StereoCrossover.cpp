#include "engine/StereoCrossover.h"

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

SamplePair roundedToFloat (SamplePair x) noexcept
{
    return __builtin_convertvector (__builtin_convertvector (x, FloatPair), SamplePair);
}

/** Runs a pair through two sections, rounding to single precision after each. */
SamplePair twoSections (BiquadPair& first, BiquadPair& second, SamplePair x) noexcept
{
    return roundedToFloat (second.process (roundedToFloat (first.process (x))));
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

BandPairs ThreeBandCrossover::process (SamplePair x) noexcept
{
    auto& s = sections;
    const SamplePair low = twoSections (s[0], s[1], x);
    const SamplePair upper = twoSections (s[2], s[3], x);
    const SamplePair lowAligned = roundedToFloat (twoSections (s[8], s[9], low) + twoSections (s[10], s[11], low));
    return { lowAligned, twoSections (s[4], s[5], upper), twoSections (s[6], s[7], upper) };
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

BandPairs BandLowPasses::split (SamplePair x) noexcept
{
    auto& s = sections;
    const SamplePair low = s[1].process (s[0].process (x));
    const SamplePair rest = x - low;
    const SamplePair middle = s[3].process (s[2].process (rest));
    return { low, middle, rest - middle };
}

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept
{
    for (int i : { 0, 1 })
    {
        designButterworthLowPass (set.sections[(size_t) i], lowSplit, sampleRate);
        designButterworthLowPass (set.sections[(size_t) i + 2], highSplit, sampleRate);
    }
}
