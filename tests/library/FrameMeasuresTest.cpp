/*
 * Tests two measures taken over 10 ms frames: the share of frames dominated by high frequencies,
 * and the number of strong hits. Small builders make silence, noise, sines and clicks placed in
 * chosen frames, so expected results can be counted by hand. Both measures are also given short,
 * empty and non-finite buffers or unusable sample rates, and must then return zero or carry on
 * past the bad samples.
 */
#include "library/FrameMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int frameLength = 441;   // 10 ms at 44.1 kHz

juce::AudioBuffer<float> silence (double seconds, int channels = 1)
{
    // Rounding rather than truncating keeps lengths such as 7 * 441 / 44100 seconds at exactly
    // 3087 samples, which the frame limits below depend on.
    juce::AudioBuffer<float> buffer (channels, (int) std::lround (seconds * rate));
    buffer.clear();
    return buffer;
}

juce::AudioBuffer<float> noise (double seconds, float level = 0.5f)
{
    auto buffer = silence (seconds);
    // A fixed seed gives the same noise in each run, so the thresholds cannot pass or fail by
    // chance.
    juce::Random random (7);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, level * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

juce::AudioBuffer<float> sine (double seconds, double hz)
{
    auto buffer = silence (seconds);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (float) (0.8 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate)));

    return buffer;
}

// One full-scale sample inside each listed 10 ms frame.
juce::AudioBuffer<float> clicksAtFrames (double seconds, std::initializer_list<int> frames)
{
    auto buffer = silence (seconds);

    // The offset of 100 samples keeps a click clear of the frame edge, so it belongs to one frame
    // without doubt.
    for (auto frame : frames)
        buffer.setSample (0, frame * frameLength + 100, 1.0f);

    return buffer;
}

juce::AudioBuffer<float> clickTrain (double seconds, int firstFrame, int spacingFrames)
{
    auto buffer = silence (seconds);

    // Stops at the last whole frame, so no click falls in a partial one. One second holds frames 0
    // to 99.
    for (int frame = firstFrame; (frame + 1) * frameLength <= buffer.getNumSamples(); frame += spacingFrames)
        buffer.setSample (0, frame * frameLength + 100, 1.0f);

    return buffer;
}

// Besides plain nonsense, two positive finite rates: at 1e12 a 10 ms frame would be 1e10 samples,
// beyond int, and at 1e-300 it would round to none.
const double hostileRates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), 1e12, 1e-300 };
} // namespace

TEST (HighBandFrameRatio, brightNoiseAgainstLowSine)
{
    EXPECT_GT (highBandFrameRatio (noise (1.0), rate), 0.95);
    EXPECT_LT (highBandFrameRatio (sine (1.0, 60.0), rate), 0.02);
    // A pure high tone scores as high as noise, so the measure follows the frequency band and not
    // how noisy the signal is.
    EXPECT_GT (highBandFrameRatio (sine (1.0, 8000.0), rate), 0.95);

    // Half the time a low sine, half the time bright noise.
    auto mixed = sine (2.0, 60.0);
    const auto bright = noise (1.0);
    // Overwrites the second of two seconds, leaving 100 low frames and 100 bright ones, hence a
    // ratio near 0.5.
    mixed.copyFrom (0, (int) rate, bright, 0, 0, bright.getNumSamples());
    EXPECT_NEAR (highBandFrameRatio (mixed, rate), 0.5, 0.05);
}

TEST (HighBandFrameRatio, readsTheMidOfTheFirstEightSecondsOnly)
{
    auto stereo = silence (1.0, 2);
    const auto bright = noise (1.0);
    stereo.copyFrom (0, 0, bright, 0, 0, bright.getNumSamples());
    stereo.copyFrom (1, 0, bright, 0, 0, bright.getNumSamples());
    // Inverting the right channel makes the two sum to zero, although each alone is full of high
    // frequencies.
    stereo.applyGain (1, 0, stereo.getNumSamples(), -1.0f);
    EXPECT_EQ (highBandFrameRatio (stereo, rate), 0.0);   // cancels in the mid

    auto lateNoise = sine (10.0, 60.0);
    const auto tail = noise (2.0);
    // The noise begins exactly at the eight second mark, sample 352800, so reading any further
    // would raise the ratio.
    lateNoise.copyFrom (0, (int) (8 * rate), tail, 0, 0, tail.getNumSamples());
    EXPECT_LT (highBandFrameRatio (lateNoise, rate), 0.02);
}

TEST (HighBandFrameRatio, unusableInputGivesZero)
{
    EXPECT_EQ (highBandFrameRatio (silence (1.0), rate), 0.0);
    EXPECT_EQ (highBandFrameRatio (juce::AudioBuffer<float>(), rate), 0.0);
    EXPECT_EQ (highBandFrameRatio (noise (7 * frameLength / rate), rate), 0.0);   // 7 frames
    EXPECT_GT (highBandFrameRatio (noise (8 * frameLength / rate), rate), 0.9);   // 8 frames

    for (auto badRate : hostileRates)
        EXPECT_EQ (highBandFrameRatio (noise (1.0), badRate), 0.0) << badRate;

    auto broken = noise (1.0);
    // Samples 5000 and 9000 fall in frames 11 and 20. Even if both frames were lost, 98 of 100
    // would still be bright.
    broken.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (0, 9000, std::numeric_limits<float>::infinity());
    EXPECT_GT (highBandFrameRatio (broken, rate), 0.95);

    auto allNaN = silence (1.0);
    for (int i = 0; i < allNaN.getNumSamples(); ++i)
        allNaN.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (highBandFrameRatio (allNaN, rate), 0.0);
}

TEST (CountStrongHits, clickTrains)
{
    // Holds its buffer by value, so each case owns its signal.
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> buffer;
        int expected;
    };

    // Expected counts follow from the click positions. Spacing 7 gives 13 clicks from frame 10 to
    // 94 and all count. Spacing 6 gives 15, of which alternate ones count, making 8; spacing 5
    // gives 18 and counts 9. The eight second limit is frame 800, so of 100, 790, 810 and 900 the
    // first two remain.
    const Case cases[] = {
        { "quarter notes at 120 BPM over 2 s", clickTrain (2.0, 10, 50), 4 },
        { "sixteenths at 120 BPM", clickTrain (1.0, 10, 12), 8 },
        { "clicks 7 frames apart all count", clickTrain (1.0, 10, 7), 13 },
        { "clicks 6 frames apart: every second one", clickTrain (1.0, 10, 6), 8 },
        { "clicks 5 frames apart: every second one", clickTrain (1.0, 10, 5), 9 },
        { "frames 0 and 1 are never hits", clicksAtFrames (1.0, { 0, 1 }), 0 },
        { "frame 2 can be", clicksAtFrames (1.0, { 2 }), 1 },
        { "past the first 8 s nothing counts", clicksAtFrames (10.0, { 100, 790, 810, 900 }), 2 },
        { "steady noise has no hits", noise (2.0), 0 },
        { "silence", silence (2.0), 0 },
        { "too short", clicksAtFrames (7 * frameLength / rate, { 3 }), 0 },
        { "no channels", juce::AudioBuffer<float>(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (countStrongHits (c.buffer, rate), c.expected) << c.what;
}

TEST (CountStrongHits, hostileInputGivesNoHitsOrStillCounts)
{
    const auto clicks = clickTrain (2.0, 10, 50);

    for (auto badRate : hostileRates)
        EXPECT_EQ (countStrongHits (clicks, badRate), 0) << badRate;

    auto broken = clickTrain (2.0, 10, 50);
    // The bad samples sit in frames 30 and 31, between the clicks in frames 10 and 60. They must
    // neither count as hits nor hide the four real ones.
    broken.setSample (0, 30 * frameLength, std::numeric_limits<float>::quiet_NaN());
    broken.setSample (0, 31 * frameLength, -std::numeric_limits<float>::infinity());
    EXPECT_EQ (countStrongHits (broken, rate), 4);
}
