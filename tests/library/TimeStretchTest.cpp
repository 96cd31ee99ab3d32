#include "engine/CancelFlag.h"
#include "library/SincResampler.h"
#include "library/TimeStretch.h"

#include "library/PitchMeasurement.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586;

using Channels = std::vector<std::vector<float>>;

std::vector<float> sine (double hz, int length, double sampleRate = rate, float gain = 0.5f)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = gain * (float) std::sin (twoPi * hz * i / sampleRate);
    return s;
}

std::vector<const float*> pointers (const Channels& c)
{
    std::vector<const float*> p;
    for (const auto& ch : c)
        p.push_back (ch.data());
    return p;
}

// Frequency from the first and last rising zero crossings (interpolated) of the middle half.
double measuredFrequency (const std::vector<float>& s, double sampleRate = rate)
{
    const size_t from = s.size() / 4, to = s.size() * 3 / 4;
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from; i + 1 < to; ++i)
        if (s[i] < 0.0f && s[i + 1] >= 0.0f)
        {
            const double t = (double) i + s[i] / (double) (s[i] - s[i + 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

float largestStep (const std::vector<float>& s)
{
    float m = 0.0f;
    for (size_t i = 1; i < s.size(); ++i)
        m = std::max (m, std::abs (s[i] - s[i - 1]));
    return m;
}

float peak (const std::vector<float>& s, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
{
    float m = 0.0f;
    for (size_t i = from; i < std::min (to, s.size()); ++i)
        m = std::max (m, std::abs (s[i]));
    return m;
}

// A loop of short 3 kHz clicks, each 4 ms long with a fast decay, over silence.
std::vector<float> clickLoop (int length, const std::vector<int>& positions)
{
    std::vector<float> s ((size_t) length, 0.0f);
    const int clickLen = (int) (0.004 * rate);
    for (int p : positions)
        for (int i = 0; i < clickLen; ++i)
            s[(size_t) ((p + i) % length)] += 0.8f * (float) (std::sin (twoPi * 3000.0 * i / rate) * std::exp (-i / 40.0));
    return s;
}

// Frequency of the strongest spectral peak within 3 % of `around`, from the middle half. Unlike
// zero crossings this is not thrown off by the small phase jumps of a stretch.
double spectralPeak (const std::vector<float>& s, double around, double sampleRate = rate)
{
    const size_t from = s.size() / 4, to = s.size() * 3 / 4;
    std::vector<double> windowed;
    for (size_t i = from; i < to; ++i)
        windowed.push_back (s[i] * (0.5 - 0.5 * std::cos (twoPi * (double) (i - from) / (double) (to - from))));

    double bestHz = 0.0, bestPower = -1.0;
    for (double hz = around * 0.97; hz <= around * 1.03; hz += around * 0.0005)
    {
        const std::complex<double> turn = std::polar (1.0, twoPi * hz / sampleRate);
        std::complex<double> phasor (1.0, 0.0), sum;
        for (double x : windowed)
        {
            sum += x * phasor;
            phasor *= turn;
        }
        if (std::norm (sum) > bestPower)
        {
            bestPower = std::norm (sum);
            bestHz = hz;
        }
    }
    return bestHz;
}

// Hit starts: the first sample above a threshold after at least 30 ms of quiet.
std::vector<int> hitStarts (const std::vector<float>& s)
{
    const float threshold = 0.2f * peak (s);
    const int quiet = (int) (0.03 * rate);
    std::vector<int> hits;
    int lastLoud = -quiet;
    for (int i = 0; i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > threshold)
        {
            if (i - lastLoud >= quiet)
                hits.push_back (i);
            lastLoud = i;
        }
    return hits;
}

struct CancelScope
{
    explicit CancelScope (std::atomic<bool>& flag) { currentCancelFlag = &flag; }
    ~CancelScope() { currentCancelFlag = nullptr; }
};
} // namespace

//==============================================================================
TEST (StretchAndTranspose, transposesWithoutChangingLength)
{
    struct Case { double semis; double expectedHz; };
    for (const auto& c : { Case { 12.0, 880.0 }, Case { -12.0, 220.0 }, Case { 7.0, 440.0 * std::pow (2.0, 7.0 / 12.0) } })
    {
        const int n = 44100;
        const Channels in { sine (440.0, n), sine (440.0, n) };
        Channels out;
        ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 2, n, n, c.semis, out, nullptr, rate)) << c.semis;
        ASSERT_EQ (out.size(), 2u);
        EXPECT_EQ (out[0].size(), (size_t) n);
        EXPECT_EQ (out[1].size(), (size_t) n);
        EXPECT_NEAR (spectralPeak (out[0], c.expectedHz), c.expectedHz, c.expectedHz * 0.003) << c.semis;
        EXPECT_GT (peak (out[0], (size_t) n / 4, (size_t) n * 3 / 4), 0.3f);
    }
}

TEST (StretchAndTranspose, routesSmallLengthChangesToTheResampler)
{
    // Under 0.4 % the resampler alone changes the length and with it the pitch; above, the stretch
    // keeps the pitch.
    const int n = 88200;
    const Channels in { sine (4000.0, n) };
    struct Case { int targetLen; double expectedHz; };
    const int shorter = (int) std::lround (n * 0.997);
    const int longer = (int) std::lround (n * 1.005);
    for (const auto& c : { Case { shorter, 4000.0 * n / shorter }, Case { longer, 4000.0 } })
    {
        Channels out;
        ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 1, n, c.targetLen, 0.0, out, nullptr, rate));
        ASSERT_EQ (out[0].size(), (size_t) c.targetLen);
        EXPECT_NEAR (measuredFrequency (out[0]), c.expectedHz, 1.0) << c.targetLen;
    }
}

TEST (StretchAndTranspose, refusesWhatThereIsNothingToDoOrNothingToWorkOn)
{
    const Channels in { sine (440.0, 44100) };
    const auto p = pointers (in);
    const std::vector<const float*> nulls { nullptr };
    Channels out;
    EXPECT_FALSE (stretchAndTranspose (p.data(), 1, 4096, 4096, 0.0, out, nullptr, rate));   // length ratio 1
    EXPECT_FALSE (stretchAndTranspose (p.data(), 1, 4095, 8192, 3.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (p.data(), 1, 44100, 4095, 3.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (p.data(), 0, 44100, 40000, 3.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (nullptr, 1, 44100, 40000, 3.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (nulls.data(), 1, 44100, 40000, 3.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (p.data(), 1, 44100, 40000, 400.0, out, nullptr, rate));
    EXPECT_FALSE (stretchAndTranspose (p.data(), 1, 44100, 40000, -400.0, out, nullptr, rate));
}

TEST (StretchAndTranspose, treatsNonFiniteInputAsMissing)
{
    const int n = 44100;
    Channels in { sine (440.0, n) };
    in[0][1000] = std::numeric_limits<float>::quiet_NaN();
    in[0][2000] = std::numeric_limits<float>::infinity();
    Channels out;

    // A NaN transposition means none; the NaN samples play as silence.
    ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 1, n, 48000, std::nan (""), out, nullptr, rate));
    ASSERT_EQ (out[0].size(), 48000u);
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float s) { return std::isfinite (s); }));
    EXPECT_NEAR (measuredFrequency (out[0]), 440.0, 2.0);

    ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 1, n, 40000, 5.0, out, nullptr, rate));
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float s) { return std::isfinite (s); }));

    const std::vector<WarpAnchor> badAnchors { { 0.0, 0.0 }, { 0.25, std::nan ("") }, { 0.5, 0.5 }, { 0.75, 0.75 } };
    EXPECT_FALSE (stretchAndTranspose (pointers (in).data(), 1, n, 40000, 0.0, out, &badAnchors, rate));
}

TEST (StretchAndTranspose, everyTempoRatioRendersWithEveryTransposition)
{
    // The lane allows tempo ratios of 0.5..2 and -18..+18 semitones; together they need up to
    // 5.7 times (or 0.18 times) the length from the pitch-keeping stretch. The 22.05 kHz case is a
    // 1.4 s loop whose stretch would be shorter than one pass can handle.
    struct Case { double sampleRate; int n; double tempoRatio; double semis; bool anchored; };
    const std::vector<Case> cases {
        { rate, 88200, 2.0, 18.0, false },  { rate, 88200, 0.5, -18.0, false },
        { rate, 88200, 2.0, -18.0, false }, { rate, 88200, 0.5, 18.0, false },
        { rate, 88200, 2.0, 18.0, true },   { rate, 88200, 0.5, -18.0, true },
        { 22050.0, 30870, 0.5, -18.0, false }, { 22050.0, 30870, 0.5, -18.0, true },
        { 22050.0, 30870, 2.0, 18.0, true },
    };
    const std::vector<WarpAnchor> anchors { { 0.0, 0.0 }, { 0.25, 0.26 }, { 0.5, 0.49 }, { 0.75, 0.76 } };

    for (const auto& c : cases)
    {
        const double hz = 660.0;
        const Channels in { sine (hz, c.n, c.sampleRate), sine (hz, c.n, c.sampleRate) };
        const int targetLen = (int) std::lround (c.n * c.tempoRatio);
        Channels out;
        ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 2, c.n, targetLen, c.semis, out,
                                          c.anchored ? &anchors : nullptr, c.sampleRate))
            << c.sampleRate << " " << c.tempoRatio << " " << c.semis << " " << c.anchored;
        ASSERT_EQ (out.size(), 2u);
        EXPECT_EQ (out[0].size(), (size_t) targetLen);
        EXPECT_EQ (out[1].size(), (size_t) targetLen);
        const double expectedHz = hz * std::pow (2.0, c.semis / 12.0);
        EXPECT_NEAR (spectralPeak (out[0], expectedHz, c.sampleRate), expectedHz, expectedHz * 0.005)
            << c.sampleRate << " " << c.tempoRatio << " " << c.semis << " " << c.anchored;
    }
}

TEST (StretchAndTranspose, lowTonesKeepTheirPitchAtEveryTempoRatioAndTransposition)
{
    // A bass at E1 (with three overtones, its period longer than the overlap search's usual
    // reach) and a plain tone at C3, over the tempo ratios and transpositions a lane allows, the
    // extremes included (those take two stretch passes). Within 5 cents of the transposed pitch;
    // only the resampler route for length changes under 0.2 % may be off by up to 3.5 cents.
    const int n = (int) std::lround (8 * 60.0 / 124.0 * rate);
    struct Tone { double hz; int overtones; };
    for (const auto& tone : { Tone { 41.2, 3 }, Tone { 130.8, 0 } })
    {
        std::vector<float> source ((size_t) n, 0.0f);
        for (int h = 1; h <= 1 + tone.overtones; ++h)
            for (int i = 0; i < n; ++i)
                source[(size_t) i] += (float) (0.4 / h * std::sin (twoPi * h * tone.hz * i / rate));
        const float* p[] = { source.data() };

        for (const double ratio : { 0.5, 0.6, 0.7, 0.85, 0.97, 1.03, 1.25, 1.6, 2.0 })
            for (const double semis : { -18.0, -12.0, -7.0, -3.0, 0.0, 3.0, 7.0, 12.0, 18.0 })
            {
                const int targetLen = (int) std::lround (n * ratio);
                Channels out;
                ASSERT_TRUE (stretchAndTranspose (p, 1, n, targetLen, semis, out, nullptr, rate));
                const double expectedHz = tone.hz * std::pow (2.0, semis / 12.0);
                EXPECT_NEAR (pitch::errorCents (out[0], expectedHz, rate), 0.0, 5.0)
                    << tone.hz << " Hz, length x" << ratio << ", " << semis << " semitones";
            }
    }
}

TEST (StretchAndTranspose, renderedLoopsJoinAtTheirSeam)
{
    // A seamless tone loop (a whole number of periods) stays seamless on every route: the seam
    // step is no larger than the steps inside the loop.
    const int n = 88200;
    std::vector<float> tone ((size_t) n);
    for (int i = 0; i < n; ++i)
        tone[(size_t) i] = 0.5f * (float) std::cos (twoPi * 100.0 * i / rate);
    const Channels in { tone };
    const std::vector<WarpAnchor> anchors { { 0.0, 0.0 }, { 0.25, 0.26 }, { 0.5, 0.49 }, { 0.75, 0.76 } };

    struct Case { int targetLen; double semis; bool anchored; };
    for (const auto& c : { Case { 95000, 0.0, false }, Case { 88400, 0.0, false }, Case { 86000, 3.0, false },
                           Case { 86000, -7.0, false }, Case { 140000, 12.0, true }, Case { 60000, -18.0, false } })
    {
        Channels out;
        ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 1, n, c.targetLen, c.semis, out,
                                          c.anchored ? &anchors : nullptr, rate));
        const auto& o = out[0];
        EXPECT_LE (std::abs (o.back() - o.front()), largestStep (o) * 1.05f) << c.targetLen << " " << c.semis;
        EXPECT_GT (std::abs (o.front()), 0.2f) << c.targetLen << " " << c.semis;   // not a faded edge
    }
}

TEST (StretchAndTranspose, cancelFlagLeavesASilentResult)
{
    std::atomic<bool> flag { true };
    const CancelScope scope (flag);
    const int n = 88200;
    const Channels in { sine (440.0, n) };
    Channels out;
    ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 1, n, 100000, 3.0, out, nullptr, rate));
    ASSERT_EQ (out[0].size(), 100000u);
    EXPECT_EQ (peak (out[0]), 0.0f);
}

//==============================================================================
TEST (TimeStretchWsola, refusesLengthsAndRatiosOutsideItsRange)
{
    const Channels in { sine (440.0, 100000) };
    const auto p = pointers (in);
    struct Case { int n; int outLen; bool ok; };
    for (const auto& c : { Case { 8191, 16000, false }, Case { 16000, 8191, false }, Case { 8192, 8192, true },
                           Case { 100000, 29000, false }, Case { 100000, 30000, true },
                           Case { 30000, 90000, true }, Case { 30000, 90300, false } })
    {
        Channels out;
        EXPECT_EQ (timeStretchWsola (p.data(), 1, c.n, out, c.outLen, nullptr, rate), c.ok) << c.n << " " << c.outLen;
        if (c.ok)
        {
            EXPECT_EQ (out[0].size(), (size_t) c.outLen);
        }
    }
}

TEST (TimeStretchWsola, keepsThePitch)
{
    const int n = 44100;
    const Channels in { sine (660.0, n) };
    for (int outLen : { 20000, 60000, 120000 })
    {
        Channels out;
        ASSERT_TRUE (timeStretchWsola (pointers (in).data(), 1, n, out, outLen, nullptr, rate));
        EXPECT_NEAR (spectralPeak (out[0], 660.0), 660.0, 660.0 * 0.003) << outLen;
    }
}

TEST (StretchAndTranspose, anchoredHitsLandOnTheirTargetsAndTheLoopJoins)
{
    // Eight hits played loosely (up to 15 ms off a straight grid, which starts 30 ms into the
    // loop) are pulled onto the grid while the loop is stretched, also when transposed, when the
    // stretch takes two passes (the cases at +-18), and when half the length an octave up leaves
    // the stretch no change of length to make.
    const int n = 2 * 44100;
    const int gridStart = 1323;
    const std::vector<int> played { 1323, 13000, 22700, 35200, 45400, 55700, 68200, 77800 };
    const Channels in { clickLoop (n, played), clickLoop (n, played) };

    std::vector<WarpAnchor> anchors;
    for (size_t k = 0; k < played.size(); ++k)
        anchors.push_back ({ gridStart / (double) n + k / 8.0, played[k] / (double) n });

    struct Case { int targetLen; double semis; };
    for (const auto& c : { Case { 80000, 0.0 }, Case { 95000, 0.0 }, Case { 140000, 0.0 }, Case { 95000, 5.0 },
                           Case { 150000, 18.0 }, Case { 50000, -18.0 }, Case { n / 2, 12.0 } })
    {
        Channels out;
        ASSERT_TRUE (stretchAndTranspose (pointers (in).data(), 2, n, c.targetLen, c.semis, out, &anchors, rate));
        ASSERT_EQ (out[0].size(), (size_t) c.targetLen);
        ASSERT_EQ (out[1].size(), (size_t) c.targetLen);

        const auto hits = hitStarts (out[0]);
        ASSERT_EQ (hits.size(), played.size()) << c.targetLen << " " << c.semis;
        for (size_t k = 0; k < hits.size(); ++k)
            EXPECT_NEAR (hits[k], anchors[k].targetFraction * c.targetLen, 0.002 * rate)
                << c.targetLen << " " << c.semis << " hit " << k;

        const float seam = std::abs (out[0].back() - out[0].front());
        EXPECT_LE (seam, largestStep (out[0])) << c.targetLen << " " << c.semis;
    }
}

TEST (TimeStretchWsola, cancelFlagStopsWithinEightFrames)
{
    std::atomic<bool> flag { true };
    const CancelScope scope (flag);
    const int n = 88200;
    const Channels in { sine (440.0, n) };
    Channels out;
    ASSERT_TRUE (timeStretchWsola (pointers (in).data(), 1, n, out, 100000, nullptr, rate));
    ASSERT_EQ (out[0].size(), 100000u);
    EXPECT_EQ (peak (out[0], 8 * 1024), 0.0f);
}

//==============================================================================
TEST (FindBestOverlap, findsTheCopyOfTheReferenceNearTheExpectedStart)
{
    // Low-passed noise (like real audio, correlated over a few samples) with a copy of the
    // reference block hidden at a known position.
    juce::Random random (7);
    std::vector<float> signal (12000);
    float smooth = 0.0f;
    for (auto& s : signal)
        s = smooth = 0.85f * smooth + 0.15f * (random.nextFloat() * 2.0f - 1.0f);
    const int refIndex = 9000, count = 2048, hidden = 3037;
    std::copy_n (signal.begin() + refIndex, count, signal.begin() + hidden);

    EXPECT_EQ (findBestOverlap (signal.data(), 2500, 3500, refIndex, 3000, count), hidden);   // coarse and fine
    EXPECT_EQ (findBestOverlap (signal.data(), 3025, 3045, refIndex, 3030, count), hidden);   // exhaustive
    EXPECT_EQ (findBestOverlap (signal.data(), 3500, 3400, refIndex, 3450, count), 3450);     // empty range

    // A low tone continues in phase a whole period (882 samples at 50 Hz) before the reference,
    // 300 samples from the expected start: the search goes there rather than break the phase.
    const auto tone = sine (50.0, 12000);
    const int inPhase = 8000 - 882;
    EXPECT_EQ (findBestOverlap (tone.data(), 6900, 7900, 8000, inPhase + 300, count), inPhase);
}

//==============================================================================
TEST (ResampleSinc, keepsLevelInsideAndSeesSilenceBeyondTheEnds)
{
    const std::vector<float> ones (4000, 1.0f);
    for (int outLen : { 1500, 4000, 9000 })
    {
        std::vector<float> out;
        resampleSinc (ones, 4000, out, outLen);
        ASSERT_EQ (out.size(), (size_t) outLen);
        EXPECT_NEAR (out[(size_t) outLen / 2], 1.0f, 2e-3f) << outLen;
        if (outLen < 4000)
        {
            EXPECT_LT (out.front(), 0.8f);   // half the kernel reads silence before the start
        }
    }
}

TEST (ResampleSinc, cyclicVariantReadsAcrossTheEnds)
{
    const std::vector<float> ones (4000, 1.0f);
    for (int outLen : { 1500, 9000 })
    {
        std::vector<float> out;
        resampleSincCyclic (ones, 4000, out, outLen);
        ASSERT_EQ (out.size(), (size_t) outLen);
        EXPECT_NEAR (out.front(), 1.0f, 2e-3f);
        EXPECT_NEAR (out.back(), 1.0f, 2e-3f);
    }
}

TEST (ResampleSinc, handlesDegenerateArguments)
{
    const std::vector<float> few { 0.5f, 0.25f };
    std::vector<float> out { 1.0f, 2.0f };

    resampleSinc (few, 1, out, 10);
    EXPECT_EQ (out, std::vector<float> (10, 0.0f));
    resampleSinc (few, 2, out, -5);
    EXPECT_TRUE (out.empty());
    resampleSinc (few, 1000, out, 4);   // reads only what the input holds
    EXPECT_EQ (out.size(), 4u);
    EXPECT_FLOAT_EQ (out[0], 0.5f);

    // A huge shrink stays bounded in memory and time.
    const std::vector<float> longInput (2000000, 0.1f);
    resampleSinc (longInput, (int) longInput.size(), out, 10);
    EXPECT_EQ (out.size(), 10u);
}

TEST (ResampleSinc, cancelFlagLeavesTheOutputSilent)
{
    std::atomic<bool> flag { true };
    const CancelScope scope (flag);
    std::vector<float> out;
    resampleSinc (sine (440.0, 10000), 10000, out, 12000);
    ASSERT_EQ (out.size(), 12000u);
    EXPECT_EQ (peak (out), 0.0f);
}
