/*
 * Checks the steps of pitch estimation on signals whose answer is known: the transform, the
 * reduction to a quarter of the rate, the pitch of a single tone and the notes of a chord. The
 * transform is compared with a plain version written here, bit for bit. Input that cannot be
 * measured must give a fixed refusal value or an empty result.
 */
#include "generation/PitchEstimation.h"
#include "library/SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double rate = 44100.0;

using Spectrum = std::vector<std::complex<float>>;

/** The transform computed the plain way: every butterfly recomputes its twiddle angle. */
void fftRecomputingAngles (Spectrum& x)
{
    const size_t n = x.size();
    // Puts the input in bit-reversed order, with j counting from the top bit down: for n = 8, i =
    // 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j moves each pair once; a second swap
    // would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t m = 2; m <= n; m <<= 1)
        for (size_t g = 0; g < n; g += m)
            for (size_t k = 0; k < m / 2; ++k)
            {
                const double angle = -2.0 * 3.14159265358979323846 * (double) k / (double) m;
                // The angle is computed in double and rounded to float only here. The exact
                // comparison depends on this rounding and on the order of the operations below.
                const float wr = (float) std::cos (angle), wi = (float) std::sin (angle);
                const auto u = x[g + k + m / 2];
                const std::complex<float> t (wr * u.real() - wi * u.imag(), wr * u.imag() + wi * u.real());
                // Keeps the old value, because the next line overwrites it and the upper half
                // still needs it.
                const auto lower = x[g + k];
                x[g + k] = lower + t;
                x[g + k + m / 2] = lower - t;
            }
}

// Sums one sine of amplitude 0.25 per note, so a triad stays within 0.75.
std::vector<float> held (std::initializer_list<double> notes, double seconds)
{
    std::vector<double> hz;
    for (double n : notes)
        hz.push_back (synth::noteHz (n));
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (double f : hz)
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += (float) (0.25 * std::sin (synth::twoPi * f * (double) i / rate));
    return x;
}
} // namespace

TEST (FftInPlace, ImpulsesGiveFlatAndRotatingSpectra)
{
    Spectrum atZero (8), atOne (8);
    atZero[0] = 1.0f;
    atOne[1] = 1.0f;
    fftInPlace (atZero);
    fftInPlace (atOne);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_NEAR (atZero[(size_t) k].real(), 1.0f, 1e-6f);
        EXPECT_NEAR (atZero[(size_t) k].imag(), 0.0f, 1e-6f);
        // An impulse at index 1 turns by an eighth of a circle per bin, so bin 2 is (0, -1). This
        // fixes the sign of the rotation and shows that the output is not scaled.
        const double angle = -synth::twoPi * k / 8.0;
        EXPECT_NEAR (atOne[(size_t) k].real(), std::cos (angle), 1e-6);
        EXPECT_NEAR (atOne[(size_t) k].imag(), std::sin (angle), 1e-6);
    }
}

TEST (FftInPlace, TwiddleTableMatchesRecomputedAnglesBitForBit)
{
    for (size_t n : { (size_t) 2, (size_t) 64, (size_t) 1024, (size_t) 8192 })
    {
        synth::Lcg rng (5);
        Spectrum a (n);
        for (auto& v : a)
            v = { (float) rng.next(), (float) rng.next() };
        auto b = a;
        fftInPlace (a);
        fftRecomputingAngles (b);
        for (size_t k = 0; k < n; ++k)
        {
            ASSERT_EQ (a[k].real(), b[k].real()) << "n " << n << " bin " << k;
            ASSERT_EQ (a[k].imag(), b[k].imag()) << "n " << n << " bin " << k;
        }
    }
}

TEST (FftInPlace, LengthsThatAreNotPowersOfTwoAreLeftAlone)
{
    for (size_t n : { (size_t) 0, (size_t) 1, (size_t) 3, (size_t) 1000 })
    {
        Spectrum x (n, { 0.5f, -0.25f });
        const auto before = x;
        fftInPlace (x);
        EXPECT_EQ (x, before) << n;
    }
}

TEST (DecimateByFour, KeepsAConstantAwayFromTheEdgesAndCountsQuarterLength)
{
    const std::vector<float> constant (400, 0.5f);
    const auto out = decimateByFour (constant);
    ASSERT_EQ (out.size(), 100u);
    for (size_t k = 8; k < 92; ++k)
        EXPECT_NEAR (out[k], 0.5f, 1e-6f) << k;
    // The filter reaches past the start of the signal here, so the first value is off. That is why
    // the loop above leaves out 8 values at each end.
    EXPECT_GT (std::abs (out[0] - 0.5f), 1e-3f);

    // Only whole groups of four count: 10 samples give 2 values and 3 give none.
    EXPECT_EQ (decimateByFour (std::vector<float> (10, 1.0f)).size(), 2u);
    EXPECT_TRUE (decimateByFour (std::vector<float> (3, 1.0f)).empty());
}

TEST (EstimatePitchYin, NamesASineAndRefusesWindowsItCannotMeasure)
{
    const auto decimated = decimateByFour (synth::tones ((int64_t) rate, rate, { 440.0 }, 0.5f));
    const double dsr = rate / 4.0;
    const auto a = estimatePitchYin (decimated, dsr, 1000);
    EXPECT_NEAR (a.midi, 69.0, 0.05);
    EXPECT_LT (a.aperiodicity, 0.05);

    // Starting at 100 leaves 800 of these 900 samples, fewer than the window needs. The table
    // below holds references, so these vectors must outlive it.
    const std::vector<float> short900 (decimated.begin(), decimated.begin() + 900);
    const auto quiet = std::vector<float> (4000, 0.9e-4f);
    struct Case
    {
        const char* what;
        const std::vector<float>& signal;
        double sampleRate;
        int32_t start;
    } cases[] = {
        { "window past the end", short900, dsr, 100 },
        { "negative start", decimated, dsr, -1 },
        { "quiet window", quiet, dsr, 0 },
        { "zero rate", decimated, 0.0, 1000 },
        { "NaN rate", decimated, std::nan (""), 1000 },
        { "rate too low for any lag", decimated, 60.0, 1000 },
    };
    for (const auto& c : cases)
    {
        const auto r = estimatePitchYin (c.signal, c.sampleRate, c.start);
        EXPECT_EQ (r.midi, -1.0) << c.what;
        EXPECT_EQ (r.aperiodicity, 1.0) << c.what;
    }
}

TEST (DetectChordNotes, FindsTheTriadUpToTheRequestedCount)
{
    const auto triad = held ({ 60, 64, 67 }, 0.5);
    const auto n = (int32_t) triad.size();
    EXPECT_EQ (detectChordNotes (triad, rate, 0, n, 4), (std::vector<int32_t> { 60, 64, 67 }));
    // Only the count is checked, not which two of the three notes are kept.
    EXPECT_EQ (detectChordNotes (triad, rate, 0, n, 2).size(), 2u);
    EXPECT_EQ (detectChordNotes (held ({ 57 }, 0.5), rate, 0, n, 4), (std::vector<int32_t> { 57 }));
    // The signal has about 6615 samples while the range still asks for 22050, so no notes may be
    // reported.
    EXPECT_TRUE (detectChordNotes (held ({ 60, 64, 67 }, 0.15), rate, 0, n, 4).empty());
    EXPECT_TRUE (detectChordNotes (triad, std::nan (""), 0, n, 4).empty());
}
