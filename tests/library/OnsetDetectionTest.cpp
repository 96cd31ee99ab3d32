/*
 * Checks onset detection, tempo correction and grid offset on synthetic audio whose click, burst
 * or drum times are known in advance. Signals from the synth helpers go to the envelope builder,
 * the strong and precise scans, refineBpm or estimateGridOffset, and many results are held against
 * bounds worked out from the frame length and hop. In the tempo and offset tests 0.0 stands for
 * "no correction". The tone and drum loop tests at the end share one scorer that counts missed
 * hits and extra onsets.
 */
#include "library/OnsetDetection.h"

#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr double rate = 44100.0;
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

/** Single-sample clicks on a beat grid, starting one period in (the scan skips the first frames). */
std::vector<float> clickTrain (double bpm, double seconds, double jitterSec = 0.0, double sampleRate = rate)
{
    // One click fewer is made than the periods that fit, because the first comes one period in: 6
    // s at 120 BPM holds 12 periods and gives 11 clicks, the last at 5.5 s.
    const double period = 60.0 / bpm;
    auto x = synth::silence ((int64_t) (seconds * sampleRate));
    synth::addClicks (x, sampleRate, synth::gridTimes (period, period, (int) (seconds / period) - 1, jitterSec));
    return x;
}

/** A single-sample click's onset lies 0.75 L - H to 0.75 L - 1 samples before it. */
void expectOnsetBeforeClick (double onsetSec, double clickSec, const OnsetEnvelope& env)
{
    // A frame is stamped a quarter of its length after its start, and a click first enters through
    // the frame's last samples. With L = 66 and H = 16 that frame starts 50 to 65 samples before
    // the click, so the stamp lies 33.5 to 48.5 samples before it. The extra 0.51 absorbs half a
    // sample of rounding.
    const double before = (clickSec - onsetSec) * env.sampleRate;
    EXPECT_GE (before, 0.75 * (double) env.frameLength - (double) env.hop - 0.51);
    EXPECT_LE (before, 0.75 * (double) env.frameLength - 1.0 + 0.51);
}

double gridOffset (const std::vector<float>& x, double bpm, GridOffsetLimits limits, double swing = 0.0)
{
    return estimateGridOffset (x.data(), (int) x.size(), rate, bpm, limits.minSec, limits.maxSec, swing);
}

// A minimum of 0 lets even the click lead of about 1 ms through, so an accepted measurement shows
// up as a nonzero offset.
const GridOffsetLimits anyOffset { 0.0, 0.2 };
} // namespace

TEST (OnsetEnvelope, SizesFollowTheRate)
{
    struct Row { double rate; int64_t frame, hop, lag, gap60, gap40; };
    // The lag stays near 6 ms whatever the rate: 16 hops of 16 samples are 5.8 ms at 44100 Hz, and
    // 12 hops of 4 samples are 6 ms at 8000 Hz.
    const Row rows[] = { { 44100.0, 66, 16, 16, 165, 110 }, { 48000.0, 72, 18, 16, 160, 106 }, { 8000.0, 16, 4, 12, 120, 80 } };

    for (const auto& row : rows)
    {
        const auto x = synth::silence (20000);
        OnsetEnvelope env;
        ASSERT_TRUE (buildOnsetEnvelope (x.data(), (int) x.size(), row.rate, env)) << row.rate;
        EXPECT_EQ (env.frameLength, row.frame);
        EXPECT_EQ (env.hop, row.hop);
        EXPECT_EQ (env.riseLag, row.lag);
        EXPECT_EQ (env.frameCount, (20000 - row.frame) / row.hop);
        // Gaps are cut down to whole frames: 165 hops of 16 samples are 59.9 ms at 44100 Hz. In
        // the line below, 106 hops of 18 samples are 39.75 ms at 48000 Hz, where 107 would pass 40
        // ms.
        EXPECT_EQ (env.framesFor (strongOnsetScan.minGapSeconds), row.gap60);
        EXPECT_EQ (env.framesFor (preciseOnsetScan.minGapSeconds), row.gap40);
        // Silence has no flux, so the maximum rests on the floor instead of dropping to 0.
        EXPECT_FLOAT_EQ (env.maxFlux, onsetEnvelopeSettings.fluxFloor);
    }

    const auto x = synth::silence (20000);
    OnsetEnvelope env;
    ASSERT_TRUE (buildOnsetEnvelope (x.data(), (int) x.size(), 44100.0, env));
    // Frame 1 starts at sample 16, and 0.374 ms more is 16.5 samples, a quarter of the 66-sample
    // frame. The bounds in expectOnsetBeforeClick depend on this stamp.
    EXPECT_NEAR ((env.frameTimeSec (1) - 16.0 / 44100.0) * 1000.0, 0.374, 0.001);
}

TEST (OnsetDetection, UnusableInputGivesNothing)
{
    struct Row { const char* what; int64_t n; double rate; };
    // The first two rows sit one step below the smallest accepted length and rate, 16384 samples
    // and 8000 Hz; the next test covers those from the accepted side.
    const Row rows[] = {
        { "16383 samples", 16383, rate }, { "7999 Hz", 40000, 7999.0 }, { "NaN rate", 40000, notANumber },
        { "infinite rate", 40000, inf }, { "absurd rate", 40000, 1.0e15 }, { "negative rate", 40000, -44100.0 },
    };

    for (const auto& row : rows)
    {
        auto x = synth::silence (row.n);
        // Clicks 800 samples apart give the scans something to find, so an empty result comes from
        // the refused length or rate and not from silence.
        synth::addClicks (x, 8000.0, synth::gridTimes (0.1, 0.1, 30));
        const int n = (int) row.n;
        EXPECT_TRUE (detectOnsets (x.data(), n, row.rate).empty()) << row.what;
        EXPECT_TRUE (detectOnsetsPrecise (x.data(), n, row.rate).empty()) << row.what;
        EXPECT_EQ (refineBpm (x.data(), n, row.rate, 125.4), 0.0) << row.what;
        EXPECT_EQ (estimateGridOffset (x.data(), n, row.rate, 120.0, 0.0, 0.2, 0.0), 0.0) << row.what;
    }

    // A null pointer has to be refused before any sample is read, whether the length looks usable
    // or is negative.
    EXPECT_TRUE (detectOnsetsPrecise (nullptr, 50000, rate).empty());
    EXPECT_TRUE (detectOnsets (nullptr, -5, rate).empty());
    EXPECT_EQ (refineBpm (nullptr, 50000, rate, 125.4), 0.0);
}

TEST (OnsetDetection, SmallestAcceptedInputStillScans)
{
    // 16384 samples at 8000 Hz: L = 16, H = 4, (16384 - 16) / 4 = 4092 frames.
    auto x = synth::silence (16384);
    // The clicks land on samples 4000 and 8000, far from both ends and 0.5 s apart, so neither an
    // edge nor the minimum gap can cost an onset.
    synth::addClicks (x, 8000.0, { 0.5, 1.0 });
    OnsetEnvelope env;
    ASSERT_TRUE (buildOnsetEnvelope (x.data(), 16384, 8000.0, env));
    EXPECT_EQ (env.frameCount, 4092);
    EXPECT_EQ (detectOnsetsPrecise (x.data(), 16384, 8000.0).size(), 2u);
}

TEST (OnsetDetection, SilenceAndNonFiniteSamplesGiveNoOnsets)
{
    const auto quiet = synth::silence (100000);
    EXPECT_TRUE (detectOnsets (quiet.data(), 100000, rate).empty());
    EXPECT_TRUE (detectOnsetsPrecise (quiet.data(), 100000, rate).empty());

    std::vector<float> broken (100000, std::numeric_limits<float>::quiet_NaN());
    // Every third sample becomes infinite and the others stay NaN, so the buffer holds no finite
    // sample at all.
    for (size_t i = 0; i < broken.size(); i += 3)
        broken[i] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE (detectOnsetsPrecise (broken.data(), 100000, rate).empty());
    EXPECT_EQ (refineBpm (broken.data(), 100000, rate, 125.4), 0.0);
    EXPECT_EQ (estimateGridOffset (broken.data(), 100000, rate, 120.0, 0.0, 0.2, 0.0), 0.0);
}

TEST (OnsetDetection, NonFiniteSamplesCountAsSilenceBetweenHits)
{
    const auto clean = clickTrain (120.0, 6.0);
    auto x = clean;
    // Bad samples start at 1000 and alternate between NaN and minus infinity. None replaces a
    // click, but sample 88109 lies only 91 before the click at 88200, inside the rise lag of 16 x
    // 16 = 256 samples.
    for (size_t i = 1000; i < x.size(); i += 7919)
        x[i] = (i / 7919) % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();

    const auto expected = detectOnsetsPrecise (clean.data(), (int) clean.size(), rate);
    const auto found = detectOnsetsPrecise (x.data(), (int) x.size(), rate);
    ASSERT_EQ (expected.size(), 11u);
    ASSERT_EQ (found.size(), expected.size());
    // The times are compared exactly: once a bad sample counts as zero the envelope is the same as
    // for the clean signal, so no tolerance is needed.
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ (found[i].timeSec, expected[i].timeSec);
}

TEST (OnsetDetection, ClicksAreFoundJustBeforeTheirSample)
{
    const auto times = synth::gridTimes (0.3, 60.0 / 123.0, 16, 0.004);
    auto x = synth::silence ((int64_t) (9.0 * rate));
    synth::addClicks (x, rate, times);

    OnsetEnvelope env;
    ASSERT_TRUE (buildOnsetEnvelope (x.data(), (int) x.size(), rate, env));

    using Detector = std::vector<Onset> (*) (const float*, int, double);
    for (Detector detect : { &detectOnsets, &detectOnsetsPrecise })
    {
        const auto onsets = detect (x.data(), (int) x.size(), rate);
        // The counts must agree before the loop pairs onset i with click i, since one extra or
        // missing onset would shift the pairs after it.
        ASSERT_EQ (onsets.size(), times.size());

        for (size_t i = 0; i < times.size(); ++i)
        {
            // A click fills one sample, so its real time is that of the nearest sample, up to half
            // a sample away from the requested one.
            const double click = std::round (times[i] * rate) / rate;
            // The strong scan reports where the rise peaks, within the frames that hold the click.
            if (detect == &detectOnsetsPrecise)
                expectOnsetBeforeClick (onsets[i].timeSec, click, env);
            else
                EXPECT_NEAR (onsets[i].timeSec, click, (double) env.frameLength / rate);
            EXPECT_GT (onsets[i].strength, 0.0);
        }
    }
}

TEST (OnsetDetection, MinimumGapDiffersBetweenVariants)
{
    auto x = synth::silence (60000);
    // The 50 ms between the clicks is more than the precise scan's gap (110 frames, 39.9 ms) and
    // less than the strong scan's (165 frames, 59.9 ms), so one signal separates the two.
    synth::addClicks (x, rate, { 0.4, 0.45 });

    const auto strong = detectOnsets (x.data(), 60000, rate);
    const auto precise = detectOnsetsPrecise (x.data(), 60000, rate);
    ASSERT_EQ (strong.size(), 1u);
    ASSERT_EQ (precise.size(), 2u);
    // The onset that survives must belong to the first click; the 1.5 ms allowance is about one
    // 66-sample frame.
    EXPECT_LT (strong[0].timeSec, 0.4 + 0.0015);
    EXPECT_NEAR (precise[1].timeSec, 0.449, 0.001);
}

TEST (OnsetDetection, PreciseScanPlacesOnsetAtStartOfSlowRise)
{
    // A 5 ms linear fade-in: the strong scan reports where the rise peaks, the precise scan where it
    // is a quarter of the way up, which is earlier.
    auto x = synth::silence (60000);
    const int start = 22050, fade = 220;
    for (int i = 0; i < 4000; ++i)
        x[(size_t) (start + i)] = (float) (std::min (1.0, (double) i / fade) * std::sin (0.3 * i));

    const auto strong = detectOnsets (x.data(), 60000, rate);
    const auto precise = detectOnsetsPrecise (x.data(), 60000, rate);
    ASSERT_EQ (strong.size(), 1u);
    ASSERT_EQ (precise.size(), 1u);
    EXPECT_LT (precise[0].timeSec, strong[0].timeSec);
    // A frame that starts before the fade already holds part of it, so the onset may come early by
    // up to about one frame.
    EXPECT_GE (precise[0].timeSec, start / rate - 0.0015);
    // Equal strength shows that both scans report the same rise and differ only in where they
    // place it.
    EXPECT_EQ (precise[0].strength, strong[0].strength);
}

TEST (RefineBpm, FindsTheTempoOfAClickTrain)
{
    struct Row { const char* what; double trueBpm; double seconds; double jitter; double estimate; double expected; double tolerance; };
    // An expected 0.0 means that the estimate stands, and a tolerance of 0.0 demands the exact
    // value. Four seconds at 126 BPM hold 8 whole periods and so give 7 clicks, too few to judge.
    // An estimate 1.3 BPM off (122.3 for 121) is corrected, while one 4.7 BPM off (121.3 for 126)
    // is not.
    const Row rows[] = {
        { "already exact", 125.5, 20.0, 0.0, 125.5, 0.0, 0.0 },
        { "snaps to whole", 126.0, 20.0, 0.0, 125.4, 126.0, 0.0 },
        { "snaps despite jitter", 126.0, 20.0, 0.001, 125.4, 126.0, 0.0 },
        { "not near a whole number", 124.6, 20.0, 0.0, 123.7, 124.6, 0.05 },
        { "slower than estimated", 121.0, 20.0, 0.0, 122.3, 121.0, 0.0 },
        { "near a whole number already", 120.0, 20.0, 0.0, 120.05, 0.0, 0.0 },
        { "below range", 70.0, 20.0, 0.0, 69.9, 0.0, 0.0 },
        { "above range", 190.0, 20.0, 0.0, 190.1, 0.0, 0.0 },
        { "too few hits", 126.0, 4.0, 0.0, 125.4, 0.0, 0.0 },
        { "off by more than the window", 126.0, 20.0, 0.0, 121.3, 0.0, 0.0 },
    };

    for (const auto& row : rows)
    {
        const auto x = clickTrain (row.trueBpm, row.seconds, row.jitter);
        EXPECT_NEAR (refineBpm (x.data(), (int) x.size(), rate, row.estimate), row.expected, row.tolerance) << row.what;
    }
}

TEST (RefineBpm, NonFiniteTempoStands)
{
    const auto x = clickTrain (126.0, 20.0);
    // The signal has a clear tempo, so 0.0 here can only come from the unusable estimate.
    for (double bpm : { notANumber, inf, -inf, 0.0 })
        EXPECT_EQ (refineBpm (x.data(), (int) x.size(), rate, bpm), 0.0) << bpm;
}

TEST (PhaseCoherence, MeasuresConcentrationOfOnsetPhases)
{
    // The times are whole multiples of the 0.5 s period, so the phases agree and the unequal
    // strengths make no difference.
    const std::vector<Onset> aligned { { 0.5, 1.0 }, { 1.0, 2.0 }, { 1.5, 1.0 } };
    EXPECT_NEAR (phaseCoherence (aligned, 0.5), 1.0, 1e-12);

    // A quarter of a second is half the period, so two equally strong onsets point in opposite
    // directions and cancel.
    const std::vector<Onset> opposite { { 0.0, 1.0 }, { 0.25, 1.0 } };
    EXPECT_NEAR (phaseCoherence (opposite, 0.5), 0.0, 1e-12);

    // With no onsets, no total strength or no usable period there is nothing to divide by, and the
    // result must be exactly 0 and not NaN.
    EXPECT_EQ (phaseCoherence ({}, 0.5), 0.0);
    EXPECT_EQ (phaseCoherence ({ { 0.1, 0.0 } }, 0.5), 0.0);
    EXPECT_EQ (phaseCoherence (aligned, 0.0), 0.0);
    EXPECT_EQ (phaseCoherence (aligned, notANumber), 0.0);
}

TEST (GridOffset, MeasuresHowLateTheHitsAre)
{
    // A single-sample click's onset lies 0.76 to 1.10 ms before it at 44100 Hz.
    const double early = 48.5 / rate, lateEarly = 33.5 / rate;
    const double s = 0.125;   // a sixteenth at 120 BPM

    struct Row { const char* what; double lateSec; GridOffsetLimits limits; double low, high; };
    // Rows with 0.0 for both bounds demand exactly zero: the 1 ms lead is below the loader's
    // minimum and 50 ms is above its maximum. A 20 ms delay within the limits must measure 18.9 to
    // 19.2 ms.
    const Row rows[] = {
        { "on the grid, any offset", 0.0, anyOffset, -early, -lateEarly },
        { "on the grid, loader limits", 0.0, gridOffsetLimitsForLoading, 0.0, 0.0 },
        { "20 ms late, loader limits", 0.020, gridOffsetLimitsForLoading, 0.020 - early, 0.020 - lateEarly },
        { "10 ms early", -0.010, anyOffset, -0.010 - early, -0.010 - lateEarly },
        { "50 ms late, loader limits", 0.050, gridOffsetLimitsForLoading, 0.0, 0.0 },
        { "50 ms late, log limits", 0.050, gridOffsetLimitsForLog, 0.050 - early, 0.050 - lateEarly },
    };

    for (const auto& row : rows)
    {
        auto x = synth::silence ((int64_t) (8.0 * rate));
        synth::addClicks (x, rate, synth::gridTimes (s + row.lateSec, s, 60));
        const double offset = gridOffset (x, 120.0, row.limits);
        EXPECT_GE (offset, row.low) << row.what;
        EXPECT_LE (offset, row.high) << row.what;
    }
}

TEST (GridOffset, DelayByWholeHopsAddsExactly)
{
    auto x = synth::silence ((int64_t) (8.0 * rate));
    synth::addClicks (x, rate, synth::gridTimes (0.125, 0.125, 60, 0.002));

    for (int hops : { 10, 30, 60 })
    {
        // The hop is 16 samples at 44100 Hz, so after a delay of whole hops later frames hold the
        // same samples as before and the onset times move by exactly the delay. The longest, 60
        // hops, is 960 samples or 21.8 ms, well short of half a sixteenth (62.5 ms), where late
        // and early could no longer be told apart.
        std::vector<float> delayed ((size_t) (hops * 16), 0.0f);
        delayed.insert (delayed.end(), x.begin(), x.end());
        EXPECT_NEAR (gridOffset (delayed, 120.0, anyOffset) - gridOffset (x, 120.0, anyOffset), hops * 16 / rate, 1e-9) << hops;
    }
}

TEST (GridOffset, CoherenceAndCountDecideReliability)
{
    const double s = 0.125;
    // Alternating deviations of +-d give a coherence of cos(2 pi d / S) = 0.93.
    const double d = std::acos (0.93) / synth::twoPi * s;

    struct Row { const char* what; int count; double late; double spread; bool uniform; bool expectOffset; };
    // A coherence of 0.93 fails with four onsets and passes with six. With twelve it passes at 12
    // ms but not at 20 ms, so a larger offset needs tighter hits.
    const Row rows[] = {
        { "two onsets", 2, 0.0, 0.0, false, false },
        { "three tight onsets", 3, 0.0, 0.0, false, true },
        { "four onsets at 0.93", 4, 0.0, d, false, false },
        { "six onsets at 0.93", 6, 0.0, d, false, true },
        { "late by 20 ms at 0.93", 12, 0.020, d, false, false },
        { "late by 12 ms at 0.93", 12, 0.012, d, false, true },
        { "spread over the sixteenth", 16, 0.0, 0.0, true, false },
    };

    for (const auto& row : rows)
    {
        std::vector<double> times;
        for (int i = 0; i < row.count; ++i)
        {
            const double base = s * (4 * i + 1) + row.late;
            // The hits are 0.5 s apart, clear of the minimum gap. In the uniform row each of the
            // 16 lies 7.8 ms further into the sixteenth, so the phases cancel; in the spread rows
            // early and late alternate, which keeps the mean at row.late.
            times.push_back (row.uniform ? base + s * i / row.count : base + (i % 2 == 0 ? row.spread : -row.spread));
        }

        auto x = synth::silence ((int64_t) (9.0 * rate));
        synth::addClicks (x, rate, times);
        const double offset = gridOffset (x, 120.0, anyOffset);
        // Even hits on the grid measure about 1 ms early, so a nonzero result stands for
        // "accepted".
        EXPECT_EQ (offset != 0.0, row.expectOffset) << row.what << " offset " << offset;
    }
}

TEST (GridOffset, SwungHitsCountAsOnTheSwungGrid)
{
    // Odd sixteenths 30 ms late at 120 BPM: exactly where swing 0.5 puts them (0.24 x 0.125 s).
    std::vector<double> times;
    for (int q = 1; q < 60; ++q)
        times.push_back (0.125 * q + (q % 2 != 0 ? 0.030 : 0.0));

    auto x = synth::silence ((int64_t) (8.0 * rate));
    synth::addClicks (x, rate, times);

    // With this swing the grid moves along with the odd hits, and only the click lead of 33.5 to
    // 48.5 samples remains.
    const double swung = gridOffset (x, 120.0, anyOffset, 0.5);
    EXPECT_GE (swung, -48.5 / rate);
    EXPECT_LE (swung, -33.5 / rate);
    // On a straight grid the hits form two groups 0.24 of a sixteenth apart. Their coherence is
    // about cos (0.24 pi) = 0.73, too low for an offset.
    EXPECT_EQ (gridOffset (x, 120.0, anyOffset, 0.0), 0.0);
}

TEST (GridOffset, HostileArgumentsGiveZero)
{
    auto x = synth::silence ((int64_t) (8.0 * rate));
    synth::addClicks (x, rate, synth::gridTimes (0.145, 0.125, 60));
    const int n = (int) x.size();
    // The hits are 20 ms late and measurable with good arguments; without this check the zeros
    // below would prove nothing.
    ASSERT_NE (estimateGridOffset (x.data(), n, rate, 120.0, 0.0, 0.2, 0.0), 0.0);

    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, 59.9, 0.0, 0.2, 0.0), 0.0);
    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, notANumber, 0.0, 0.2, 0.0), 0.0);
    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, inf, 0.0, 0.2, 0.0), 0.0);
    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, 120.0, notANumber, 0.2, 0.0), 0.0);
    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, 120.0, 0.0, notANumber, 0.0), 0.0);
    // A NaN swing counts as no swing and does not cancel the measurement.
    EXPECT_EQ (estimateGridOffset (x.data(), n, rate, 120.0, 0.0, 0.2, notANumber),
               estimateGridOffset (x.data(), n, rate, 120.0, 0.0, 0.2, 0.0));
    // At this tempo a sixteenth lasts 1.5e-299 s, so the result only has to stay finite.
    EXPECT_TRUE (std::isfinite (estimateGridOffset (x.data(), n, rate, 1.0e300, 0.0, 0.2, 0.5)));
    EXPECT_TRUE (std::isfinite (estimateGridOffset (x.data(), n, rate, 120.0, 0.0, 0.2, inf)));
}

namespace
{
/** Onsets in the first 20 ms are not judged: a rise needs a lead-in to be seen. */
constexpr double judgedFromSec = 0.02;

// found counts hits and spurious counts onsets. One onset can cover two close hits, and two onsets
// near the same hit are both accepted.
struct OnsetScore
{
    int hits = 0, found = 0, onsets = 0, spurious = 0;
    std::string missed, extra;   // times in ms, for the failure message
};

// Times before judgedFromSec are not counted but still take part in matching: with a 5 ms window
// an onset at 19 ms can cover a hit at 21 ms.
OnsetScore scoreOnsets (const std::vector<Onset>& onsets, const std::vector<double>& hits, double withinSec)
{
    OnsetScore score;
    for (double hit : hits)
        if (hit >= judgedFromSec)
        {
            ++score.hits;
            const bool found = std::any_of (onsets.begin(), onsets.end(), [&] (const Onset& o) {
                return std::abs (o.timeSec - hit) <= withinSec; });
            score.found += found ? 1 : 0;
            if (! found)
                score.missed += " " + std::to_string ((int) std::lround (hit * 1000.0));
        }
    for (const auto& o : onsets)
        if (o.timeSec >= judgedFromSec)
        {
            ++score.onsets;
            const bool spurious = std::none_of (hits.begin(), hits.end(), [&] (double hit) {
                return std::abs (o.timeSec - hit) <= withinSec; });
            score.spurious += spurious ? 1 : 0;
            if (spurious)
                score.extra += " " + std::to_string (o.timeSec * 1000.0);
        }
    return score;
}
} // namespace

TEST (OnsetDetection, SteadyTonesGiveNoOnsetsAndHitsOverThemAreOnTime)
{
    // Noise bursts 10 dB above a tone, and quieter than a loud one: each found within 2 ms of its
    // start, and nothing else found however low the tone.
    const std::vector<double> bursts { 0.5, 0.9, 1.3, 1.7 };
    struct Row { double hz; float tone; float burst; };
    const Row rows[] = { { 30.0, 0.19f, 0.6f }, { 41.2, 0.19f, 0.6f }, { 60.0, 0.19f, 0.6f }, { 97.0, 0.19f, 0.6f },
                         { 150.0, 0.19f, 0.6f }, { 440.0, 0.19f, 0.6f }, { 55.0, 0.6f, 0.3f }, { 33.0, 0.5f, 0.3f } };

    for (const auto& row : rows)
    {
        // A 1.5 ms frame holds about a twentieth of a 30 Hz cycle, so the level changes from frame
        // to frame within the tone and must not be taken for hits.
        const auto tone = synth::tones ((int64_t) (2.0 * rate), rate, { row.hz }, row.tone);
        for (auto detect : { &detectOnsets, &detectOnsetsPrecise })
            EXPECT_EQ (scoreOnsets (detect (tone.data(), (int) tone.size(), rate), {}, 0.0).onsets, 0) << row.hz << " Hz alone";

        auto x = tone;
        synth::addBursts (x, rate, bursts, row.burst, 0.02);
        const auto onsets = detectOnsetsPrecise (x.data(), (int) x.size(), rate);
        const auto score = scoreOnsets (onsets, bursts, 0.002);
        EXPECT_EQ (score.found, 4) << row.hz << " Hz";
        EXPECT_EQ (score.spurious, 0) << row.hz << " Hz";
        // The strong scan gets a wider window because it reports the peak of the rise. Only its
        // extra onsets are checked here, not whether it finds the bursts.
        EXPECT_EQ (scoreOnsets (detectOnsets (x.data(), (int) x.size(), rate), bursts, 0.005).spurious, 0) << row.hz << " Hz";
    }
}

TEST (OnsetDetection, DrumLoopsOverABassNoteAreFoundOnTime)
{
    for (double bpm : { 80.0, 124.0, 174.0 })
        for (double swing : { 0.0, 0.6 })
        for (bool bass : { false, true })
        {
            synth::DrumLoopSpec spec;
            spec.bass = bass;
            spec.bpm = bpm;
            spec.swing = swing;
            spec.bars = 2;
            spec.cycles = 2;
            const auto loop = synth::drumLoop (spec, rate);
            const auto x = loop.samples;

            const auto score = scoreOnsets (detectOnsetsPrecise (x.data(), (int) x.size(), rate), loop.hitTimes, 0.005);
            // The share allows a few misses: of 40 judged hits, two may go unfound.
            EXPECT_GE (score.found, 0.95 * score.hits) << bpm << " BPM swing " << swing << " bass " << bass << " missed" << score.missed;
            EXPECT_LE (score.spurious, 0.05 * score.onsets) << bpm << " BPM swing " << swing << " bass " << bass << " extra" << score.extra;

            // The strong scan sees the kicks and snares and nothing between the hits.
            const auto strong = scoreOnsets (detectOnsets (x.data(), (int) x.size(), rate), loop.hitTimes, 0.005);
            // This comes to 5 x 2 x 2 - 1 = 19, so one hit may be missed.
            EXPECT_GE (strong.found, 5 * 2 * spec.bars - 1) << bpm << " BPM swing " << swing;
            EXPECT_EQ (strong.spurious, 0) << bpm << " BPM swing " << swing;
        }
}
