/*
 * Feeds generated signals through TransientShaper and compares the output samples and meters with
 * expected values. In the audio tests up to the block size one, drumHits or noise makes the input
 * and shape runs it through a new shaper block by block, gathering output and meter extremes. The
 * silence and reset tests drive the shaper directly, as they need other sample rates or the same
 * object twice. The last test covers only the sanitising of settings and processes no audio.
 */
#include "engine/TransientShaper.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

TransientShaperSettings clipOnly()
{
    TransientShaperSettings s;
    s.on = true;
    s.clip = true;
    return s;
}

/** A kick-like hit: a falling sine with a sharp start, twice, with room to decay. */
std::vector<float> drumHits (int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Time restarts halfway, so with n = 48000 the second hit begins at sample 24000, half a
        // second in. With n = 1 this would be a modulo by zero.
        const double t = (i % (n / 2)) / rate;
        v[(size_t) i] = (float) (0.8 * std::exp (-t / 0.08) * std::sin (2.0 * pi * 60.0 * t));
    }
    return v;
}

// The fixed seed repeats the same samples on each run, and level bounds their absolute value.
std::vector<float> noise (int n, int seed, float level)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = level * (random.nextFloat() * 2.0f - 1.0f);
    return v;
}

struct Run
{
    std::vector<float> left, right;
    float bandMin[4] = { 0, 0, 0, 0 }, bandMax[4] = { 0, 0, 0, 0 };
    float clipMeter = 0.0f;
};

// The shaper works in place, so the channels are taken by value and the caller's input stays
// intact for comparison. An empty right means mono. A blockSize of 0 would never end the loop.
Run shape (const TransientShaperSettings& settings, std::vector<float> left, std::vector<float> right, int blockSize)
{
    TransientShaper shaper;
    shaper.configure (settings, 1, rate);
    Run r;
    const bool mono = right.empty();
    const int n = (int) left.size();
    for (int start = 0; start < n; start += blockSize)
    {
        r.clipMeter = shaper.process (left.data() + start, mono ? nullptr : right.data() + start, std::min (blockSize, n - start));
        for (int k = 0; k < 4; ++k)
        {
            // Meters are read once per block, so small blocks catch peaks that large ones could
            // pass over. Both extremes start at 0, so bandMin never ends above it and bandMax
            // never below.
            r.bandMin[k] = std::min (r.bandMin[k], shaper.bandGainMeter (k));
            r.bandMax[k] = std::max (r.bandMax[k], shaper.bandGainMeter (k));
        }
    }
    r.left = std::move (left);
    r.right = std::move (right);
    return r;
}
} // namespace

TEST (TransientShaper, neutralBandsSumBackAndTheClipperSparesTheKnee)
{
    const auto settings = clipOnly();
    // 0.7079 lowered by 0.3 dB is about 0.684. Noise within that level must come out unchanged,
    // which also needs the four neutral bands to add up to the input.
    const float knee = 0.7079f * std::pow (10.0f, -0.3f / 20.0f);
    const auto in = noise (20000, 1, knee);
    const auto out = shape (settings, in, in, 256);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out.left[i], in[i], 1.0e-6f) << i;
    EXPECT_EQ (out.clipMeter, 0.0f);

    // Full-scale peaks of either sign must clip to the same size. The meter value fits that: 20 *
    // log10 (1 / 0.9118) is about 0.80 dB.
    std::vector<float> full (64, 0.0f);
    full[10] = 1.0f;
    full[20] = -1.0f;
    const auto clipped = shape (settings, full, {}, 64);
    EXPECT_NEAR (clipped.left[10], 0.9118f, 0.0005f);
    EXPECT_NEAR (clipped.left[20], -0.9118f, 0.0005f);
    EXPECT_NEAR (clipped.clipMeter, 0.80f, 0.01f);
}

TEST (TransientShaper, attackAndSustainReachTheirExtremesOnADrumHit)
{
    const auto hits = drumHits (48000);
    TransientShaperSettings attack;
    attack.on = true;
    attack.sens = 1.0f;
    for (auto& a : attack.a)
        a = 1.0f;
    const auto up = shape (attack, hits, hits, 32);
    EXPECT_GT (up.bandMax[0], 10.0f);
    EXPECT_LE (up.bandMax[0], 12.0f);

    // Copying attack keeps sens at 1; the loop then clears the attack amounts so that only sustain
    // acts.
    TransientShaperSettings sustain = attack;
    for (int k = 0; k < 4; ++k)
    {
        sustain.a[k] = 0.0f;
        sustain.s[k] = -1.0f;
    }
    const auto down = shape (sustain, hits, hits, 32);
    EXPECT_LT (down.bandMin[0], -55.0f);
    EXPECT_GE (down.bandMin[0], -60.0f);
    double decayIn = 0.0, decayOut = 0.0;   // the tail of the first hit
    // Covers 0.25 s to 0.5 s, ending just before the second hit. The sums are of squares, so a
    // ratio below 0.01 means the tail lost more than 20 dB.
    for (size_t i = 12000; i < 24000; ++i)
    {
        decayIn += (double) hits[i] * hits[i];
        decayOut += (double) down.left[i] * down.left[i];
    }
    EXPECT_LT (decayOut, 0.01 * decayIn);
}

TEST (TransientShaper, dryMixKeepsTheSignalUnderTheOutputGain)
{
    TransientShaperSettings s;
    s.on = true;
    s.mix = 0.0f;
    s.out = 6.0f;
    // These amounts must have no effect at mix 0. Any shaped signal leaking through would break
    // the match with the plain gain, about 1.995.
    s.a[0] = 1.0f;
    s.s[1] = -1.0f;
    const auto hits = drumHits (9600);
    const auto out = shape (s, hits, hits, 512);
    const double gain = std::pow (10.0, 6.0 / 20.0);
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_NEAR (out.left[i], hits[i] * gain, 1.0e-6) << i;
}

TEST (TransientShaper, monoLaneShapesByItsOwnLevel)
{
    TransientShaperSettings s = clipOnly();
    s.a[0] = 0.8f;
    s.s[2] = -0.5f;
    s.out = 3.0f;
    const auto hits = drumHits (9600);
    // Two equal channels must be shaped exactly like one alone, so the samples are compared
    // without tolerance.
    const auto mono = shape (s, hits, {}, 100);
    const auto stereo = shape (s, hits, hits, 100);
    EXPECT_EQ (mono.left, stereo.left);
    EXPECT_TRUE (mono.right.empty());
}

TEST (TransientShaper, resultDoesNotDependOnTheBlockSize)
{
    TransientShaperSettings s = clipOnly();
    s.a[0] = 1.0f;
    s.a[3] = 0.5f;
    s.s[1] = -0.7f;
    s.s[2] = 0.4f;
    s.out = 6.0f;
    auto left = drumHits (12000), right = noise (12000, 2, 0.5f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] += right[i] * 0.3f;
    const auto whole = shape (s, left, right, 12000);
    // 12000 is no multiple of 64 or 512, so those runs also end in a short block, of 32 and 224
    // samples.
    for (int blockSize : { 1, 64, 512 })
    {
        const auto pieces = shape (s, left, right, blockSize);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR (pieces.left[i], whole.left[i], 1.0e-6f) << blockSize << " at " << i;
            ASSERT_NEAR (pieces.right[i], whole.right[i], 1.0e-6f) << blockSize << " at " << i;
        }
    }
}

TEST (TransientShaper, silenceRelaxesEveryBandAndLeavesNoDenormals)
{
    TransientShaperSettings s;
    s.on = true;
    std::fill (s.a, s.a + 4, 1.0f);
    std::fill (s.s, s.s + 4, -1.0f);
    for (double r : { 8000.0, 384000.0 })
    {
        TransientShaper shaper;
        shaper.configure (s, 1, r);
        auto signal = drumHits (4800);
        // Pads with zeros to 5 s at the tested rate. At 8 kHz the 4800 samples of hits last 0.6 s,
        // which leaves 4.4 s of silence.
        signal.resize ((size_t) (r * 5));
        shaper.process (signal.data(), nullptr, (int) signal.size());
        // The comparison is with exact zero, so even a tiny remainder of a decay fails.
        EXPECT_EQ (signal.back(), 0.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (shaper.bandGainMeter (k), 0.0f) << r;
    }
}

TEST (TransientShaper, bypassResetStartsTheNextRunFromSilence)
{
    TransientShaperSettings s;
    s.on = true;
    s.a[0] = 1.0f;
    const auto hits = drumHits (4800);
    TransientShaper used;
    used.configure (s, 1, rate);
    auto first = hits;
    used.process (first.data(), nullptr, (int) first.size());
    EXPECT_TRUE (used.isActive());
    used.bypassReset();
    EXPECT_FALSE (used.isActive());
    EXPECT_EQ (used.clipMeter(), 0.0f);

    TransientShaper fresh;
    auto a = hits, b = hits;
    used.configure (s, 1, rate);   // same counter: the reset forces the reconfiguration anyway
    fresh.configure (s, 1, rate);
    used.process (a.data(), nullptr, (int) a.size());
    fresh.process (b.data(), nullptr, (int) b.size());
    // Any state kept from the first run could show up here as a difference from the fresh shaper.
    EXPECT_EQ (a, b);
}

TEST (TransientShaperSettings, sanitisingFollowsTheRangesAndCrossoverSpacing)
{
    struct Case
    {
        float x[3];
        float expected[3];
    };
    // Expected values combine a range for each crossover with a spacing of at least 1.25 times the
    // one before. In the second row 9000 is held to 8000, then both 100s are lifted to 10000 and
    // 12500. NaN counts as the lowest value.
    const Case crossovers[] = {
        { { 10.0f, 45.0f, 20000.0f }, { 40.0f, 50.0f, 18000.0f } },
        { { 9000.0f, 100.0f, 100.0f }, { 8000.0f, 10000.0f, 12500.0f } },
        { { NAN, NAN, NAN }, { 40.0f, 50.0f, 62.5f } },
        { { INFINITY, INFINITY, -INFINITY }, { 8000.0f, 12000.0f, 15000.0f } },
        { { 150.0f, 1200.0f, 5000.0f }, { 150.0f, 1200.0f, 5000.0f } },
    };
    for (const auto& c : crossovers)
    {
        TransientShaperSettings s;
        std::copy (c.x, c.x + 3, s.x);
        const auto out = sanitizeTransientShaperSettings (s);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (out.x[i], c.expected[i]) << c.x[0] << " " << c.x[1] << " " << c.x[2] << " index " << i;
    }

    TransientShaperSettings s;
    s.on = true;
    s.clip = true;
    // Values beyond a range, infinities included, go to the nearest limit, while NaN goes to the
    // lower one: -1 for a, 0 for sens.
    s.a[0] = 5.0f;
    s.a[1] = NAN;
    s.s[3] = -INFINITY;
    s.sens = NAN;
    s.len = 1.0f;
    s.mix = 1.0e30f;
    s.out = -INFINITY;
    s.shape = 2.0f;
    s.ceil = 3.0f;
    const auto out = sanitizeTransientShaperSettings (s);
    EXPECT_TRUE (out.on && out.clip);
    EXPECT_EQ (out.a[0], 1.0f);
    EXPECT_EQ (out.a[1], -1.0f);
    EXPECT_EQ (out.s[3], -1.0f);
    EXPECT_EQ (out.sens, 0.0f);
    EXPECT_EQ (out.len, 2.0f);
    EXPECT_EQ (out.mix, 1.0f);
    EXPECT_EQ (out.out, -12.0f);
    EXPECT_EQ (out.shape, 1.0f);
    EXPECT_EQ (out.ceil, 0.0f);
}
