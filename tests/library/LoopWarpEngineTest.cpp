/*
 * Renders synthetic drum loops through renderWarpedLoop and measures where the hits, the pitch and
 * the loop point end up. The fixtures build loops with a known timing error, and two readers judge
 * the result: checkGrid, written here on top of the onset detector, and measureGridError, which is
 * under test itself. The engine also leaves statistics in variables of the calling thread, so a
 * test that reads them resets or marks them before it renders. Cancelling works through a shared
 * pointer to a flag, which CancelScope sets and clears. The later tests cover cancelling, failing
 * allocations, extreme arguments and threads.
 */
#include "engine/CancelFlag.h"
#include "library/LoopWarpEngine.h"
#include "library/OnsetDetection.h"

#include "library/PitchMeasurement.h"
#include "library/SyntheticSignals.h"
#include "support/DrumLoopFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

// What makeLoop is to build. The defaults give eight hits a bar over two bars, 16 in all, which is
// the count several tests expect back from a render.
struct LoopRecipe
{
    double bpm = 124.0;
    int bars = 2;
    std::vector<int> sixteenths { 0, 2, 4, 6, 8, 10, 12, 14 };   // of each bar
    double jitterSec = 0.004;  // each hit but the first is played up to this far off the grid
    double lateSec = 0.0;      // every hit
    double toneHz = 0.0;       // a steady tone under the hits, 0 for none
    int channels = 2;
    // Counted over the whole loop, not per bar: with four hits a bar, a limit of 6 fills the first
    // bar and half of the second.
    int hitLimit = std::numeric_limits<int>::max();
    uint32_t seed = 5;
};

// Two bars at 124 BPM are 8 x 60 / 124 = 3.871 s, or 170709.7 samples, rounded to 170710. The grid
// is computed from the tempo and not from this length, so rounding moves no hit.
int loopLength (const LoopRecipe& recipe)
{
    return (int) std::llround (recipe.bars * 4 * 60.0 / recipe.bpm * rate);
}

// Short noise bursts on the chosen sixteenths, louder on the beats. The loop starts on its first
// hit, as sample loops are cut.
juce::AudioBuffer<float> makeLoop (const LoopRecipe& recipe)
{
    const int n = loopLength (recipe);
    const double sixteenth = 15.0 / recipe.bpm;
    synth::Lcg jitter (recipe.seed);

    std::vector<float> mono ((size_t) n, 0.0f);
    int hits = 0;
    for (int bar = 0; bar < recipe.bars; ++bar)
        for (int s : recipe.sixteenths)
        {
            // Drawn for each hit, even the first and those beyond the limit, so a hit's jitter
            // depends on the seed and its place alone and not on hitLimit.
            const double wobble = recipe.jitterSec * jitter.next();
            if (hits++ >= recipe.hitLimit)
                continue;
            // The counter was raised in the test above, so it reads 1 for the first hit only. That
            // hit gets no jitter, but lateSec still moves it.
            const double t = (bar * 16 + s) * sixteenth + recipe.lateSec + (hits == 1 ? 0.0 : wobble);
            // The seed changes with the position, which gives each burst noise of its own instead
            // of one sound repeated.
            synth::addBursts (mono, rate, { t }, s % 4 == 0 ? 0.8f : 0.5f, 0.012, recipe.seed + (uint32_t) (bar * 16 + s));
        }
    if (recipe.toneHz > 0.0)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += 0.2f * (float) std::sin (synth::twoPi * recipe.toneHz * i / rate);

    juce::AudioBuffer<float> buffer (recipe.channels, n);
    // The second channel is a little quieter, so the two are not identical.
    for (int c = 0; c < recipe.channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, mono[(size_t) i] * (c == 1 ? 0.9f : 1.0f));
    return buffer;
}

// Kicks on the beats, on the grid, and quiet hats on the off sixteenths, all late by hatLateSec:
// the full band follows the kicks, only the high band hears the hats.
juce::AudioBuffer<float> makeKickAndLateHats (double bpm, double hatLateSec)
{
    // 16 beats are four bars, which is where the 64 sixteenths of the loop below come from.
    const int n = (int) std::llround (16 * 60.0 / bpm * rate);
    const double sixteenth = 15.0 / bpm;
    juce::AudioBuffer<float> loop (2, n);
    loop.clear();
    synth::Lcg noise (9);
    for (int q = 0; q < 64; ++q)
    {
        // Skips sixteenths 2, 6, 10 and so on. What remains is a kick on each multiple of 4 and a
        // hat on each odd sixteenth: 16 kicks and 32 hats.
        if (q % 2 == 0 && q % 4 != 0)
            continue;
        const bool kick = q % 4 == 0;
        const auto start = (int) std::llround ((q * sixteenth + (kick ? 0.0 : hatLateSec)) * rate);
        // The kick rings until it has died away: cut short, its end would be a click of its own.
        // The hats lie 30 dB below it, too quiet for the full band's grid.
        for (int i = 0; i < (int) ((kick ? 0.3 : 0.08) * rate) && start + i < n; ++i)
        {
            // The kick decays with a time constant of 50 ms, so after its 0.3 s it is down to exp
            // (-6), about 0.25 % of its start. One value serves both channels; drawing the noise
            // per channel would make them differ.
            const float v = kick ? 0.9f * (float) (std::sin (synth::twoPi * 60.0 * i / rate) * std::exp (-i / (0.05 * rate)))
                                 : 0.03f * (float) (noise.next() * std::exp (-i / (0.004 * rate)));
            for (int c = 0; c < 2; ++c)
                loop.addSample (c, start + i, v);
        }
    }
    return loop;
}

// Counts of the strong hits and of those more than 2 ms off the grid, with the largest error. No
// strong hits gives all zeros, so a caller has to check the count as well as the error.
struct GridCheck
{
    int strong = 0, off = 0;
    double worstMs = 0.0;
};

// The strong hits of a render against the sixteenths of a tempo, as the lane's log line counts
// them, but read from the second of two periods so that a hit across the seam is seen whole.
GridCheck checkGrid (const juce::AudioBuffer<float>& render, double bpm)
{
    const int len = render.getNumSamples();
    const auto twice = drumloops::twoPeriods (render, len);
    const auto onsets = detectOnsetsPrecise (twice.data(), 2 * len, rate);
    // The small floor keeps the threshold above zero when there are no onsets.
    double maxS = 1e-9;
    for (const auto& o : onsets)
        maxS = std::max (maxS, o.strength);

    GridCheck check;
    const double sixteenth = 15.0 / bpm;
    const double period = len / rate;
    for (const auto& o : onsets)
    {
        // The window runs from half a sixteenth before the second period to half a sixteenth
        // before its end. A downbeat detected slightly early, at t = -1 ms, is therefore counted
        // once, and its repeat one period later is left out.
        const double t = o.timeSec - period;
        if (o.strength < 0.25 * maxS || t < -0.5 * sixteenth || t >= period - 0.5 * sixteenth)
            continue;
        // In sixteenths, the distance to the nearest whole number is the error. At 128 BPM a
        // sixteenth is 117.19 ms, so a hit at 237.4 ms reads 2.026 and is 3 ms late, which counts
        // as off.
        const double u = t / sixteenth;
        const double errMs = std::abs (u - std::round (u)) * sixteenth * 1000.0;
        ++check.strong;
        check.off += errMs > 2.0 ? 1 : 0;
        check.worstMs = std::max (check.worstMs, errMs);
    }
    return check;
}

// A copy of the calling thread's warp statistics, so that two moments can be compared.
struct Statistics
{
    int32_t driftState;
    double first, best, biasFix, driftMax, driftMedian;

    static Statistics read()
    {
        // The values fill the members in the order of their declaration; swapping two doubles here
        // would still compile and mislabel them.
        return { warpDriftState, warpClosedLoopFirstMs, warpClosedLoopBestMs, warpBiasFixMs, warpDriftMaxMs, warpDriftMedianMs };
    }

    // Exact comparison is right here, since untouched values are the same bits. It can show that a
    // call wrote nothing, but not how close two measurements are.
    bool operator== (const Statistics& o) const
    {
        return driftState == o.driftState && first == o.first && best == o.best && biasFix == o.biasFix
               && driftMax == o.driftMax && driftMedian == o.driftMedian;
    }
};

// Values no render writes, to show which statistics a call leaves alone.
void markStatistics()
{
    warpDriftState = 7;
    warpClosedLoopFirstMs = warpClosedLoopBestMs = warpBiasFixMs = warpDriftMaxMs = warpDriftMedianMs = 123.0;
}

// Points the engine's cancel flag at the caller's atomic for one scope. The flag must be declared
// before the scope object, so that it outlives the pointer to it; clearing in the destructor also
// covers a test that leaves early through an ASSERT. An earlier pointer is not restored, so scopes
// must not be nested.
struct CancelScope
{
    explicit CancelScope (std::atomic<bool>& flag) { currentCancelFlag = &flag; }
    ~CancelScope() { currentCancelFlag = nullptr; }
};

// The largest jump between neighbouring samples within [from, to). The step into the first sample
// is not included, so a range starting at 0 leaves the loop point out.
float largestStepNear (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    float m = 0.0f;
    for (int i = from + 1; i < to; ++i)
        m = std::max (m, std::abs (b.getSample (channel, i) - b.getSample (channel, i - 1)));
    return m;
}

// Frequency from the rising zero crossings of the middle half.
double measuredFrequency (const juce::AudioBuffer<float>& b)
{
    const int from = b.getNumSamples() / 4, to = b.getNumSamples() * 3 / 4;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = from; i + 1 < to; ++i)
    {
        const float x0 = b.getSample (0, i), x1 = b.getSample (0, i + 1);
        if (x0 < 0.0f && x1 >= 0.0f)
        {
            // Places the crossing between two samples by linear interpolation: from -0.01 to 0.03
            // it lies a quarter of a sample after i.
            const double t = i + x0 / (double) (x0 - x1);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods: 221 crossings over 22000 samples give 220 x 44100 / 22000 =
    // 441 Hz. Fewer than two crossings give 0 instead of a division by zero.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}
} // namespace

//==============================================================================
TEST (RenderWarpedLoop, jitteredHitsLandOnTheTargetGrid)
{
    // The rows mix seeds, lengths, tempos above and below the file's 124, transpositions both
    // ways, and both kinds of lane, so that no single path through the render is tested alone.
    struct Case { uint32_t seed; int bars; double target, semis; bool drumLane; };
    const Case cases[] = {
        { 1, 2, 128.0, 0.0, false }, { 2, 4, 128.0, 3.0, false }, { 3, 4, 128.0, 3.0, true },
        { 4, 4, 124.0, 0.0, true },  { 5, 2, 112.0, -5.0, false }, { 6, 4, 140.0, 7.0, true },
        { 7, 2, 100.0, 12.0, false }, { 8, 4, 150.0, -12.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "seed " << c.seed << ", " << c.target << " BPM, " << c.semis << " semitones");
        LoopRecipe recipe;
        recipe.seed = c.seed;
        recipe.bars = c.bars;
        const auto source = makeLoop (recipe);
        ASSERT_GT (checkGrid (source, recipe.bpm).off, 0);   // the fixture really is off the grid

        double alignMs = -1.0;
        const auto render = renderWarpedLoop (source, c.semis, recipe.bpm, c.target, rate, &alignMs, 0.0, c.drumLane);
        ASSERT_NE (render, nullptr);
        EXPECT_EQ (render->getNumChannels(), 2);
        // The length follows the tempo alone, whatever the transposition: 170710 samples at 124
        // BPM become 170710 x 124 / 128 = 165375.
        EXPECT_EQ (render->getNumSamples(), (int) std::llround (source.getNumSamples() * recipe.bpm / c.target));

        const auto grid = checkGrid (*render, c.target);
        EXPECT_EQ (grid.strong, 8 * c.bars);   // the downbeat on the first sample too
        EXPECT_EQ (grid.off, 0) << "worst " << grid.worstMs << " ms";
    }
}

TEST (RenderWarpedLoop, hitsLandWithinOneAndAHalfMillisecondsAtEveryTransposition)
{
    // Tempo ratios from 2 to 0.5 against transpositions of an octave either way; a downward one
    // stretches the hits' placement errors along with the loop when it is resampled back.
    for (const double target : { 64.0, 100.0, 128.0, 200.0, 248.0 })
        for (const double semis : { -12.0, -7.0, -5.0, -3.0, 0.0, 3.0, 7.0, 12.0 })
        {
            SCOPED_TRACE (testing::Message() << target << " BPM, " << semis << " semitones");
            LoopRecipe recipe;
            // The smallest sum is 64 - 12 + 20 = 72, so the conversion to unsigned gets no
            // negative number. The jitter changes from case to case but is the same on each run.
            recipe.seed = (uint32_t) (target + semis + 20.0);
            const auto render = renderWarpedLoop (makeLoop (recipe), semis, recipe.bpm, target, rate, nullptr, 0.0,
                                                  semis < 0.0);
            ASSERT_NE (render, nullptr);
            const auto grid = checkGrid (*render, target);
            // Checking the count first matters: a render that lost its hits would otherwise show a
            // small worst error.
            EXPECT_EQ (grid.strong, 16);
            EXPECT_LE (grid.worstMs, 1.5);
        }
}

TEST (RenderWarpedLoop, steadyLowToneKeepsItsPitch)
{
    // A held bass note: its level ripples fast enough to read as a stream of onsets, which must
    // not tie the stretch to the tempo like a resampler.
    const double hz = 55.0;
    const int n = (int) std::llround (8 * 60.0 / 124.0 * rate);
    juce::AudioBuffer<float> tone (1, n);
    for (int i = 0; i < n; ++i)
        tone.setSample (0, i, 0.3f * (float) (std::sin (synth::twoPi * hz * i / rate) + 0.3 * std::sin (synth::twoPi * 2.0 * hz * i / rate)));

    for (const double target : { 64.0, 128.0, 200.0 })
        for (const double semis : { -12.0, 0.0, 7.0 })
        {
            const auto render = renderWarpedLoop (tone, semis, 124.0, target, rate, nullptr, 0.0, false);
            ASSERT_NE (render, nullptr);
            const std::vector<float> mono (render->getReadPointer (0), render->getReadPointer (0) + render->getNumSamples());
            // The expected pitch depends on the transposition and not on the target: 55 Hz becomes
            // 27.5 at -12 and 82.4 at +7. Plain resampling from 124 to 64 BPM would be about 1145
            // cents flat, far outside the 5 allowed.
            EXPECT_NEAR (pitch::errorCents (mono, hz * std::pow (2.0, semis / 12.0), rate), 0.0, 5.0)
                << target << " BPM, " << semis << " semitones";
        }
}

TEST (RenderWarpedLoop, swungTargetDelaysTheOddSixteenths)
{
    LoopRecipe recipe;
    recipe.bars = 4;
    // Even and odd sixteenths in equal number: the even hits must stay on the grid while the odd
    // ones move.
    recipe.sixteenths = { 0, 3, 4, 7, 8, 11, 12, 15 };
    recipe.jitterSec = 0.0;
    const auto source = makeLoop (recipe);
    const double swing = 0.5;

    const auto render = renderWarpedLoop (source, 0.0, recipe.bpm, 128.0, rate, nullptr, swing, false);
    ASSERT_NE (render, nullptr);
    // The same render is read against two grids, and just the last argument differs: true asks for
    // the swung grid, false for the straight one. With half the hits at 0 and half at the 12 ms
    // cap, the straight reading should average about 6 ms, hence the bound of 5.
    const auto swung = measureGridError (*render, rate, 128.0, swing, false, true);
    const auto straight = measureGridError (*render, rate, 128.0, swing, false, false);
    EXPECT_GE (swung.count, 16);
    EXPECT_LT (swung.meanAbsMs, 1.5);
    // Half the hits are 0.24 of a sixteenth (28 ms) late against the straight grid, capped at 12 ms.
    EXPECT_GT (straight.meanAbsMs, 5.0);
}

TEST (RenderWarpedLoop, loopPointStaysSeamless)
{
    // A tone of whole periods under hits on the off-beats: the loop point lies in the tone alone,
    // and the step across it must look like the steps beside it.
    LoopRecipe recipe;
    recipe.sixteenths = { 2, 6, 10, 14 };
    // 100 periods to a beat at 124 BPM, 800 over the two bars, so the source tone already meets
    // itself at the loop point. Any other step there must come from the render.
    recipe.toneHz = 124.0 / 60.0 * 100.0;
    for (const double semis : { 0.0, 3.0, -7.0 })
        for (const double target : { 128.0, 110.0 })
        {
            const auto render = renderWarpedLoop (makeLoop (recipe), semis, recipe.bpm, target, rate, nullptr, 0.0, false);
            ASSERT_NE (render, nullptr);
            const int len = render->getNumSamples();
            const int near = (int) (0.02 * rate);
            for (int c = 0; c < 2; ++c)
            {
                const float seam = std::abs (render->getSample (c, 0) - render->getSample (c, len - 1));
                // The steps in the 20 ms on either side, 882 samples each, set the scale; the 5 %
                // on top leaves room for a seam that falls at the tone's steepest point.
                const float ordinary = std::max (largestStepNear (*render, c, 0, near), largestStepNear (*render, c, len - near, len));
                EXPECT_LE (seam, ordinary * 1.05f) << semis << " semitones, " << target << " BPM";
            }
        }
}

// The third row has no target tempo and keeps its length despite the transposition. In the last,
// 6000 x 100 / 190 is about 3158 samples, which is raised to the minimum.
TEST (RenderWarpedLoop, targetLengthFollowsTheTempoRatio)
{
    struct Case { int n; double fileBpm, target, semis; int expected; };
    const Case cases[] = {
        { 88200, 120.0, 128.0, 0.0, 82688 },   // 82687.5 rounds away from zero
        { 88200, 120.0, 90.0, 2.0, 117600 },
        { 88200, 100.0, 0.0, 5.0, 88200 },     // no tempo: transposition only
        { 6000, 100.0, 190.0, 0.0, 4096 },     // never shorter than 4096 samples
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> source (1, c.n);
        for (int i = 0; i < c.n; ++i)
            source.setSample (0, i, 0.3f * (float) std::sin (synth::twoPi * 220.0 * i / rate));
        const auto render = renderWarpedLoop (source, c.semis, c.fileBpm, c.target, rate, nullptr, 0.0, false);
        ASSERT_NE (render, nullptr) << c.n << " " << c.target;
        EXPECT_EQ (render->getNumSamples(), c.expected) << c.n << " " << c.target;
        EXPECT_EQ (render->getNumChannels(), 1);
    }
}

TEST (RenderWarpedLoop, withoutTempoOnlyTransposesAndMeasuresNothing)
{
    const int n = 44100;
    juce::AudioBuffer<float> tone (1, n);
    for (int i = 0; i < n; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (synth::twoPi * 441.0 * i / rate));

    // Marked values differ from anything a render leaves behind, so equality afterwards shows that
    // neither call wrote to them.
    markStatistics();
    const auto before = Statistics::read();
    double alignMs = -1.0;
    // No tempo and no transposition leave nothing to do, which is reported as nullptr. alignMs is
    // still set, from -1 to 0.
    EXPECT_EQ (renderWarpedLoop (tone, 0.0, 120.0, 0.0, rate, &alignMs, 0.0, true), nullptr);
    EXPECT_EQ (alignMs, 0.0);

    const auto up = renderWarpedLoop (tone, 3.0, 120.0, 0.0, rate, &alignMs, 0.0, true);
    ASSERT_NE (up, nullptr);
    EXPECT_EQ (up->getNumSamples(), n);
    // Three semitones up is a factor of 1.189, so about 524.4 Hz, in a render that keeps the
    // length of the source.
    EXPECT_NEAR (measuredFrequency (*up), 441.0 * std::pow (2.0, 3.0 / 12.0), 2.0);
    EXPECT_EQ (alignMs, 0.0);
    EXPECT_TRUE (Statistics::read() == before);
}

TEST (RenderWarpedLoop, sameTempoWithoutAnchorsGivesTheSourceMovedOntoTheGrid)
{
    // Three hits, all 6 ms late: too few for a grid or onset anchors, enough for the realignment.
    LoopRecipe recipe;
    recipe.sixteenths = { 4, 8, 12 };
    recipe.bars = 1;
    recipe.jitterSec = 0.0;
    recipe.lateSec = 0.006;
    recipe.bpm = 60.0;   // one bar of 4 s, long enough to analyse
    const auto source = makeLoop (recipe);
    const int n = source.getNumSamples();

    double alignMs = 0.0;
    const auto render = renderWarpedLoop (source, 0.0, recipe.bpm, recipe.bpm, rate, &alignMs, 0.0, false);
    ASSERT_NE (render, nullptr);
    ASSERT_EQ (render->getNumSamples(), n);
    // The hits are 6 ms late; the 2 ms either way allow for how precisely onsets are detected.
    EXPECT_GT (alignMs, 4.0);
    EXPECT_LT (alignMs, 8.0);

    // A cyclic shift earlier by the realignment, sample for sample.
    const auto shift = (int) std::llround (alignMs * 0.001 * rate);
    // The comparison is exact, because at equal tempo and no transposition the samples are moved
    // and not recomputed. For 6 ms the shift is 265 samples, and the modulo brings the source's
    // start round to the render's end. Each 97th sample is enough to show it.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; i += 97)
            ASSERT_EQ (render->getSample (c, i), source.getSample (c, (i + shift) % n)) << i;
}

TEST (RenderWarpedLoop, threeChannelSourceRendersTwo)
{
    LoopRecipe recipe;
    recipe.channels = 3;
    const auto render = renderWarpedLoop (makeLoop (recipe), 0.0, recipe.bpm, 128.0, rate, nullptr, 0.0, false);
    ASSERT_NE (render, nullptr);
    EXPECT_EQ (render->getNumChannels(), 2);
}

TEST (RenderWarpedLoop, drumLaneRetriesWithHighBandAnchorsWhenTheFirstRenderMissesTheGrid)
{
    const auto source = makeKickAndLateHats (124.0, 0.005);

    // Earlier renders on this thread leave their statistics behind, so they are reset before the
    // values below are read.
    resetWarpStatistics();
    const auto drum = renderWarpedLoop (source, 0.0, 124.0, 128.0, rate, nullptr, 0.0, true);
    ASSERT_NE (drum, nullptr);
    EXPECT_GT (warpClosedLoopFirstMs, 1.2);
    EXPECT_LT (warpClosedLoopBestMs, warpClosedLoopFirstMs - 0.15);
    // The statistic must describe the render that is returned and not a discarded attempt.
    // Measuring it again with the same arguments, high band included, has to give the same number.
    EXPECT_NEAR (measureGridError (*drum, rate, 128.0, 0.0, true, false).meanAbsMs, warpClosedLoopBestMs, 1e-9);
    EXPECT_EQ (warpDriftState, 1);

    // Other lanes keep the first render: the hats stay late.
    const auto other = renderWarpedLoop (source, 0.0, 124.0, 128.0, rate, nullptr, 0.0, false);
    ASSERT_NE (other, nullptr);
    EXPECT_GT (measureGridError (*other, rate, 128.0, 0.0, true, false).meanAbsMs, 1.2);
}

// The same loop is built with six and with five hits, so the hit count is the one difference
// between a render that is corrected and one that is not.
TEST (RenderWarpedLoop, biasFixNeedsSixAgreeingHitsOutsideDrumLanes)
{
    // Off-beat hits 2 ms late read about 1 ms late, too little for the realignment.
    for (const int hits : { 6, 5 })
    {
        LoopRecipe recipe;
        recipe.bars = 4;
        recipe.sixteenths = { 2, 6, 10, 14 };
        recipe.jitterSec = 0.0;
        recipe.lateSec = 0.002;
        recipe.hitLimit = hits;
        const auto source = makeLoop (recipe);
        const auto sourceError = measureGridError (source, rate, recipe.bpm, 0.0, false, false);
        // Confirms that the measurement sees each hit and reads them late; otherwise the two
        // branches below would be testing something else.
        ASSERT_EQ (sourceError.count, hits);
        ASSERT_GT (sourceError.medianMs, 0.8);

        resetWarpStatistics();
        const auto render = renderWarpedLoop (source, 0.0, recipe.bpm, recipe.bpm, rate, nullptr, 0.0, false);
        ASSERT_NE (render, nullptr);
        const auto after = measureGridError (*render, rate, recipe.bpm, 0.0, false, false);
        if (hits == 6)
        {
            // The correction should match the median lateness of the source. The render is then
            // measured again, to check that the shift went the right way and that the best value
            // belongs to it.
            EXPECT_NEAR (warpBiasFixMs, sourceError.medianMs, 0.4);
            EXPECT_LT (warpClosedLoopBestMs, warpClosedLoopFirstMs - 0.15);
            EXPECT_NEAR (after.meanAbsMs, warpClosedLoopBestMs, 1e-9);
            EXPECT_LT (std::abs (after.medianMs), 0.5);
        }
        else
        {
            EXPECT_EQ (warpBiasFixMs, 0.0);
            // With nothing corrected there is one measurement, so first and best are the same
            // number.
            EXPECT_EQ (warpClosedLoopFirstMs, warpClosedLoopBestMs);
            EXPECT_NEAR (warpClosedLoopFirstMs, after.meanAbsMs, 1e-9);
        }
    }
}

TEST (MeasureGridError, readsStraightAndSwungGrids)
{
    // Hits on every sixteenth of a 128 BPM bar pair, odd ones 0.144 of a sixteenth late: the
    // placement of swing 0.3.
    const double bpm = 128.0, sixteenth = 15.0 / bpm;
    const int n = (int) std::llround (32 * sixteenth * rate);
    std::vector<float> x ((size_t) n, 0.0f);
    std::vector<double> times;
    // Starts at 1, so no hit lies on the loop point: 31 hits, 16 of them on odd sixteenths. Those
    // are 0.144 x 117.19 = 16.9 ms late against the straight grid.
    for (int q = 1; q < 32; ++q)
        times.push_back ((q + (q % 2 ? 0.144 : 0.0)) * sixteenth);
    synth::addBursts (x, rate, times, 0.6f, 0.01);
    juce::AudioBuffer<float> buffer (1, n);
    buffer.copyFrom (0, 0, x.data(), n);

    const auto swung = measureGridError (buffer, rate, bpm, 0.3, false, true);
    const auto straight = measureGridError (buffer, rate, bpm, 0.3, false, false);
    const auto swingOff = measureGridError (buffer, rate, bpm, 0.0, false, true);
    EXPECT_GE (swung.count, 28);
    EXPECT_LT (swung.meanAbsMs, 1.5);
    EXPECT_GT (swung.within2msFraction, 0.9);
    EXPECT_GT (straight.meanAbsMs, 5.0);
    // With a swing of 0 the swung grid is the straight one, so asking for it changes nothing.
    EXPECT_NEAR (swingOff.meanAbsMs, straight.meanAbsMs, 1e-12);

    // Too short, too few hits, no tempo: nothing measured.
    juce::AudioBuffer<float> shortBuffer (1, 16383);
    shortBuffer.copyFrom (0, 0, x.data(), 16383);
    EXPECT_EQ (measureGridError (shortBuffer, rate, bpm, 0.0, false, false).count, 0);
    std::vector<float> three ((size_t) n, 0.0f);
    synth::addBursts (three, rate, { 0.2, 0.5, 0.9 }, 0.6f, 0.01);
    // Overwrites the full length, so none of the earlier hits remain beside the three new ones.
    buffer.copyFrom (0, 0, three.data(), n);
    EXPECT_EQ (measureGridError (buffer, rate, bpm, 0.0, false, false).count, 0);
    EXPECT_EQ (measureGridError (buffer, rate, 0.0, 0.0, false, false).count, 0);
}

TEST (RenderWarpedLoop, cancelledRenderIsNeverReturned)
{
    LoopRecipe recipe;
    const auto source = makeLoop (recipe);
    // Set before the render starts, so the calls are cancelled from the outset. The first
    // transposes and changes tempo, the second does neither.
    std::atomic<bool> flag { true };
    const CancelScope scope (flag);

    EXPECT_EQ (renderWarpedLoop (source, 3.0, recipe.bpm, 128.0, rate, nullptr, 0.0, true), nullptr);
    EXPECT_EQ (renderWarpedLoop (source, 0.0, recipe.bpm, recipe.bpm, rate, nullptr, 0.0, false), nullptr);

    // CancelScope holds a pointer, so changing the flag is enough. The same arguments now give a
    // render, which shows that the first nullptr came from the cancel.
    flag = false;
    EXPECT_NE (renderWarpedLoop (source, 3.0, recipe.bpm, 128.0, rate, nullptr, 0.0, true), nullptr);
}

TEST (RenderWarpedLoop, runningOutOfMemoryAnywhereGivesNothingInsteadOfThrowing)
{
    LoopRecipe recipe;
    recipe.sixteenths = { 0, 3, 4, 8, 11, 12 };
    const auto source = makeLoop (recipe);
    bool failedSomewhere = false;
    // Moves the failure through the render: each of the first 40 positions, then steps of 97 up to
    // 3999. That covers the early allocations one by one and samples the rest.
    for (size_t countdown = 1; countdown < 4000; countdown += countdown < 40 ? 1 : 97)
    {
        // Declared outside the inner scope, so the result can be examined after the failure
        // injection has ended and the checks may allocate again.
        std::shared_ptr<juce::AudioBuffer<float>> render;
        bool triggered = false;
        {
            const ScopedAllocationFailure failure (countdown);
            EXPECT_NO_THROW (render = renderWarpedLoop (source, 3.0, recipe.bpm, 128.0, rate, nullptr, 0.0, true));
            triggered = failure.triggered();
        }
        // A render that survives a failed allocation is allowed, but it must have its full length.
        // At least one failure must lead to nullptr, or the loop would prove nothing.
        failedSomewhere = failedSomewhere || (triggered && render == nullptr);
        if (render != nullptr)
        {
            EXPECT_EQ (render->getNumSamples(), (int) std::llround (source.getNumSamples() * recipe.bpm / 128.0));
        }
    }
    EXPECT_TRUE (failedSomewhere);
}

TEST (RenderWarpedLoop, hostileArgumentsGiveNothingOrASafeRender)
{
    LoopRecipe recipe;
    const auto source = makeLoop (recipe);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    juce::AudioBuffer<float> empty;
    EXPECT_EQ (renderWarpedLoop (empty, 3.0, 120.0, 128.0, rate, nullptr, 0.0, true), nullptr);
    juce::AudioBuffer<float> noSamples (2, 0);
    EXPECT_EQ (renderWarpedLoop (noSamples, 3.0, 120.0, 128.0, rate, nullptr, 0.0, true), nullptr);
    for (const double badRate : { 0.0, -44100.0, nan, inf })
        EXPECT_EQ (renderWarpedLoop (source, 3.0, recipe.bpm, 128.0, badRate, nullptr, 0.0, true), nullptr);

    // NaN, infinite, out-of-range and negative values in turn. The two rows with 1e300 drive the
    // length ratio to infinity and to zero, so it must be bounded before it becomes a sample
    // count.
    struct Case { double semis, fileBpm, target, swing; };
    const Case cases[] = {
        { nan, recipe.bpm, 128.0, 0.0 }, { inf, recipe.bpm, 128.0, 0.0 }, { 40.0, recipe.bpm, 128.0, 0.0 },
        { 0.0, nan, 128.0, 0.0 },      { 0.0, recipe.bpm, nan, 0.0 },    { 0.0, recipe.bpm, inf, 0.0 },
        { 0.0, 1e300, 1e-300, 0.0 },   { 0.0, 1e-300, 1e300, 0.0 },    { 0.0, recipe.bpm, 128.0, nan },
        { 2.0, recipe.bpm, 128.0, 5.0 }, { 0.0, -120.0, 128.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        double alignMs = -1.0;
        const auto render = renderWarpedLoop (source, c.semis, c.fileBpm, c.target, rate, &alignMs, c.swing, true);
        // Checked before the nullptr test, because the caller's variable must hold a usable number
        // even when there is no render.
        EXPECT_TRUE (std::isfinite (alignMs));
        if (render == nullptr)
            continue;
        // Either answer is accepted, but a render has to stay between the minimum length and eight
        // times the source, with finite samples throughout.
        EXPECT_GE (render->getNumSamples(), 4096);
        EXPECT_LE (render->getNumSamples(), 8 * source.getNumSamples());
        for (int ch = 0; ch < render->getNumChannels(); ++ch)
            for (int i = 0; i < render->getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (render->getSample (ch, i)));
    }

    // Non-finite samples count as silence.
    auto noisy = source;
    noisy.setSample (0, 100, (float) nan);
    noisy.setSample (1, 5000, (float) inf);
    const auto render = renderWarpedLoop (noisy, 3.0, recipe.bpm, 128.0, rate, nullptr, 0.0, true);
    ASSERT_NE (render, nullptr);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < render->getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (render->getSample (ch, i)));
}


// Marks this thread's statistics, then renders on another. If the two shared their variables, the
// worker's reset and render would overwrite the marks.
TEST (RenderWarpedLoop, statisticsBelongToTheCallingThread)
{
    markStatistics();
    const auto before = Statistics::read();

    Statistics seen {};
    std::thread worker ([&seen] {
        LoopRecipe recipe;
        resetWarpStatistics();
        const auto render = renderWarpedLoop (makeLoop (recipe), 0.0, recipe.bpm, 128.0, rate, nullptr, 0.0, false);
        // Read inside the worker, because its statistics cannot be seen from the test's thread.
        // The join below makes reading the copy free of a race.
        seen = Statistics::read();
    });
    worker.join();

    EXPECT_EQ (seen.driftState, 1);
    EXPECT_GE (seen.first, 0.0);
    EXPECT_TRUE (Statistics::read() == before);
}
