#include "engine/StereoCrossover.h"

#include "engine/InsertDsp.h"

#include <algorithm>
#include <cmath>

namespace
{
void designButterworth (BiquadSection& s, double frequency, double sampleRate, bool highPass) noexcept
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

/** Runs a value through two sections, rounding to single precision after each. */
float pair (BiquadSection& first, BiquadSection& second, float x) noexcept
{
    return (float) second.process ((float) first.process (x));
}
} // namespace

bool BiquadSection::tidy() noexcept
{
    z1 = insertDsp::flushTiny (z1);
    z2 = insertDsp::flushTiny (z2);
    return std::isfinite (z1) && std::isfinite (z2);
}

void designButterworthLowPass (BiquadSection& section, double frequency, double sampleRate) noexcept
{
    designButterworth (section, frequency, sampleRate, false);
}

void designButterworthHighPass (BiquadSection& section, double frequency, double sampleRate) noexcept
{
    designButterworth (section, frequency, sampleRate, true);
}

ThreeBandCrossover::Bands ThreeBandCrossover::process (float x) noexcept
{
    auto& s = sections;
    const float low = pair (s[0], s[1], x);
    const float upper = pair (s[2], s[3], x);
    const float mid = pair (s[4], s[5], upper);
    const float high = pair (s[6], s[7], upper);
    const float lowAligned = pair (s[8], s[9], low) + pair (s[10], s[11], low);
    return { lowAligned, mid, high };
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

ThreeBandCrossover::Bands BandLowPasses::split (float x) noexcept
{
    auto& s = sections;
    const double low = s[1].process (s[0].process (x));
    const double rest = x - low;
    const double middle = s[3].process (s[2].process (rest));
    return { (float) low, (float) middle, (float) (rest - middle) };
}

void designBandLowPasses (BandLowPasses& set, double lowSplit, double highSplit, double sampleRate) noexcept
{
    for (int i : { 0, 1 })
    {
        designButterworthLowPass (set.sections[(size_t) i], lowSplit, sampleRate);
        designButterworthLowPass (set.sections[(size_t) i + 2], highSplit, sampleRate);
    }
}
