/*
 * Checks the timing arithmetic behind the groove: step positions with swing and delay, segment
 * lengths, sync points, loop cycles, beat triggers and the reading of the host's transport. Most
 * expected numbers can be worked out by hand from round tempos and sample rates. stepStarts walks
 * the grid segment by segment, and its results are also compared with stepBeat, because both
 * routes to a step's position must name the same sample.
 */
#include "engine/GrooveTiming.h"
#include "engine/HostTransport.h"
#include "engine/TriggerLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace GrooveTiming;

namespace
{
// Walks the grid the way the renderer does and lists the samples at which steps start.
std::vector<std::pair<int64_t, int>> stepStarts (double bpm, double rate, float swing, int total)
{
    const double bps = beatsPerSample (bpm, rate);
    std::vector<std::pair<int64_t, int>> starts;
    for (int s = 0; s < total;)
    {
        // The remaining sample count is passed as the limit, so the last segment ends at total.
        // Segments that begin between steps move the walk on but are not listed.
        const auto g = gridPositionAt (s * bps, bps, swing, total - s);
        if (g.atStepBoundary)
            starts.emplace_back (g.step, s);
        s += g.length;
    }
    return starts;
}
} // namespace

TEST (GrooveTiming, straightSixteenthsAt120BpmFallEvery6000Samples)
{
    const auto starts = stepStarts (120.0, 48000.0, 0.0f, 96000);
    ASSERT_EQ (starts.size(), 16u);
    for (size_t k = 0; k < starts.size(); ++k)
    {
        EXPECT_EQ (starts[k].first, (int64_t) k);
        // At 48000 Hz and 120 BPM a beat is 24000 samples and a sixteenth 6000, so 96000 samples
        // hold 16 steps.
        EXPECT_EQ (starts[k].second, (int) k * 6000);
    }
}

TEST (GrooveTiming, fullSwingDelaysOddSixteenthsBy2880Samples)
{
    const auto starts = stepStarts (120.0, 48000.0, 1.0f, 96000);
    ASSERT_EQ (starts.size(), 16u);
    // Full swing is 0.12 beat, and 0.12 * 24000 = 2880.
    for (size_t k = 0; k < starts.size(); ++k)
        EXPECT_EQ (starts[k].second, (int) k * 6000 + (k % 2 == 1 ? 2880 : 0)) << "step " << k;
}

TEST (GrooveTiming, stepBeatsAreWhereTheGridWalkFindsEachStep)
{
    struct Case
    {
        int64_t step;
        float swing;
        uint8_t delay;
        double beat;
    };
    // Delay counts in 1/480 beat: step 3 with full swing and delay 240 is 0.75 + 0.12 + 0.5 =
    // 1.37. Swing moves odd steps below zero later too, so step -3 goes from -0.75 to -0.63. A NaN
    // swing counts as none.
    const Case cases[] = {
        { 0, 0.5f, 0, 0.0 },   { 1, 0.0f, 0, 0.25 },   { 1, 1.0f, 0, 0.37 },  { 7, 0.5f, 0, 1.81 },
        { 8, 0.5f, 0, 2.0 },   { -1, 0.0f, 0, -0.25 }, { -2, 0.7f, 0, -0.5 }, { -3, 1.0f, 0, -0.63 },
        { 2, 0.0f, 48, 0.6 },  { 3, 1.0f, 240, 1.37 }, { 5, NAN, 0, 1.25 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (stepBeat (c.step, c.swing, c.delay), c.beat, 1e-12) << "step " << c.step;

    // The offline render places step k at stepBeat (k); a walk over the grid meets it there.
    for (const float swing : { 0.0f, 0.35f, 1.0f })
    {
        const double bps = beatsPerSample (124.0, 44100.0);
        for (const auto& [step, sample] : stepStarts (124.0, 44100.0, swing, 44100 * 8))
            EXPECT_EQ (sample, (int) samplesUntil (stepBeat (step, swing), bps)) << "step " << step << " swing " << swing;
    }
}

TEST (GrooveTiming, segmentsNeverCrossABarLineOrTheBlockEnd)
{
    const double bps = beatsPerSample (120.0, 48000.0);
    const auto g = gridPositionAt (3.9, bps, 0.0f, 1 << 20);
    // The 0.1 beat left before the bar line is 2400 samples, far less than the limit passed in.
    EXPECT_EQ (g.length, 2400);   // to beat 4.0, the bar line
    EXPECT_EQ (gridPositionAt (0.0, bps, 0.0f, 100).length, 100);
}

TEST (GrooveTiming, stepDelayVelocityAndPatternRules)
{
    // 60/480 of a beat is 2756.25 samples, and the fraction is dropped.
    EXPECT_EQ (stepDelaySamples (60, 120.0, 44100.0), 2756);
    EXPECT_EQ (stepDelaySamples (0, 120.0, 44100.0), 0);
    // 127 / 100 would be 1.27, but the gain stops at 1.2.
    EXPECT_FLOAT_EQ (stepVelocityGain (127), 1.2f);
    EXPECT_FLOAT_EQ (stepVelocityGain (100), 1.0f);
    EXPECT_FLOAT_EQ (stepVelocityGain (50), 0.5f);

    EXPECT_EQ (patternStep (20, 16, 32), 4);    // a 16-step pattern repeats twice in 32
    EXPECT_EQ (patternStep (20, 32, 16), 4);    // longer than the step count: cut
    EXPECT_EQ (patternStep (-1, 16, 32), 15);
    EXPECT_EQ (patternStep (9, 3, 32), 1);      // lengths below 8 count as 8
}

TEST (GrooveTiming, syncPointsFollowTheQuantiseSetting)
{
    struct Case { int32_t quantize; bool boundary; int64_t step; bool expected; };
    // Setting 3 syncs anywhere, even off a step boundary; 2 needs a step such as 16 that opens a
    // bar, 1 the first step of a beat, and 0 any step boundary. -5 acts like 0.
    const Case cases[] = {
        { 3, false, 5, true }, { 2, true, 16, true }, { 2, true, 4, false }, { 2, false, 16, false },
        { 1, true, 4, true },  { 1, true, 6, false }, { 0, true, 7, true },  { 0, false, 7, false },
        { -5, true, 3, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSyncPoint (c.quantize, c.boundary, c.step), c.expected) << c.quantize << " " << c.step;
}

TEST (GrooveTiming, serialsCompareAcrossTheWrap)
{
    EXPECT_TRUE (serialReached (5, 5));
    EXPECT_TRUE (serialReached (6, 5));
    EXPECT_FALSE (serialReached (4, 5));
    // Counting modulo 2^32, 2 comes four after 0xFFFFFFFE, so a plain comparison would give the
    // wrong answer.
    EXPECT_TRUE (serialReached (2u, 0xFFFFFFFEu));     // completed wrapped past the awaited serial
    EXPECT_FALSE (serialReached (0xFFFFFFFEu, 2u));    // awaited wrapped, completed not yet
}

TEST (GrooveTiming, loopCyclesAndRepeatRestarts)
{
    LaneView v;
    v.isLoop = true;
    v.loopBars = 1;
    // The cycle follows the step count and not just the loop's own bar: 32 steps last 8 beats and
    // 16 last 4. With repeat on, the repeat length takes over.
    EXPECT_DOUBLE_EQ (loopCycleBeats (v, 32), 8.0);
    EXPECT_DOUBLE_EQ (loopCycleBeats (v, 16), 4.0);
    v.repeatEnabled = true;
    v.repeatCycleBeats = 2;
    EXPECT_DOUBLE_EQ (loopCycleBeats (v, 32), 2.0);
    // Half of a two-bar loop is half of 8 beats.
    EXPECT_DOUBLE_EQ (loopRegionBeats (2, 0.25f, 0.75f), 4.0);

    const double bps = beatsPerSample (120.0, 48000.0);
    EXPECT_TRUE (repeatRestartsAt (8.0, 4, bps));
    // A quarter of a sample before beat 8 still counts as the restart, which leaves room for
    // rounding in the beat position.
    EXPECT_TRUE (repeatRestartsAt (8.0 - 0.25 * bps, 4, bps));
    EXPECT_FALSE (repeatRestartsAt (8.25, 4, bps));
    EXPECT_FALSE (repeatRestartsAt (-0.25, 4, bps));   // a pre-roll before 0 is not a cycle start
}

TEST (TriggerLists, beatTriggersLandOnWholeBeatsAndStopAt16)
{
    TriggerLists lists;
    const double bps = beatsPerSample (120.0, 48000.0);
    // The block covers beats 0.5 to 2.5, so beats 1 and 2 fall 0.5 and 1.5 beats in, at samples
    // 12000 and 36000.
    addBeatTriggers (0.5, 0.5 + 48000 * bps, bps, 48000, lists, TriggerLists::hostBeatList);
    ASSERT_EQ (lists.counts[TriggerLists::hostBeatList], 2);
    EXPECT_EQ (lists.offsets[TriggerLists::hostBeatList][0], 12000);
    EXPECT_EQ (lists.offsets[TriggerLists::hostBeatList][1], 36000);

    lists.clear();
    // 40 beats in 4000 samples would give far more triggers than the list holds, so the count must
    // stop at its capacity.
    addBeatTriggers (0.0, 40.0, 40.0 / 4000, 4000, lists, 0);
    EXPECT_EQ (lists.counts[0], TriggerLists::capacity);
}

TEST (HostTransport, nonFiniteOrMissingValuesCountAsNoPosition)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    struct Case { double bpm; double ppq; bool playing; double expectedBpm; bool tempo; bool position; };
    // 99 is the fallback tempo, used for a non-finite or negative BPM, and tempoReported is then
    // false. Finite positive tempos are clamped to 20 to 400 and still count as reported. A
    // position needs a playing transport and a usable beat value: 1.0e300 is finite but refused.
    const Case cases[] = {
        { 130.0, 4.5, true, 130.0, true, true },
        { nan, 4.5, true, 99.0, false, true },
        { inf, nan, true, 99.0, false, false },
        { 130.0, inf, true, 130.0, true, false },
        { 130.0, 1.0e300, true, 130.0, true, false },
        { 1000.0, 2.0, false, 400.0, true, false },
        { 5.0, -2.0, true, 20.0, true, true },
        { -120.0, 0.0, true, 99.0, false, true },
    };
    for (const auto& c : cases)
    {
        Info info;
        info.setBpm (c.bpm);
        info.setPpqPosition (c.ppq);
        info.setIsPlaying (c.playing);
        const auto t = HostTransport::fromPosition (info, 99.0);
        EXPECT_DOUBLE_EQ (t.bpm, c.expectedBpm) << c.bpm;
        EXPECT_EQ (t.tempoReported, c.tempo) << c.bpm;
        EXPECT_EQ (t.positionValid, c.position) << c.ppq;
        EXPECT_EQ (t.playing, c.playing);
    }

    // With no play head and a NaN fallback the tempo becomes 128, and a beat phase of -1 marks the
    // lack of a position.
    const auto none = HostTransport::fromPlayHead (nullptr, nan);
    EXPECT_DOUBLE_EQ (none.bpm, 128.0);
    EXPECT_FALSE (none.playing);
    EXPECT_FLOAT_EQ (none.beatPhase(), -1.0f);
}
