/*
 * Checks findAlignmentOffset by building a candidate from a reference with a known delay and
 * comparing the reported median and largest offset in milliseconds. Helpers shift or stretch
 * synthetic bursts, and measure() passes both signals on and collects the result. The cases cover
 * refused input, whole-signal delays, length differences, separate delays per 1500-frame segment,
 * the lag limit and non-finite samples. A positive offset means that the candidate is late.
 */
#include "library/EnvelopeAlignment.h"

#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int frame = 44;   // envelope frame at 44100 Hz
// 44 samples last about 0.9977 ms, not exactly 1 ms, so expected offsets at 44100 Hz are given as
// multiples of this value.
constexpr double frameMs = frame * 1000.0 / rate;

struct Measurement
{
    bool found = false;
    // Starts at an impossible value, so a refused call that leaves its outputs unwritten fails the
    // check for 0.0 in expectNothingFound.
    double median = -99.0, maxAbs = -99.0;
};

Measurement measure (const std::vector<float>& reference, const std::vector<float>& candidate,
                     double sampleRate = rate, int maxLagFrames = warpAlignmentMaxLagFrames)
{
    Measurement m;
    m.found = findAlignmentOffset (reference.data(), (int) reference.size(), candidate.data(), (int) candidate.size(),
                                   sampleRate, m.median, m.maxAbs, maxLagFrames);
    return m;
}

/** The signal moved later by the given number of samples (earlier when negative), same length. */
std::vector<float> shifted (const std::vector<float>& x, int64_t samples)
{
    // Samples moved in from outside the source stay zero, and those pushed past either end are
    // lost.
    std::vector<float> out (x.size(), 0.0f);
    for (int64_t i = 0; i < (int64_t) x.size(); ++i)
        if (i - samples >= 0 && i - samples < (int64_t) x.size())
            out[(size_t) i] = x[(size_t) (i - samples)];
    return out;
}

/** Linear-interpolation resampling onto a longer or shorter length: the same events, stretched in time. */
std::vector<float> stretched (const std::vector<float>& x, double factor)
{
    // The length is cut to a whole number of samples; a factor above 1 makes the signal longer and
    // its events later.
    std::vector<float> out ((size_t) ((double) x.size() * factor));
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double pos = (double) i / factor;
        const auto k = (size_t) pos;
        const double frac = pos - (double) k;
        // Interpolation needs the next source sample, so a position on or after the last one gives
        // zero.
        out[i] = k + 1 < x.size() ? (float) (x[k] * (1.0 - frac) + x[k + 1] * frac) : 0.0f;
    }
    return out;
}

// A refusal must also reset both outputs to zero, not just return false.
void expectNothingFound (const Measurement& m, const char* what)
{
    EXPECT_FALSE (m.found) << what;
    EXPECT_EQ (m.median, 0.0) << what;
    EXPECT_EQ (m.maxAbs, 0.0) << what;
}
} // namespace

TEST (EnvelopeAlignment, UnusableInputFindsNothing)
{
    const auto signal = synth::irregularBursts (200000, rate);
    // These three cuts each stop one sample short of a round size: 8192 samples, 400 frames (400 *
    // 44 = 17600) and 1500 frames (1500 * 44 = 66000).
    const std::vector<float> tiny (signal.begin(), signal.begin() + 8191);
    const std::vector<float> fewFrames (signal.begin(), signal.begin() + 17599);       // 399 frames
    const std::vector<float> noSegment (signal.begin(), signal.begin() + 65999);      // 1499 frames

    expectNothingFound (measure (tiny, signal), "reference of 8191 samples");
    expectNothingFound (measure (signal, tiny), "candidate of 8191 samples");
    expectNothingFound (measure (fewFrames, signal), "reference of 399 frames");
    expectNothingFound (measure (signal, noSegment), "candidate of 1499 frames");
    expectNothingFound (measure (signal, signal, 7999.0), "7999 Hz");
    expectNothingFound (measure (signal, signal, std::numeric_limits<double>::quiet_NaN()), "NaN rate");
    expectNothingFound (measure (signal, signal, rate, -1), "negative lag window");
    expectNothingFound (measure (synth::silence (200000), signal), "silent reference");

    Measurement m;
    // Called directly because measure() takes vectors and cannot pass a null pointer together with
    // a non-zero length.
    m.found = findAlignmentOffset (nullptr, 200000, signal.data(), 200000, rate, m.median, m.maxAbs, 60);
    expectNothingFound (m, "null reference");
}

TEST (EnvelopeAlignment, MeasuresShiftedCopies)
{
    const auto reference = synth::irregularBursts ((int64_t) (5 * rate), rate);

    // Shifts are in samples and expectations in milliseconds: 10 frames are 440 samples, about
    // 9.977 ms. A shift of 22 samples lies between two frames, so that row accepts a full frame
    // either way.
    struct Row { const char* what; int64_t shiftSamples; double expectedMs; double tolerance; };
    const Row rows[] = {
        { "identical", 0, 0.0, 0.0 },
        { "10 frames late", 10 * frame, 10 * frameMs, 1e-9 },
        { "7 frames early", -7 * frame, -7 * frameMs, 1e-9 },
        { "half a frame late", frame / 2, 0.0, frameMs },
    };

    for (const auto& row : rows)
    {
        const auto m = measure (reference, shifted (reference, row.shiftSamples));
        ASSERT_TRUE (m.found) << row.what;
        EXPECT_NEAR (m.median, row.expectedMs, row.tolerance) << row.what;
        // The largest offset may stray one frame further than the median, because a single segment
        // can land on a neighbouring lag.
        EXPECT_NEAR (m.maxAbs, std::abs (row.expectedMs), row.tolerance + frameMs) << row.what;
    }
}

TEST (EnvelopeAlignment, StretchesTheReferenceOntoTheCandidate)
{
    const auto reference = synth::irregularBursts ((int64_t) (4 * rate), rate);

    for (double factor : { 1.1, 0.92 })
    {
        // The delay is added after stretching, so it is 15 ms on the candidate's own time scale
        // whatever the factor. It is cut from 661.5 to 661 samples.
        const auto candidate = shifted (stretched (reference, factor), (int64_t) (0.015 * rate));
        const auto m = measure (reference, candidate);
        ASSERT_TRUE (m.found) << factor;
        EXPECT_NEAR (m.median, 15.0, 1.5) << factor;
    }
}

TEST (EnvelopeAlignment, OnlyWholeSegmentsCount)
{
    // The second segment of the candidate runs 20 frames early; a candidate one frame short of two
    // segments never looks at it.
    const auto base = synth::irregularBursts (3100 * frame, rate);

    // 2999 frames hold one whole segment and 3000 hold two, so the early part shows up in the
    // second row alone.
    struct Row { int frames; double expectedMaxMs; };
    for (const auto& row : { Row { 2999, 0.0 }, Row { 3000, 20 * frameMs } })
    {
        const std::vector<float> reference (base.begin(), base.begin() + row.frames * frame);
        std::vector<float> candidate (reference.size());
        // Reading 20 frames ahead makes the second segment early. The highest index stays below
        // 3020 frames, inside the 3100 generated.
        for (size_t i = 0; i < candidate.size(); ++i)
            candidate[i] = i < 1500 * frame ? base[i] : base[i + 20 * frame];

        const auto m = measure (reference, candidate);
        ASSERT_TRUE (m.found) << row.frames;
        // With offsets 0 and -20 frames the upper middle of the sorted pair is 0, so the median
        // stays at zero in both rows.
        EXPECT_NEAR (m.median, 0.0, 1e-9) << row.frames;
        EXPECT_NEAR (m.maxAbs, row.expectedMaxMs, 1e-9) << row.frames;
    }
}

TEST (EnvelopeAlignment, MedianIsTheUpperMiddleOffset)
{
    // At 8000 Hz an envelope frame is 8 samples, exactly 1 ms.
    const double sampleRate = 8000.0;
    // Samples in one segment of 1500 envelope frames at this rate.
    const int segment = 1500 * 8;

    struct Row { std::vector<int> shiftsMs; double median; double maxAbs; };
    // Sorted, the first row is -6, 2, 4 with 2 in the middle. The second has an even count and
    // takes the higher of 2 and 4, not their mean of 3.
    const Row rows[] = { { { 2, 4, -6 }, 2.0, 6.0 }, { { 2, 4 }, 4.0, 4.0 } };

    for (const auto& row : rows)
    {
        const auto length = (int64_t) row.shiftsMs.size() * segment + 100 * 8;   // a short tail leaves room for late lags
        // The extra 1000 samples, 500 on each side, let the shifted reads below take real signal:
        // the largest shift is 6 ms, or 48 samples.
        const auto base = synth::irregularBursts (length + 1000, sampleRate);
        const std::vector<float> reference (base.begin() + 500, base.begin() + 500 + length);
        std::vector<float> candidate ((size_t) length);
        for (int64_t i = 0; i < length; ++i)
        {
            // The tail after the last whole segment keeps that segment's shift instead of indexing
            // past the list.
            const auto seg = std::min<int64_t> (i / segment, (int64_t) row.shiftsMs.size() - 1);
            candidate[(size_t) i] = base[(size_t) (500 + i - row.shiftsMs[(size_t) seg] * 8)];
        }

        const auto m = measure (reference, candidate, sampleRate);
        ASSERT_TRUE (m.found);
        EXPECT_NEAR (m.median, row.median, 1e-9);
        EXPECT_NEAR (m.maxAbs, row.maxAbs, 1e-9);
    }
}

TEST (EnvelopeAlignment, SilentReferenceSegmentsContributeNothing)
{
    auto reference = synth::irregularBursts ((int64_t) (5 * rate), rate);
    // 5 s are 5011 whole frames, so three segments fit. The first is silenced and the other two
    // carry the delay.
    std::fill (reference.begin(), reference.begin() + 1500 * frame, 0.0f);

    const auto m = measure (reference, shifted (reference, 12 * frame));
    ASSERT_TRUE (m.found);
    EXPECT_NEAR (m.median, 12 * frameMs, 1e-9);
}

TEST (EnvelopeAlignment, LagWindowBoundsTheSearch)
{
    const auto reference = synth::irregularBursts ((int64_t) (5 * rate), rate);
    const auto late = shifted (reference, 80 * frame);

    const auto narrow = measure (reference, late, rate, 60);
    // The true delay of 80 frames lies outside this window. Finding nothing is accepted, and so is
    // a wrong lag, provided it stays within 60 frames.
    EXPECT_TRUE (! narrow.found || narrow.maxAbs <= 60 * frameMs + 1e-9);

    // The largest int checks that an oversized window still finds the delay and does not overflow
    // in lag arithmetic.
    const auto wide = measure (reference, late, rate, INT_MAX);
    ASSERT_TRUE (wide.found);
    EXPECT_NEAR (wide.median, 80 * frameMs, 1e-9);
}

TEST (EnvelopeAlignment, NonFiniteSamplesCountAsSilence)
{
    const auto reference = synth::irregularBursts ((int64_t) (5 * rate), rate);
    auto candidate = shifted (reference, 10 * frame);
    // The odd step alternates even and odd indices, so both NaN and negative infinity are planted.
    // Only samples that were already zero are replaced; counting them as silence restores the
    // plain shifted copy, which is why the tolerance can stay at 1e-9.
    for (size_t i = 0; i < candidate.size(); i += 3001)
        if (candidate[i] == 0.0f)
            candidate[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();

    const auto m = measure (reference, candidate);
    ASSERT_TRUE (m.found);
    EXPECT_NEAR (m.median, 10 * frameMs, 1e-9);

    // With each sample counted as silence, the reference has nothing left to align.
    const std::vector<float> broken (reference.size(), std::numeric_limits<float>::quiet_NaN());
    expectNothingFound (measure (broken, reference), "NaN reference");
}
