/*
 * Checks the anchors that fitBeatGrid sets between hits in a loop and the sixteenths they belong
 * to. Places are given in sixteenths at 120 BPM, clickLoop renders them as clicks, and fit runs
 * the result through fitBeatGrid. In an anchor, sourceFraction says where the hit was played and
 * targetFraction where it should stand, both as shares of the loop, so multiplying by 16 and the
 * bar count gives sixteenths again. An empty list means there was nothing to correct or too little
 * to go on.
 */
#include "library/BeatGridFit.h"

#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr double sixteenthSec = 0.125;               // 120 BPM
// A bar lasts 2 s or 88200 samples, which makes a sixteenth 5512.5 samples.
constexpr double barSamples = 16 * sixteenthSec * rate;
// A click's onset lies 33.5 to 48.5 samples before it; this much lateness puts the onset on time.
constexpr double onsetLead = 41.0;

/** A loop of clicks at the given places, in sixteenths (fractions allowed), each lateSec late. */
std::vector<float> clickLoop (int bars, const std::vector<double>& sixteenths, double lateSec, double jitterSec = 0.0)
{
    auto x = synth::silence ((int64_t) (bars * barSamples));
    // The seed is fixed and one value is drawn for each place in turn, so a test can replay the
    // same jitter with its own Lcg (5).
    synth::Lcg rng (5);
    std::vector<double> times;
    for (double q : sixteenths)
        times.push_back (q * sixteenthSec + lateSec + jitterSec * rng.next());
    synth::addClicks (x, rate, times);
    return x;
}

// The loop end itself is left out: every (2, 2, 2) gives 2, 4 and so on up to 30, fifteen places
// in two bars.
std::vector<double> every (double step, int bars, double first = 0.0)
{
    std::vector<double> places;
    for (double q = first; q < 16.0 * bars; q += step)
        places.push_back (q);
    return places;
}

std::vector<WarpAnchor> fit (const std::vector<float>& x, int bars, double swing = 0.0, bool highBand = false)
{
    return fitBeatGrid (x.data(), (int) x.size(), rate, bars, swing, highBand);
}

// Finds the sixteenth behind a target by taking the swing off the odd ones. With swing 0.5 a place
// of 3.24 floors to 3, which is odd, so 0.24 is subtracted and 3 comes back. The 1e-9 keeps a
// rounding error such as 2.9999999999 from flooring to 2.
int indexOf (const WarpAnchor& anchor, int bars, double swing = 0.0)
{
    const double place = anchor.targetFraction * 16 * bars;
    const int index = (int) std::floor (place + 1e-9);
    return index % 2 != 0 ? (int) std::floor (place - 0.48 * swing + 1e-9) : index;
}

// Meant for fits without swing, where targets are whole sixteenths and rounding only removes
// floating-point error.
std::vector<int> indicesOf (const std::vector<WarpAnchor>& anchors, int bars)
{
    std::vector<int> indices;
    for (const auto& a : anchors)
        indices.push_back ((int) std::lround (a.targetFraction * 16 * bars));
    return indices;
}
} // namespace

TEST (BeatGridFit, UnusableInputGivesNoAnchors)
{
    const auto loop = clickLoop (2, every (2, 2), 0.005);
    const int n = (int) loop.size();
    // Shows that this loop does get anchors, so the empty results below are due to the changed
    // arguments.
    ASSERT_FALSE (fit (loop, 2).empty());

    EXPECT_TRUE (fitBeatGrid (loop.data(), n, rate, 0, 0.0, false).empty());
    EXPECT_TRUE (fitBeatGrid (loop.data(), n, rate, -1, 0.0, false).empty());
    // Sixteen times INT_MAX overflows an int, so a huge bar count has to be turned away before the
    // sixteenths are counted.
    EXPECT_TRUE (fitBeatGrid (loop.data(), n, rate, INT_MAX, 0.0, true).empty());
    EXPECT_TRUE (fitBeatGrid (loop.data(), 16383, rate, 2, 0.0, false).empty());
    EXPECT_TRUE (fitBeatGrid (loop.data(), n, 7999.0, 2, 0.0, false).empty());
    EXPECT_TRUE (fitBeatGrid (loop.data(), n, std::numeric_limits<double>::quiet_NaN(), 2, 0.0, false).empty());
    EXPECT_TRUE (fitBeatGrid (nullptr, n, rate, 2, 0.0, false).empty());

    const auto quiet = synth::silence (n);
    EXPECT_TRUE (fit (quiet, 2).empty());
    EXPECT_TRUE (fit (quiet, 2, 0.0, true).empty());
}

TEST (BeatGridFit, NeedsFourStrongOnsets)
{
    auto three = clickLoop (2, { 4, 12, 20 }, 0.005);
    EXPECT_TRUE (fit (three, 2).empty());

    // Weak hits below a tenth of the strongest do not count as strong.
    auto threeStrong = clickLoop (2, { 4, 12, 20 }, 0.005);
    // The weak hits fall at 1, 2 and 3 s, on sixteenths 8, 16 and 24, so the loop now has six hits
    // but still only three strong ones.
    synth::addClicks (threeStrong, rate, { 1.0 + 0.005, 2.0 + 0.005, 3.0 + 0.005 }, 0.05f);
    EXPECT_TRUE (fit (threeStrong, 2).empty());
}

TEST (BeatGridFit, LateHitsGetAnchorsOnTheirSixteenths)
{
    struct Row { const char* what; double lateSec; double jitterSec; };
    const Row rows[] = { { "5 ms late", 0.005, 0.0 }, { "8 ms early", -0.008, 0.0 }, { "3 ms late with jitter", 0.003, 0.002 } };

    for (const auto& row : rows)
    {
        const int bars = 2;
        const auto places = every (2, bars, 2);   // the first frames are never scanned, so skip 0
        const auto loop = clickLoop (bars, places, row.lateSec, row.jitterSec);
        const auto anchors = fit (loop, bars);
        // With exactly one anchor per click, index i means the same hit in both lists below.
        ASSERT_EQ (anchors.size(), places.size()) << row.what;

        // Replays the jitter of clickLoop, so the seed has to match and one value has to be drawn
        // per hit.
        synth::Lcg rng (5);
        for (size_t i = 0; i < anchors.size(); ++i)
        {
            const double click = (places[i] * sixteenthSec + row.lateSec + row.jitterSec * rng.next()) * rate;
            EXPECT_DOUBLE_EQ (anchors[i].targetFraction, places[i] / (16.0 * bars)) << row.what;
            // Onsets lie within 7.5 samples of onsetLead, so 9 leaves a little room. In the first
            // row the first click is at 0.25 + 0.005 s, sample 11245.5, which puts its source near
            // 11204.5 and its target at 2 / 32.
            EXPECT_NEAR (anchors[i].sourceFraction * (double) loop.size(), click - onsetLead, 9.0) << row.what;
        }
    }
}

TEST (BeatGridFit, LoopOnTheGridNeedsNoAnchors)
{
    // Clicks placed 41 samples late, about 0.93 ms, have their detected onset on the grid line.
    const double onTime = onsetLead / rate;
    EXPECT_TRUE (fit (clickLoop (2, every (1, 2, 2), onTime), 2).empty());

    // Odd sixteenths already where swing 0.4 puts them: on the grid for that swing only.
    std::vector<double> swung;
    // Odd sixteenths move by 0.48 * 0.4 = 0.192 of a sixteenth, the same shift the fit applies to
    // its targets at swing 0.4.
    for (double q : every (1, 2, 2))
        swung.push_back (std::fmod (q, 2.0) != 0.0 ? q + 0.48 * 0.4 : q);
    EXPECT_TRUE (fit (clickLoop (2, swung, onTime), 2, 0.4).empty());
    EXPECT_FALSE (fit (clickLoop (2, swung, onTime), 2, 0.0).empty());
}

TEST (BeatGridFit, SwingMovesOddTargets)
{
    // The clicks stand on the straight grid, so with swing it is the odd sixteenths that need
    // correcting.
    const auto loop = clickLoop (1, every (1, 1, 1), onsetLead / rate);
    const auto anchors = fit (loop, 1, 0.5);
    ASSERT_FALSE (anchors.empty());

    bool sawThird = false;
    for (const auto& a : anchors)
    {
        const int index = indexOf (a, 1, 0.5);
        // At swing 0.5 an odd target moves by 0.48 * 0.5 = 0.24: sixteenth 3 goes to 3.24 / 16 =
        // 0.2025, while its source stays at 3 / 16.
        const double expected = (index + (index % 2 != 0 ? 0.24 : 0.0)) / 16.0;
        EXPECT_DOUBLE_EQ (a.targetFraction, expected);
        EXPECT_NEAR (a.sourceFraction * 16.0, index, 0.01);
        sawThird = sawThird || index == 3;
    }
    // Without this check the loop above would also pass if only even sixteenths had anchors.
    EXPECT_TRUE (sawThird);
}

TEST (BeatGridFit, AmbiguousOffbeatsLeaveOnlyEvenAnchors)
{
    struct Row { const char* what; double offbeat; bool expectOdd; };
    // At 0.8 after an even sixteenth the offbeats miss the odd one by 0.2, and then no odd anchor
    // may appear although the even hits still get theirs.
    const Row rows[] = { { "offbeats 0.8 after even", 0.8, false }, { "offbeats on odd sixteenths", 1.0, true } };

    for (const auto& row : rows)
    {
        auto places = every (2, 2, 2);
        for (double q : every (2, 2, row.offbeat))
            places.push_back (q);

        const auto anchors = fit (clickLoop (2, places, 0.003), 2);
        ASSERT_FALSE (anchors.empty()) << row.what;

        bool anyOdd = false;
        for (int index : indicesOf (anchors, 2))
            anyOdd = anyOdd || index % 2 != 0;
        EXPECT_EQ (anyOdd, row.expectOdd) << row.what;
    }
}

TEST (BeatGridFit, ToleranceDiffersBetweenBands)
{
    // Hits on every fourth sixteenth, and hits 0.3 of a sixteenth after the sixteenths between.
    auto places = every (4, 2, 4);
    for (double q : every (4, 2, 2.3))
        places.push_back (q);
    const auto loop = clickLoop (2, places, 0.003);

    struct Row { bool highBand; bool expectInBetween; };
    // The stray hits are 0.3 of a sixteenth off, which is 37.5 ms: too far for the full band but
    // still accepted in the high band.
    for (const auto& row : { Row { false, false }, Row { true, true } })
    {
        const auto anchors = fit (loop, 2, 0.0, row.highBand);
        ASSERT_FALSE (anchors.empty()) << row.highBand;

        bool inBetween = false;
        // Indices 2, 6, 10 and so on can only come from the displaced hits, since the others stand
        // on multiples of four.
        for (int index : indicesOf (anchors, 2))
            inBetween = inBetween || index % 4 == 2;
        EXPECT_EQ (inBetween, row.expectInBetween) << row.highBand;
    }
}

TEST (BeatGridFit, SlowlyPlayedLoopFitsAScaledComb)
{
    // Played 1 % slow: the hits drift to 0.62 of a sixteenth late by the end of four bars.
    const int bars = 4;
    std::vector<double> places;
    for (double q : every (2, bars, 2))
        places.push_back (q * 1.01);

    const auto loop = clickLoop (bars, places, 0.003);
    const auto anchors = fit (loop, bars);
    ASSERT_EQ (anchors.size(), places.size());

    for (size_t i = 0; i < anchors.size(); ++i)
    {
        // Dividing by 1.01 gives back the sixteenth that was meant: the last hit is played at
        // 62.62 and belongs on 62. The source below keeps the place where it was played.
        EXPECT_NEAR (anchors[i].targetFraction * 16 * bars, places[i] / 1.01, 1e-9);
        EXPECT_NEAR (anchors[i].sourceFraction * (double) loop.size(), (places[i] * sixteenthSec + 0.003) * rate - onsetLead, 9.0);
    }
}

TEST (BeatGridFit, HitsOnTheOffSixteenthsKeepTheirSixteenths)
{
    // The comb's teeth stand on the even sixteenths: at the loop's own tempo it sees nothing of
    // off-sixteenth hats, and a tempo that lines a few of them up by chance must not carry the
    // others onto the neighbouring sixteenths.
    struct Row { const char* name; int bars; std::vector<double> places; };
    auto offSixteenthsAndDownbeat = every (2, 3, 1);
    offSixteenthsAndDownbeat.push_back (0.0);
    const Row rows[] = {
        { "off sixteenths, 1 bar", 1, every (2, 1, 1) },
        { "off sixteenths, 3 bars", 3, every (2, 3, 1) },
        { "off sixteenths and a downbeat, 3 bars", 3, offSixteenthsAndDownbeat },
    };

    for (const auto& row : rows)
        for (const bool highBand : { false, true })
        {
            SCOPED_TRACE (testing::Message() << row.name << (highBand ? ", high band" : ", full band"));
            const auto anchors = fit (clickLoop (row.bars, row.places, 0.004), row.bars, 0.0, highBand);
            EXPECT_FALSE (anchors.empty());
            // A lateness of 4 ms is 0.032 of a sixteenth, so a source still rounds to the
            // sixteenth it was played on. A target that rounds to another number means the hit was
            // moved to a neighbour.
            for (const auto& a : anchors)
                EXPECT_EQ (std::lround (a.targetFraction * 16 * row.bars), std::lround (a.sourceFraction * 16 * row.bars))
                    << "the hit at sixteenth " << a.sourceFraction * 16 * row.bars;
        }
}

TEST (BeatGridFit, MinimumAnchorsGrowWithBars)
{
    struct Row { int bars; int hits; bool expectAnchors; };
    // The rows sit on both sides of two hits per bar, which is 8 for four bars and 16 for eight.
    const Row rows[] = { { 4, 7, false }, { 4, 8, true }, { 8, 15, false }, { 8, 16, true } };

    for (const auto& row : rows)
    {
        std::vector<double> places;
        // Spreads the hits over the whole loop and keeps them on even sixteenths: 8 hits in 4 bars
        // land on 4, 12, 20 and so on up to 60.
        for (int j = 0; j < row.hits; ++j)
            places.push_back (2.0 * std::floor ((j + 0.5) * 8.0 * row.bars / row.hits));

        const auto anchors = fit (clickLoop (row.bars, places, 0.003), row.bars);
        EXPECT_EQ (! anchors.empty(), row.expectAnchors) << row.bars << " bars, " << row.hits << " hits";
    }
}

TEST (BeatGridFit, HitJustBeforeTheLoopEndIsPruned)
{
    auto loop = clickLoop (2, every (2, 2, 2), 0.003);
    loop[loop.size() - 88] = 1.0f;   // 2 ms before the end: nearest to sixteenth 0 of the next cycle

    const auto anchors = fit (loop, 2);
    ASSERT_FALSE (anchors.empty());
    // The extra hit lies at about 0.9995 of the loop, so a last source below 0.99 proves it was
    // dropped. Keeping it would pair a source at the end with a target at the start.
    EXPECT_LT (anchors.back().sourceFraction, 0.99);
    for (size_t i = 1; i < anchors.size(); ++i)
        EXPECT_GT (anchors[i].targetFraction, anchors[i - 1].targetFraction);
}

TEST (BeatGridFit, NonFiniteSamplesAndSwingAreHarmless)
{
    const auto clean = clickLoop (2, every (2, 2, 2), 0.004);
    auto broken = clean;
    // The odd step makes the index alternate between odd and even, so both kinds of bad value
    // occur: 501 gets infinity and 4910 gets NaN. Only silent samples are replaced, so reading the
    // bad ones as 0 restores the clean loop, and the sources can be compared for exact equality.
    for (size_t i = 501; i < broken.size(); i += 4409)
        if (broken[i] == 0.0f)
            broken[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    for (bool highBand : { false, true })
    {
        const auto expected = fit (clean, 2, 0.0, highBand);
        const auto found = fit (broken, 2, 0.0, highBand);
        ASSERT_FALSE (expected.empty()) << highBand;
        ASSERT_EQ (found.size(), expected.size()) << highBand;
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ (found[i].sourceFraction, expected[i].sourceFraction) << highBand;

        // A swing that is not a number has to act like 0, the swing used for the expected anchors.
        const auto nanSwing = fit (clean, 2, std::numeric_limits<double>::quiet_NaN(), highBand);
        ASSERT_EQ (nanSwing.size(), expected.size());
        for (size_t i = 0; i < nanSwing.size(); ++i)
            EXPECT_EQ (nanSwing[i].targetFraction, expected[i].targetFraction);
    }
}
