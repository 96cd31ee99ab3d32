/*
 * Exercises key detection from the public call down to its parts. detectKey either measures the
 * root note of a one-shot by pitch or compares a chroma with major and minor key profiles, and an
 * unmeasurable one-shot falls back to the chroma. Synthetic tones and chords with known notes
 * supply the expected answers. Further tests take the chroma and root-note steps, the profile
 * correlation, the FFT and the YIN pitch measurement on their own, including input they must
 * refuse without changing their outputs.
 */
#include "library/KeyDetection.h"

#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
// Pitch classes count semitones up from C, so a note number modulo 12 gives its class: 57 gives 9,
// which is A.
constexpr int pcC = 0, pcFSharp = 6, pcA = 9;

// Wraps one vector as a single-channel list, the pointer-per-channel form that detectKey expects.
KeyEstimate keyOfMono (const std::vector<float>& mono, double sampleRate, bool preferRootNote)
{
    const float* channels[] = { mono.data() };
    return detectKey (channels, 1, (int) mono.size(), sampleRate, preferRootNote);
}

// Input that cannot be judged must give a fully zeroed estimate, so no field is left holding a
// half-computed value.
void expectAllZero (const KeyEstimate& e, const char* what)
{
    EXPECT_FALSE (e.valid) << what;
    EXPECT_FALSE (e.isRootNote) << what;
    EXPECT_EQ (e.pitchClass, 0) << what;
    EXPECT_FALSE (e.minor) << what;
    EXPECT_EQ (e.cents, 0.0) << what;
    EXPECT_EQ (e.confidence, 0.0) << what;
}

std::vector<float> aMinorChord (int64_t n, double sampleRate = rate)
{
    return synth::tones (n, sampleRate, { synth::noteHz (57), synth::noteHz (60), synth::noteHz (64) });
}

// Compares doubles exactly on purpose: it is used where the same samples must take the same path,
// or where an estimate must not have been touched.
bool sameEstimate (const KeyEstimate& a, const KeyEstimate& b)
{
    return a.valid == b.valid && a.isRootNote == b.isRootNote && a.pitchClass == b.pitchClass && a.minor == b.minor
           && a.cents == b.cents && a.confidence == b.confidence;
}
} // namespace

TEST (KeyDetection, UnusableInputGivesTheEmptyEstimate)
{
    // Long enough to be analysed, so each row below fails for its own single reason. The 4095
    // samples and 7999 Hz sit just under 4096 and 8000.
    const auto chord = aMinorChord (40000);
    const float* one[] = { chord.data() };
    // The first channel is usable, so this shows that one null pointer among several is enough to
    // refuse the input.
    const float* withNull[] = { chord.data(), nullptr };

    struct Row { const char* what; const float* const* channels; int numChannels; int numSamples; double rate; };
    const Row rows[] = {
        { "4095 samples", one, 1, 4095, rate },
        { "7999 Hz", one, 1, 40000, 7999.0 },
        { "NaN rate", one, 1, 40000, std::numeric_limits<double>::quiet_NaN() },
        { "no channels", one, 0, 40000, rate },
        { "null channel list", nullptr, 1, 40000, rate },
        { "a null channel", withNull, 2, 40000, rate },
    };

    // Both modes must refuse the same input, since the root-note path could otherwise answer where
    // the chroma path does not.
    for (const auto& row : rows)
        for (bool preferRootNote : { false, true })
            expectAllZero (detectKey (row.channels, row.numChannels, row.numSamples, row.rate, preferRootNote), row.what);
}

TEST (KeyDetection, SilenceAndNonFiniteSamplesGiveTheEmptyEstimate)
{
    expectAllZero (keyOfMono (synth::silence (200000), rate, false), "silence");
    expectAllZero (keyOfMono (synth::silence (200000), rate, true), "silent one-shot");

    std::vector<float> broken (200000, std::numeric_limits<float>::quiet_NaN());
    // Infinity at even indices and NaN at odd ones leave no finite sample at all.
    for (size_t i = 0; i < broken.size(); i += 2)
        broken[i] = std::numeric_limits<float>::infinity();
    expectAllZero (keyOfMono (broken, rate, false), "NaN and infinity");
    expectAllZero (keyOfMono (broken, rate, true), "NaN and infinity, one-shot");
}

TEST (KeyDetection, RootNoteOfASingleTone)
{
    // The cents are the distance from the nearest semitone: note 60.3 is 30 above C, and 65.8 is
    // 20 below F#. 1500 Hz is note 90.233 when 440 Hz is 69, so it is class 90 % 12 = 6, about
    // 23.3 cents sharp.
    struct Row { double hz; double rate; int pitchClass; double cents; };
    const Row rows[] = {
        { 220.0, rate, pcA, 0.0 },
        { 440.0, rate, pcA, 0.0 },
        { 110.0, 48000.0, pcA, 0.0 },
        { 55.0, 96000.0, pcA, 0.0 },                             // the long window
        { synth::noteHz (60.3), rate, pcC, 30.0 },
        { synth::noteHz (65.8), rate, pcFSharp, -20.0 },
        { 1500.0, rate, pcFSharp, 23.3 },                        // measured on the double period
    };

    for (const auto& row : rows)
    {
        // One second of tone, whatever the rate of the row.
        const auto tone = synth::tones ((int64_t) row.rate, row.rate, { row.hz });
        const auto e = keyOfMono (tone, row.rate, true);
        EXPECT_TRUE (e.valid) << row.hz;
        EXPECT_TRUE (e.isRootNote) << row.hz;
        EXPECT_FALSE (e.minor) << row.hz;
        EXPECT_EQ (e.pitchClass, row.pitchClass) << row.hz;
        // Allows one cent of error, far less than the offsets of 20 to 30 cents in the table, so a
        // lost sign or a skipped refinement would fail.
        EXPECT_NEAR (e.cents, row.cents, 1.0) << row.hz;
        EXPECT_GT (e.confidence, 0.95) << row.hz;
        EXPECT_LE (e.confidence, 1.0) << row.hz;
    }
}

TEST (KeyDetection, ChromaFindsTheKeyOfAChord)
{
    struct Row { const char* what; std::vector<double> notes; int pitchClass; bool minor; };
    const Row rows[] = {
        { "A minor", { 57, 60, 64 }, pcA, true },
        { "C major", { 60, 64, 67 }, pcC, false },
        { "F# major", { 54, 58, 61 }, pcFSharp, false },
    };

    // Each note is generated alone and added, so the chord is a plain sum of tones.
    for (const auto& row : rows)
    {
        std::vector<float> x ((size_t) (5 * rate), 0.0f);
        for (double note : row.notes)
        {
            const auto tone = synth::tones ((int64_t) x.size(), rate, { synth::noteHz (note) });
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += tone[i];
        }

        const auto e = keyOfMono (x, rate, false);
        EXPECT_TRUE (e.valid) << row.what;
        EXPECT_FALSE (e.isRootNote) << row.what;
        EXPECT_EQ (e.pitchClass, row.pitchClass) << row.what;
        EXPECT_EQ (e.minor, row.minor) << row.what;
        // The chroma path finds a key but no tuning, so the cents stay at zero here, unlike in the
        // root-note path.
        EXPECT_EQ (e.cents, 0.0) << row.what;
        EXPECT_GE (e.confidence, chromaSettings.minCorrelation) << row.what;
    }
}

TEST (KeyDetection, ShortInputIsZeroPaddedIntoOneFrame)
{
    // 4096 samples is one more than the length refused above.
    const auto e = keyOfMono (aMinorChord (4096), rate, false);
    // So little audio may fall on either side of the threshold. The test therefore ties validity
    // to the confidence and leaves the outcome open, while the key itself must still be right.
    EXPECT_EQ (e.valid, e.confidence >= chromaSettings.minCorrelation);
    EXPECT_FALSE (e.isRootNote);
    EXPECT_EQ (e.pitchClass, pcA);
    EXPECT_TRUE (e.minor);
}

TEST (KeyDetection, TooShortOneShotFallsBackToChroma)
{
    // 6000 samples hold only the first of the seven pitch positions.
    const auto e = keyOfMono (aMinorChord (6000), rate, true);
    EXPECT_TRUE (e.valid);
    EXPECT_FALSE (e.isRootNote);
    EXPECT_EQ (e.pitchClass, pcA);
    EXPECT_TRUE (e.minor);
}

TEST (KeyDetection, StereoChannelsAreMixed)
{
    // The chord is split so that E is on the right alone. Reading just one channel would miss part
    // of A minor.
    const auto left = synth::tones ((int64_t) (4 * rate), rate, { synth::noteHz (57), synth::noteHz (60) });
    const auto right = synth::tones ((int64_t) (4 * rate), rate, { synth::noteHz (64) });
    const float* channels[] = { left.data(), right.data() };
    const auto e = detectKey (channels, 2, (int) left.size(), rate, false);
    EXPECT_TRUE (e.valid);
    EXPECT_EQ (e.pitchClass, pcA);
    EXPECT_TRUE (e.minor);
}

TEST (KeyDetection, OnlyTheFirstThirtySecondsCount)
{
    const double sampleRate = 8000.0;   // keeps a 60-second fixture small
    // 60 s at 8000 Hz are 480000 samples, against 2646000 at 44100 Hz.
    auto x = aMinorChord ((int64_t) (60 * sampleRate), sampleRate);
    const auto first = std::vector<float> (x.begin(), x.begin() + (std::ptrdiff_t) (30 * sampleRate));
    const auto fSharp = synth::tones ((int64_t) (30 * sampleRate), sampleRate,
                                      { synth::noteHz (54), synth::noteHz (58), synth::noteHz (61) }, 0.9f);
    // Replaces the second half with F# major, a key far from A minor, so any use of it would
    // disturb the result.
    std::copy (fSharp.begin(), fSharp.end(), x.begin() + (std::ptrdiff_t) first.size());

    const auto whole = keyOfMono (x, sampleRate, false);
    // Exact equality shows that the later samples have no influence at all, which a matching key
    // alone would not prove.
    EXPECT_TRUE (sameEstimate (whole, keyOfMono (first, sampleRate, false)));
    EXPECT_EQ (whole.pitchClass, pcA);
    EXPECT_TRUE (whole.minor);
}

TEST (KeyDetection, ScatteredNonFiniteSamplesAreIgnored)
{
    auto x = aMinorChord ((int64_t) (3 * rate));
    // The odd step alternates even and odd indices, so both kinds of bad value occur. 27 of the
    // 132300 samples are hit.
    for (size_t i = 17; i < x.size(); i += 5003)
        x[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    const auto e = keyOfMono (x, rate, false);
    EXPECT_TRUE (e.valid);
    EXPECT_EQ (e.pitchClass, pcA);
    EXPECT_TRUE (e.minor);
}

TEST (KeyDetection, WholeToneScaleIsNotAValidKey)
{
    // Six pitch classes a whole tone apart correlate with no key profile.
    std::vector<float> x ((size_t) (3 * rate), 0.0f);
    // Takes notes 60, 62, 64, 66, 68 and 70, leaving out 72 because it repeats the class of 60.
    for (int note = 60; note < 72; note += 2)
    {
        const auto tone = synth::tones ((int64_t) x.size(), rate, { synth::noteHz (note) }, 0.05f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += tone[i];
    }

    const auto e = keyOfMono (x, rate, false);
    EXPECT_FALSE (e.valid);
    // A rejected key still reports its confidence, so a caller has to look at valid and not just
    // at a non-zero number.
    EXPECT_LT (e.confidence, chromaSettings.minCorrelation);
}

TEST (KeyDetection, ChromaLeavesTheEstimateAloneWithoutAChroma)
{
    // Holds values that none of the failing calls below would write by default, so any write to
    // the estimate is noticed.
    KeyEstimate sentinel;
    sentinel.pitchClass = 7;
    sentinel.confidence = 0.25;

    auto e = sentinel;
    EXPECT_FALSE (detectKeyByChroma (aMinorChord (4095), rate, e));
    EXPECT_TRUE (sameEstimate (e, sentinel));
    EXPECT_FALSE (detectKeyByChroma (synth::silence (20000), rate, e));
    EXPECT_TRUE (sameEstimate (e, sentinel));
    // The root-note step follows the same rule. That lets a caller try one method after the other
    // on the same estimate.
    EXPECT_FALSE (detectRootNote (synth::silence (20000), rate, e));
    EXPECT_TRUE (sameEstimate (e, sentinel));
}

TEST (KeyProfileCorrelation, RotatedProfilesCorrelate)
{
    PitchClassProfile rotated {}, negated {}, flat {};
    for (int k = 0; k < 12; ++k)
    {
        // Moves the tonic's rating from index 0 to index 5, which turns the profile into that of F
        // major.
        rotated[(size_t) ((5 + k) % 12)] = majorKeyProfile[(size_t) k];
        negated[(size_t) k] = -minorKeyProfile[(size_t) k];
        flat[(size_t) k] = 1.0;
    }

    struct Row { const char* what; PitchClassProfile chroma; PitchClassProfile profile; int tonic; double expected; };
    // The tonic wraps modulo 12 in both directions: 17 - 12 and -7 + 12 are both 5. A flat chroma
    // has no variance, so the formula would divide zero by zero; the result must be 0 and not NaN.
    const Row rows[] = {
        { "itself", majorKeyProfile, majorKeyProfile, 0, 1.0 },
        { "rotated to F", rotated, majorKeyProfile, 5, 1.0 },
        { "tonic beyond 11", rotated, majorKeyProfile, 17, 1.0 },
        { "negative tonic", rotated, majorKeyProfile, -7, 1.0 },
        { "negated", negated, minorKeyProfile, 0, -1.0 },
        { "flat chroma", flat, minorKeyProfile, 3, 0.0 },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (keyProfileCorrelation (row.chroma, row.profile, row.tonic), row.expected, 1e-9) << row.what;

    // Guards against a correlation that ignores the tonic, since the same chroma scores 1.0 at
    // tonic 5.
    EXPECT_LT (keyProfileCorrelation (rotated, majorKeyProfile, 0), 0.9);
}

TEST (KeyProfiles, HoldThePublishedRatings)
{
    // Index 0 is the tonic and each step is one semitone, so the fifth is at index 7. The exact
    // comparison catches a single mistyped digit, which would shift confidences without an obvious
    // failure.
    EXPECT_EQ (majorKeyProfile, (PitchClassProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 }));
    EXPECT_EQ (minorKeyProfile, (PitchClassProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 }));
}

TEST (FftRadix2, MatchesTheDiscreteFourierTransform)
{
    // 2 is the smallest size with any work to do, and 1024 runs through ten stages.
    for (size_t n : { 2u, 8u, 1024u })
    {
        // Seeding with the size makes the input repeatable and different for each length.
        synth::Lcg rng ((uint32_t) n);
        std::vector<double> re (n), im (n);
        for (size_t i = 0; i < n; ++i)
        {
            re[i] = rng.next();
            im[i] = rng.next();
        }

        std::vector<std::complex<double>> expected (n);
        // Sums the transform straight from its definition, with a negative exponent and no
        // scaling. Taking k * t modulo n keeps the angle within one turn, which preserves
        // precision for high bins.
        for (size_t k = 0; k < n; ++k)
            for (size_t t = 0; t < n; ++t)
                expected[k] += std::complex<double> (re[t], im[t]) * std::polar (1.0, -synth::twoPi * (double) (k * t % n) / (double) n);

        fftRadix2 (re, im);
        for (size_t k = 0; k < n; ++k)
        {
            // Rounding errors add up over n terms, so the tolerance grows with the size.
            EXPECT_NEAR (re[k], expected[k].real(), 1e-9 * (double) n) << n << " bin " << k;
            EXPECT_NEAR (im[k], expected[k].imag(), 1e-9 * (double) n) << n << " bin " << k;
        }
    }
}

TEST (FftRadix2, IgnoresArraysItCannotTransform)
{
    // Three is not a power of two, so the array must come back unchanged.
    std::vector<double> re { 1, 2, 3 }, im { 0, 0, 0 };
    fftRadix2 (re, im);
    EXPECT_EQ (re, (std::vector<double> { 1, 2, 3 }));

    // Lengths of 4 and 2 do not match. Transforming by the first would run past the end of the
    // second.
    std::vector<double> re4 { 1, 2, 3, 4 }, im2 { 0, 0 };
    fftRadix2 (re4, im2);
    EXPECT_EQ (re4, (std::vector<double> { 1, 2, 3, 4 }));

    // Empty arrays must return at once, without reading a first element.
    std::vector<double> none, noneIm;
    fftRadix2 (none, noneIm);
    EXPECT_TRUE (none.empty());
}

TEST (YinPitch, MeasuresOrRefusesWithoutTouchingOutputs)
{
    const auto tone = synth::tones (20000, rate, { 440.0 });
    // No real measurement is negative, so -7 shows below whether a refused call has written to its
    // outputs.
    double frequency = -7.0, aperiodicity = -7.0;
    ASSERT_TRUE (yinPitchAt (tone, 1000, 4096, rate, frequency, aperiodicity));
    EXPECT_NEAR (frequency, 440.0, 0.2);
    // A clean sine repeats almost exactly after one period, so the aperiodicity has to be close to
    // zero.
    EXPECT_LT (aperiodicity, 0.01);

    struct Row { const char* what; int start; int window; double rate; };
    // The tone has 20000 samples, so a window of 4096 starting at 16000 would need 20096. The
    // other rows break one condition each while start and window still fit the tone, except for
    // the negative start.
    const Row rows[] = {
        { "window past the end", 16000, 4096, rate },
        { "negative start", -1, 4096, rate },
        { "window shorter than two longest lags", 0, 2939, rate },
        { "NaN rate", 0, 4096, std::numeric_limits<double>::quiet_NaN() },
        { "zero rate", 0, 4096, 0.0 },
        { "rate too low for any lag", 0, 4096, 60.0 },
    };

    for (const auto& row : rows)
    {
        // Reset for each row, so a write made by one row cannot be blamed on the next.
        frequency = aperiodicity = -7.0;
        EXPECT_FALSE (yinPitchAt (tone, row.start, row.window, row.rate, frequency, aperiodicity)) << row.what;
        EXPECT_EQ (frequency, -7.0) << row.what;
        EXPECT_EQ (aperiodicity, -7.0) << row.what;
    }
}
