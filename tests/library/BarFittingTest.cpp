/*
 * Pins down how a loop's length becomes a bar count and a tempo, and how tempi are read out of
 * file names. Tables of inputs and results cover the limits, while two further tests feed in
 * extreme numbers and random bytes to check that results stay finite and in range. The halves meet
 * in the list of name tempi: bpmCandidatesFromName puts the marked tempo first, and
 * fitBarsToDuration gives the first entry more tolerance than the later ones.
 */
#include "library/BarFitting.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

struct FitCase
{
    const char* what;
    double duration;
    double preferred;
    std::vector<double> nameBpms;
    // The rows fill this in the order bars, tempo, whether a name tempo was used, error and
    // nominal seconds.
    BarFit expected;
};
} // namespace

TEST (BarFit, explainsLoopLengths)
{
    // Four bars at 120 BPM last 960 / 120 = 8 s. At 8.09 s the error is 8.09 / 8 - 1 = 0.01125,
    // within 1.2 %, so the tempo becomes 960 / 8.09 and nominalSec stays 0. At 8.3 s the error is
    // 0.0375, so 120 is kept and nominalSec holds the 8 s the bars take. With 95 listed first, 120
    // gets only 0.8 % and loses to 3 bars at 95. An error of 1.0 marks a fallback to the preferred
    // tempo.
    const FitCase cases[] = {
        { "exact name tempo", 8.0, 124, { 120 }, { 4, 120.0, true, 0.0, 0.0 } },
        { "within 1.2 % of the first name tempo", 8.09, 124, { 120 }, { 4, 960 / 8.09, true, 0.01125, 0.0 } },
        { "reverb tail on a name tempo", 8.3, 124, { 120 }, { 4, 120.0, true, 0.0375, 8.0 } },
        { "truncated name-tempo loop", 7.0, 124, { 120 }, { 4, 120.0, true, 0.125, 8.0 } },
        { "loose name fit", 7.9, 124, { 120 }, { 4, 960 / 7.9, true, -0.0125, 0.0 } },
        { "later name tempi only get 0.8 %", 8.09, 124, { 95, 120 }, { 3, 95.0, true, 8.09 * 95 / 720 - 1, 720 / 95.0 } },
        { "second name tempo fits exactly", 8.0, 124, { 95, 120 }, { 4, 120.0, true, 0.0, 0.0 } },
        { "no name tempo: nearest to preferred", 7.5, 124, {}, { 4, 128.0, false, 1.0, 0.0 } },
        { "no bar count near the name tempo", 8.0, 124, { 1000 }, { 4, 120.0, false, 1.0, 0.0 } },
        { "missing preferred tempo means 120", 4.0, 0, {}, { 2, 120.0, false, 1.0, 0.0 } },
        { "non-finite name tempo is ignored", 8.0, 124, { notANumber, 120 }, { 4, 120.0, true, 0.0, 0.0 } },
        { "non-finite preferred tempo means 120", 4.0, notANumber, {}, { 2, 120.0, false, 1.0, 0.0 } },
        { "zero and negative name tempi are ignored", 8.0, 124, { 0, -120 }, { 4, 120.0, false, 1.0, 0.0 } },
        { "no duration", notANumber, 124, { 120 }, BarFit {} },
        { "endless duration", infinite, 124, { 120 }, BarFit {} },
    };

    for (const auto& c : cases)
    {
        const auto fit = fitBarsToDuration (c.duration, c.preferred, c.nameBpms);
        EXPECT_EQ (fit.bars, c.expected.bars) << c.what;
        EXPECT_NEAR (fit.bpm, c.expected.bpm, 1e-6) << c.what;
        EXPECT_EQ (fit.fromName, c.expected.fromName) << c.what;
        EXPECT_NEAR (fit.error, c.expected.error, 1e-9) << c.what;
        EXPECT_NEAR (fit.nominalSec, c.expected.nominalSec, 1e-9) << c.what;
    }
}

TEST (BarFit, alwaysGivesABarCountOfTheSetAndAFiniteTempo)
{
    // Plain arithmetic breaks down on these values: 1e300 s times a name tempo of 1e300 overflows
    // to infinity, and a duration of 0 gives no tempo at all.
    const double durations[] = { -3.0, 0.0, 1e-300, 0.05, 1.5, 45.0, 1e12, 1e300 };
    const double preferred[] = { 124.0, 1e-310, 1e300, -5.0 };

    for (auto d : durations)
        for (auto p : preferred)
        {
            const auto fit = fitBarsToDuration (d, p, { 1e-300, 1e300, 120.0 });
            EXPECT_NE (std::find (loopBarCounts.begin(), loopBarCounts.end(), fit.bars), loopBarCounts.end());
            EXPECT_TRUE (std::isfinite (fit.bpm)) << d << " " << p;
            EXPECT_TRUE (std::isfinite (fit.error)) << d << " " << p;
        }
}

TEST (TempoFromName, markedTempo)
{
    // A result of 0 means no tempo. The limits are inclusive: 60 and 200 pass, 59 and 201 do not.
    // The last name is split into two literals because a hex escape swallows each hex digit after
    // it, and the b of bpm is one.
    const std::pair<const char*, double> cases[] = {
        { "kick_128bpm", 128 },
        { "bpm_95", 95 },
        { "loop1120bpm", 120 },          // the three digits nearest the marker
        { "300bpm 120bpm", 120 },
        { "300bpm_120", 0 },             // an out-of-range number before hides the one after
        { "00bpm 90", 90 },
        { "groove 140 - bpm", 140 },
        { "5bpm", 0 },
        { "bpm 7", 0 },
        { "loop bpm", 0 },
        { "59bpm", 0 },
        { "201bpm", 0 },
        { "60bpm", 60 },
        { "200bpm", 200 },
        { "bpm", 0 },
        { "bp", 0 },
        { "", 0 },
        { "\xff\xfe" "bpm\xff", 0 },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (bpmFromName (name), expected) << name;
}

TEST (TempoFromName, candidatesInOrderWithoutRepeats)
{
    // The marked tempo leads and the others follow in the order of the name. 1200 and 0099 are
    // skipped whole instead of being cut down to digits that would fit, and 69 and 181 lie just
    // outside the range.
    const std::pair<const char*, std::vector<double>> cases[] = {
        { "funk loop 98 120bpm", { 120, 98 } },
        { "120bpm 120 98 98", { 120, 98 } },
        { "65bpm 75", { 65, 75 } },          // the marked tempo may lie outside 70..180
        { "loop 1200 5 69 70 180 181 0099", { 70, 180 } },
        { "kick 01", {} },
        { "", {} },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (bpmCandidatesFromName (name), expected) << name;
}

TEST (TempoFromName, arbitraryBytesGiveTemposInRange)
{
    // A fixed seed gives the same 2000 names on each run, so a failure can be reproduced.
    juce::Random random (13);
    const char alphabet[] = "bpm0123456789 _-x\xff";

    for (int n = 0; n < 2000; ++n)
    {
        std::string name ((size_t) random.nextInt (24), ' ');

        // Taking one off sizeof keeps the literal's terminating zero out of the names, while the
        // byte 0xff stays in.
        for (auto& c : name)
            c = alphabet[random.nextInt ((int) sizeof (alphabet) - 1)];

        const auto marked = bpmFromName (name);
        EXPECT_TRUE (marked == 0.0 || (marked >= 60.0 && marked <= 200.0)) << name;

        const auto candidates = bpmCandidatesFromName (name);

        for (size_t i = 0; i < candidates.size(); ++i)
        {
            // Only the first candidate can be the marked tempo with its wider range of 60 to 200.
            EXPECT_TRUE (i == 0 ? candidates[i] >= 60.0 && candidates[i] <= 200.0
                                : candidates[i] >= 70.0 && candidates[i] <= 180.0) << name;
            EXPECT_EQ (std::count (candidates.begin(), candidates.end(), candidates[i]), 1) << name;
        }
    }
}
