/*
 * Turns EQ band settings into cascades of biquad sections and evaluates their magnitude response.
 * designEqBand clamps the raw band, returns an empty filter when there is nothing to do, and
 * otherwise builds one, two or four sections for a cut and a single one for the other types. The
 * response functions sum those sections in dB. Nothing is kept between calls, and the default sets
 * come from a constant table.
 */
#include "engine/EqBand.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
struct DefaultBandRow
{
    float freq;
    float q;
    int32_t type;
    int32_t slope;
    bool on;
};

// Flat as it stands: the low cut is off, and the other rows are gain types that start at 0 dB, for
// which designEqBand returns no sections.
constexpr DefaultBandRow defaultBandRows[eqBandsPerSet] = {
    { 30.0f, 0.707f, eqLowCut, 2, false },
    { 150.0f, 1.0f, eqBell, 0, true },
    { 350.0f, 1.0f, eqBell, 0, true },
    { 800.0f, 1.0f, eqBell, 0, true },
    { 1800.0f, 1.0f, eqBell, 0, true },
    { 4000.0f, 1.0f, eqBell, 0, true },
    { 8000.0f, 1.0f, eqBell, 0, true },
    { 12000.0f, 0.707f, eqHighShelf, 0, true },
};
} // namespace

EqBand initEqBand()
{
    return {};
}

EqBandSet defaultEqBandSet()
{
    EqBandSet set;
    for (int i = 0; i < eqBandsPerSet; ++i)
    {
        const auto& row = defaultBandRows[i];
        // Filled by position, so the order must follow the fields of EqBand; the two zeros are
        // gainDb and reserved.
        set[(size_t) i] = EqBand { row.freq, 0.0f, row.q, row.type, row.slope, 0, row.on };
    }
    return set;
}

EqBandSets defaultEqBandSets()
{
    EqBandSets sets;
    sets.fill(defaultEqBandSet());
    return sets;
}

namespace
{
// Butterworth pole-pair Qs of the cut cascades; the last one takes the band's resonance.
constexpr double butterworthTwo[2] = { 0.5412, 1.3066 };
constexpr double butterworthFour[4] = { 0.5098, 0.6013, 0.9, 2.5629 };
constexpr double butterworthReferenceQ = 0.7071;
constexpr double minimumDesignRate = 8000.0;
constexpr double maximumFrequencyShare = 0.45;

/** v when it is above lo (NaN is not), then at most hi. */
float clampAbove (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

int32_t clampIndex (int32_t v, int32_t lo, int32_t hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool isGainType (int32_t type) noexcept
{
    return type == eqLowShelf || type == eqBell || type == eqHighShelf;
}

BiquadSection normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

BiquadSection cutSection (bool highPass, double cosW, double sinW, double q) noexcept
{
    const double alpha = sinW / (2.0 * q);
    const double b0 = highPass ? (1.0 + cosW) * 0.5 : (1.0 - cosW) * 0.5;
    const double b1 = highPass ? -(1.0 + cosW) : 1.0 - cosW;
    return normalised (b0, b1, b0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
}

BiquadSection gainSection (int32_t type, double cosW, double sinW, double q, double gainDb) noexcept
{
    const double alpha = sinW / (2.0 * q);
    // a is the square root of the linear gain. At the centre of a bell the response is (alpha * a)
    // / (alpha / a) = a * a, so 12 dB gives a = 1.995 and a peak gain of 3.98.
    const double a = std::pow (10.0, gainDb / 40.0);
    if (type == eqNotch)
        return normalised (1.0, -2.0 * cosW, 1.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha);
    if (type == eqBell)
        return normalised (1.0 + alpha * a, -2.0 * cosW, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosW, 1.0 - alpha / a);

    const double root = 2.0 * std::sqrt (a) * alpha;
    const double sign = type == eqLowShelf ? 1.0 : -1.0;   // the high shelf mirrors the cos terms
    return normalised (a * ((a + 1.0) - sign * (a - 1.0) * cosW + root),
                       sign * 2.0 * a * ((a - 1.0) - sign * (a + 1.0) * cosW),
                       a * ((a + 1.0) - sign * (a - 1.0) * cosW - root),
                       (a + 1.0) + sign * (a - 1.0) * cosW + root,
                       -sign * 2.0 * ((a - 1.0) + sign * (a + 1.0) * cosW),
                       (a + 1.0) + sign * (a - 1.0) * cosW - root);
}
} // namespace

EqBand clampEqBand (const EqBand& band) noexcept
{
    EqBand b = band;
    b.freq = clampAbove (band.freq, 20.0f, 20000.0f);
    b.gainDb = clampAbove (band.gainDb, -60.0f, 24.0f);
    b.q = clampAbove (band.q, 0.2f, 10.0f);
    b.type = clampIndex (band.type, eqLowCut, eqHighCut);
    b.slope = clampIndex (band.slope, 0, 2);
    b.reserved = clampIndex (band.reserved, 0, 4);
    return b;
}

int clampEqSetIndex (int set) noexcept
{
    return clampIndex (set, 0, eqBandSetCount - 1);
}

float adaptiveQ (const EqBand& band, bool adaptive) noexcept
{
    if (! adaptive || ! isGainType (band.type))
        return band.q;
    // Q grows by 1/24 of itself per dB of boost or cut: q 1 at 12 dB gives 1.5, while q 10 at -60
    // dB would give 35 and stops at 20.
    return std::min (20.0f, band.q * (1.0f + std::abs (band.gainDb) / 24.0f));
}

EqBandFilter designEqBand (const EqBand& raw, double sampleRate, bool adaptive) noexcept
{
    EqBandFilter filter;
    const EqBand band = clampEqBand (raw);
    // The negated >= makes a NaN rate yield the empty filter too. Notches and cuts are exempt from
    // the gain test because they act whatever their gain.
    if (! band.on || (isGainType (band.type) && std::abs (band.gainDb) < 0.01f) || ! (sampleRate >= minimumDesignRate))
        return filter;

    // Keeps w0 below pi, where sinW reaches 0 and the sections degenerate: at 44100 Hz a 20000 Hz
    // band is designed at 19845 Hz.
    const double f = std::min ((double) band.freq, maximumFrequencyShare * sampleRate);
    const double w0 = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
    const double cosW = std::cos (w0), sinW = std::sin (w0);

    if (band.type == eqLowCut || band.type == eqHighCut)
    {
        const int n = band.slope == 0 ? 1 : (band.slope == 1 ? 2 : 4);
        const double* qs = n == 2 ? butterworthTwo : butterworthFour;
        for (int i = 0; i < n; ++i)
        {
            double q = n == 1 ? (double) band.q : qs[i];
            // Only the last section, the one with the highest Q, carries the resonance. A q of
            // 0.7071 leaves the Butterworth shape; 1.4142 at slope 2 doubles 2.5629 to 5.1258. A
            // single section takes the band's q directly.
            if (n > 1 && i == n - 1)
                q *= band.q / butterworthReferenceQ;
            filter.sections[(size_t) i] = cutSection (band.type == eqLowCut, cosW, sinW, q);
        }
        filter.sectionCount = n;
        return filter;
    }

    filter.sections[0] = gainSection (band.type, cosW, sinW, adaptiveQ (band, adaptive), band.gainDb);
    filter.sectionCount = 1;
    return filter;
}

double eqFilterResponseDb (const EqBandFilter& filter, double frequency, double sampleRate) noexcept
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    double db = 0.0;
    for (int i = 0; i < filter.sectionCount; ++i)
    {
        const auto& s = filter.sections[(size_t) i];
        const double num = std::norm (s.b0 + s.b1 * z1 + s.b2 * z2);
        const double den = std::norm (1.0 + s.a1 * z1 + s.a2 * z2);
        // std::norm is the squared magnitude, hence 10 and not 20. The inner floor prevents a
        // division by zero, the outer one the log of 0 at a notch centre, so a section reads no
        // lower than -300 dB.
        db += 10.0 * std::log10 (std::max (num / std::max (den, 1.0e-30), 1.0e-30));
    }
    return db;
}

double eqBandResponseDb (const EqBand& band, double frequency, double sampleRate, bool adaptive) noexcept
{
    return eqFilterResponseDb (designEqBand (band, sampleRate, adaptive), frequency, sampleRate);
}
