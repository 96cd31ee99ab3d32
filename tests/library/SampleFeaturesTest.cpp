/*
 * Feeds synthetic audio to extractSampleFeatures and checks the validity flag, the two times, the
 * band shares and the kick and bass verdicts that come back. Signals too short, silent or badly
 * described must give an invalid result full of zeros. The timing checks count in whole frames of
 * about 5 ms, so their expected values are frame counts turned back into seconds. Spectrum checks
 * use loose limits instead, because only the rough split of energy matters there.
 */
#include "library/SampleFeatures.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double rate = 44100.0;
}

TEST (SampleFeatures, tooLittleOrSilentAudioGivesAllZeroInvalidFeatures)
{
    const auto loud = fixtures::tone (rate, 1.0, 440.0);
    const auto silent = std::vector<float> (44100, 0.0f);
    const auto lateSound = fixtures::afterSilence (rate, 6.0, fixtures::tone (rate, 1.0, 440.0));

    struct Case { const char* what; const float* samples; int count; double rate; };
    // A frame at 44.1 kHz is 44100 * 0.005 = 220.5, cut to 220 samples. 3 * 220 + 219 = 879
    // samples therefore stop one sample short of a fourth frame, and the check after the loop
    // shows that 880 are enough.
    const Case cases[] = {
        { "null pointer", nullptr, 44100, rate },
        { "63 samples", loud.data(), 63, rate },
        { "rate below 8 kHz", loud.data(), 44100, 7999.0 },
        { "NaN rate", loud.data(), 44100, std::numeric_limits<double>::quiet_NaN() },
        { "silence", silent.data(), (int) silent.size(), rate },
        { "3 envelope frames", loud.data(), 3 * 220 + 219, rate },
        { "sound only after the first 6 s", lateSound.data(), (int) lateSound.size(), rate },
    };

    for (const auto& c : cases)
    {
        const auto f = extractSampleFeatures (c.samples, c.count, c.rate);
        EXPECT_FALSE (f.valid) << c.what;
        // One sum covers six fields at once; a NaN in any of them fails too, since NaN equals
        // nothing.
        EXPECT_EQ (f.activeSec + f.lowShare + f.lowMidShare + f.highShare + f.airShare + f.decaySec, 0.0) << c.what;
        EXPECT_FALSE (f.isKickLike() || f.isBassLike()) << c.what;
    }

    EXPECT_TRUE (extractSampleFeatures (loud.data(), 4 * 220, rate).valid);
}

TEST (SampleFeatures, envelopeTimesCountWholeFiveMillisecondFrames)
{
    // 4410 samples of a constant level: frames 0..19 full, frame 20 holds the last 10 samples,
    // frame 21 is silent. Peak frame 0, decay ends at frame 21, the last active frame is 20.
    std::vector<float> x (44100, 0.0f);
    std::fill (x.begin(), x.begin() + 4410, 0.5f);
    const auto f = extractSampleFeatures (x.data(), (int) x.size(), rate);
    ASSERT_TRUE (f.valid);
    // The active time counts frames 0 to 20, which makes 21 frames or 21 * 220 / 44100 = 0.1048 s.
    // The decay spans the same 21 frames, from the peak at 0 to the silent frame 21.
    EXPECT_NEAR (f.activeSec, 21.0 * 220.0 / rate, 1e-12);
    EXPECT_NEAR (f.decaySec, 21.0 * 220.0 / rate, 1e-12);

    // A sound that never falls 30 dB decays until the last full frame.
    const std::vector<float> held (44100, 0.25f);
    // 44100 samples hold 200 whole frames; the 100 samples left over count towards neither time.
    const auto g = extractSampleFeatures (held.data(), (int) held.size(), rate);
    ASSERT_TRUE (g.valid);
    EXPECT_NEAR (g.activeSec, 200.0 * 220.0 / rate, 1e-12);   // 200 full frames
    EXPECT_NEAR (g.decaySec, 200.0 * 220.0 / rate, 1e-12);

    // At 8 kHz a frame is 40 samples, not 16.
    const auto slow = extractSampleFeatures (x.data(), 400, 8000.0);
    ASSERT_TRUE (slow.valid);
    EXPECT_NEAR (slow.activeSec, 10.0 * 40.0 / 8000.0, 1e-12);
}

TEST (SampleFeatures, bandSharesFollowTheSpectrum)
{
    // Falls to half its level over 2 s: too slow a decay for a kick.
    auto fadingTone = fixtures::tone (rate, 2.0, 55.0);
    // Halving the level is a drop of about 6 dB, far from the 30 dB that ends a decay.
    for (size_t i = 0; i < fadingTone.size(); ++i)
        fadingTone[i] *= 1.0f - 0.5f * (float) i / (float) fadingTone.size();

    // minLow and maxAir are one-sided limits: 0.0 and 1.0 in a row leave that share open.
    struct Case { const char* what; std::vector<float> x; bool kickLike, bassLike; double minLow, maxAir; };
    const Case cases[] = {
        { "kick", fixtures::kick (rate), true, true, 0.6, 0.01 },
        { "sustained 55 Hz tone", fadingTone, false, true, 0.8, 0.01 },
        { "noise burst", fixtures::noiseBurst (rate, 0.3, 0.04), false, false, 0.0, 1.0 },
        { "1 kHz tone", fixtures::tone (rate, 0.5, 1000.0), false, false, 0.0, 0.2 },
    };

    for (const auto& c : cases)
    {
        const auto f = extractSampleFeatures (c.x.data(), (int) c.x.size(), rate);
        ASSERT_TRUE (f.valid) << c.what;
        EXPECT_EQ (f.isKickLike(), c.kickLike) << c.what;
        EXPECT_EQ (f.isBassLike(), c.bassLike) << c.what;
        EXPECT_GE (f.lowShare, c.minLow) << c.what;
        EXPECT_LE (f.airShare, c.maxAir) << c.what;
        // The bands nest: the low-mid share includes the low one, and the high share includes the
        // air, with 1e-9 left for rounding.
        EXPECT_LE (f.lowShare, f.lowMidShare) << c.what;
        EXPECT_LE (f.airShare, f.highShare + 1e-9) << c.what;
        for (double s : { f.lowShare, f.lowMidShare, f.highShare, f.airShare })
            EXPECT_TRUE (s >= 0.0 && s <= 1.0) << c.what;
    }

    // White noise: over half of its energy lies above 6 kHz at 44.1 kHz.
    const auto noise = fixtures::noiseBurst (rate, 1.0, 100.0);
    const auto n = extractSampleFeatures (noise.data(), (int) noise.size(), rate);
    // White noise spreads its energy evenly up to 22050 Hz, so the part above 6 kHz is near 16050
    // / 22050 = 0.73.
    EXPECT_GT (n.airShare, 0.5);
    EXPECT_GT (n.highShare, 0.8);
    EXPECT_LT (n.lowShare, 0.05);
}

TEST (SampleFeatures, nonFiniteSamplesCountAsSilence)
{
    auto clean = fixtures::kick (rate);
    clean.resize (clean.size() + 1000, 0.0f);
    auto dirty = clean;
    // Steps of three flip the parity of i each time, so NaN and infinity alternate. They land only
    // in the added zeros, which lets the clean copy serve as the exact expected result.
    for (size_t i = clean.size() - 1000; i < clean.size(); i += 3)
        dirty[i] = (i % 2 == 0) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

    const auto a = extractSampleFeatures (clean.data(), (int) clean.size(), rate);
    const auto b = extractSampleFeatures (dirty.data(), (int) dirty.size(), rate);
    ASSERT_TRUE (b.valid);
    EXPECT_DOUBLE_EQ (a.lowShare, b.lowShare);
    EXPECT_DOUBLE_EQ (a.airShare, b.airShare);
    EXPECT_DOUBLE_EQ (a.activeSec, b.activeSec);
    EXPECT_DOUBLE_EQ (a.decaySec, b.decaySec);
}
