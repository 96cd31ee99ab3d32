/*
 * Checks the steps that turn a decoded file into a playable sample, plus the attack finder, the
 * wave overview and the cache rules around them. Most inputs are small or constant, so the
 * expected numbers can be worked out by hand. The attack finder underlies the drum cut and the
 * silence trim, which is why its 0.4 ms lead returns in their expected positions. Rotation,
 * trimming, peak gain and the non-finite clean-up change the buffer they are given, while
 * conforming and drum cutting return a new one.
 */
#include "library/AttackDetection.h"
#include "library/SamplePreparation.h"
#include "library/WaveOverview.h"

#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Wraps a mono vector as the channel array findAttackStart expects. The pointer is used only
// during the call, so temporaries may be passed.
int attackOf (const std::vector<float>& x, double windowSec, double sampleRate = rate)
{
    const float* channels[] = { x.data() };
    return findAttackStart (channels, 1, (int) x.size(), sampleRate, windowSec);
}

} // namespace

TEST (FindAttackStart, firstCrossingOfTwoPercentOfThePeakLessFourTenthsOfAMillisecond)
{
    const auto lead = (int) (rate * 0.0004);   // 17 samples
    const auto kickAfter200ms = fixtures::afterSilence (rate, 0.2, fixtures::kick (rate));
    // A constant burst crosses the threshold with its very first sample, 4410, so the expected
    // start is 4410 - 17 = 4393.
    const auto quiet = fixtures::afterSilence (rate, 0.1, std::vector<float> (100, 0.01f));
    const auto tooQuiet = fixtures::afterSilence (rate, 0.1, std::vector<float> (100, 0.00009f));
    // The kick begins at sample 70560, inside the 2 s window but past the 66150 samples of the
    // first 1.5 s, so it is not found.
    const auto late = fixtures::afterSilence (rate, 1.6, fixtures::kick (rate));
    auto nanFirst = kickAfter200ms;
    std::fill (nanFirst.begin(), nanFirst.begin() + 100, notANumber);

    struct Case { const char* what; const std::vector<float>& x; double window; int expected; };
    // A result of 0 means either an attack at the very start or none found. The 0.19 s window
    // covers 8379 samples and so never sees the sound at 8820.
    const Case cases[] = {
        { "kick after 200 ms", kickAfter200ms, 2.0, 8820 - lead },
        { "window ends before the attack", kickAfter200ms, 0.19, 0 },
        { "peak 0.01: threshold 0.0015", quiet, 2.0, 4410 - lead },
        { "peak below 1e-4", tooQuiet, 2.0, 0 },
        { "nothing loud in the first 1.5 s", late, 2.0, 0 },
        { "NaN never counts as loud", nanFirst, 2.0, 8820 - lead },
    };
    for (const auto& c : cases)
        EXPECT_EQ (attackOf (c.x, c.window), c.expected) << c.what;

    // The kick's first samples are tiny; the crossing is where it reaches 2 % of its peak.
    const auto k = fixtures::kick (rate);
    const float peak = *std::max_element (k.begin(), k.end());
    int crossing = 0;
    while (std::abs (k[(size_t) crossing]) < 0.02f * peak)
        ++crossing;
    EXPECT_EQ (attackOf (fixtures::afterSilence (rate, 0.2, k), 2.0), 8820 + crossing - lead);

    // The attack lies 3 samples in, less than the 17 of the lead, so the subtraction would go
    // below zero.
    EXPECT_EQ (attackOf (fixtures::afterSilence (rate, 3.0 / rate, k), 2.0), 0) << "clamped at the start";
    EXPECT_EQ (findAttackStart (nullptr, 1, 100, rate, 1.0), 0);
    const float* none[] = { nullptr };
    EXPECT_EQ (findAttackStart (none, 1, 100, rate, 1.0), 0);
    EXPECT_EQ (attackOf ({ 1.0f }, 1.0), 0) << "fewer than 2 samples";
}

TEST (WaveOverview, columnsSplitTheFramesEvenlyAndAlwaysIncludeZero)
{
    WaveOverviewColumns lo, hi;
    // Filled with 5 beforehand so that a return on the empty buffer without writing would show.
    lo.fill (5.0f);
    hi.fill (5.0f);
    computeWaveOverview (juce::AudioBuffer<float> (2, 0), lo, hi);
    EXPECT_EQ (*std::max_element (hi.begin(), hi.end()), 0.0f);
    EXPECT_EQ (*std::min_element (lo.begin(), lo.end()), 0.0f);

    // 1024 frames: two per column. Left rises, right is its negative half.
    juce::AudioBuffer<float> b (2, 1024);
    for (int i = 0; i < 1024; ++i)
    {
        b.setSample (0, i, (float) (i + 1) / 1024.0f);
        b.setSample (1, i, -0.5f * (float) (i + 1) / 1024.0f);
    }
    // Column 0 covers frames 0 and 1 of both channels: its high is the left value 2/1024 and its
    // low the right value -1/1024. Column 511 takes frames 1022 and 1023 and reaches 1.0 and -0.5.
    computeWaveOverview (b, lo, hi);
    EXPECT_FLOAT_EQ (hi[0], 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ (lo[0], -1.0f / 1024.0f);
    EXPECT_FLOAT_EQ (hi[511], 1.0f);
    EXPECT_FLOAT_EQ (lo[511], -0.5f);

    // Fewer frames than columns: each column covers at least one frame.
    juce::AudioBuffer<float> shortOne (1, 3);
    shortOne.setSample (0, 0, 0.25f);
    shortOne.setSample (0, 1, -0.5f);
    shortOne.setSample (0, 2, 0.75f);
    // Column c starts at frame c * 3 / 512, rounded down: 0 gives frame 0, 200 gives 1 and 511
    // gives 2. The low of column 0 is 0 although its one frame is 0.25, because zero is always
    // part of the range.
    computeWaveOverview (shortOne, lo, hi);
    EXPECT_FLOAT_EQ (hi[0], 0.25f);
    EXPECT_FLOAT_EQ (lo[0], 0.0f);
    EXPECT_FLOAT_EQ (lo[200], -0.5f);
    EXPECT_FLOAT_EQ (hi[511], 0.75f);
}

TEST (SampleCacheKey, categoryOpenHatMarkWholeTempoAndPath)
{
    const juce::File file ("/packs/Hats/Open Hat 01.wav");
    // The pair 2 and 11 adds an "o" to the category. The tempo enters the key rounded, so 123.6
    // and 124 share an entry for the same file.
    EXPECT_EQ (sampleCacheKey (2, 11, 128.0, file), "2o|128|/packs/Hats/Open Hat 01.wav");
    EXPECT_EQ (sampleCacheKey (5, 13, 123.6, file), "5|124|/packs/Hats/Open Hat 01.wav");

    struct Case { double bpm; int expected; };
    // Tempos are limited to 60 to 200 and halves go to the even number: 124.5 gives 124 but 125.5
    // gives 126. NaN would pass through ordinary limits, so it has a fixed answer of 120.
    const Case cases[] = { { 40.0, 60 }, { 60.0, 60 }, { 200.4, 200 }, { 124.5, 124 }, { 125.5, 126 },
                           { 123.6, 124 }, { 250.0, 200 }, { std::numeric_limits<double>::quiet_NaN(), 120 } };
    for (const auto& c : cases)
        EXPECT_EQ (cacheTempo (c.bpm), c.expected) << c.bpm;
}

TEST (SampleCacheKey, evictionKeepsBothTheCountAndTheBytesOldestFirst)
{
    const size_t mb = size_t (1) << 20;
    struct Case
    {
        std::vector<size_t> bytes;
        size_t incoming, expected;
    };
    // Sizes are listed oldest first, and the result is how many to drop from the front. With 6 and
    // 2 MB held, 3 MB more makes 11, over the budget of 10; dropping the 6 leaves 5. With 2 and 2
    // held, 9 more makes 13, then 11, then 9, so both go.
    const Case cases[] = {
        { {}, 10 * mb, 0 },                          // empty
        { { mb, mb, mb }, mb, 1 },                  // three entries allowed: the count rules
        { { mb, mb }, mb, 0 },                      // room for one more
        { { 6 * mb, 2 * mb }, 3 * mb, 1 },          // ten bytes allowed: the oldest big one goes
        { { 2 * mb, 2 * mb }, 7 * mb, 1 },          // one is enough
        { { 2 * mb, 2 * mb }, 9 * mb, 2 },          // both must go
        { { mb }, 40 * mb, 1 },                     // larger than the budget: kept alone
    };
    for (const auto& c : cases)
        EXPECT_EQ (cacheEntriesToEvict (c.bytes, c.incoming, 3, 10 * mb), c.expected) << c.bytes.size() << " entries";
}

TEST (SamplePreparation, smallRulesOfTheLoader)
{
    // Categories outside the table are pulled to an end of it: -1 reads entry 0 and 12 reads entry
    // 9.
    EXPECT_EQ (peakTargetForCategory (-1), loadPeakTargetDb[0]);
    EXPECT_EQ (peakTargetForCategory (12), loadPeakTargetDb[9]);
    EXPECT_FLOAT_EQ (peakTargetForCategory (5), -0.3f);

    for (auto name : { "a.mp3", "a.OGG", "a.flac", "a.wma", "a.m4a" })
        EXPECT_TRUE (allowsShortRead (juce::File ("/x").getChildFile (name))) << name;
    // The decision rests on the extension, in either case of letters; a file merely named "mp3"
    // has none.
    for (auto name : { "a.wav", "a.aiff", "a", "mp3" })
        EXPECT_FALSE (allowsShortRead (juce::File ("/x").getChildFile (name))) << name;

    juce::AudioBuffer<float> b (2, 10);
    b.clear();
    // The count is the last non-zero frame of any channel plus one: a value at index 6 gives 7.
    // NaN counts as content too, so the one at index 8 gives 9.
    EXPECT_EQ (decodedFrameCount (b), 0);
    b.setSample (1, 6, -0.1f);
    EXPECT_EQ (decodedFrameCount (b), 7);
    b.setSample (0, 8, notANumber);
    EXPECT_EQ (decodedFrameCount (b), 9);
    b.setSample (1, 2, std::numeric_limits<float>::infinity());
    replaceNonFiniteSamples (b);
    EXPECT_EQ (b.getSample (0, 8), 0.0f);
    EXPECT_EQ (b.getSample (1, 2), 0.0f);
    EXPECT_EQ (b.getSample (1, 6), -0.1f);

    EXPECT_EQ (conformedLength (8.0, rate, 26460000), 352800);
    // 1.5 samples are raised to the minimum of 64. A length over the limit is refused with 0, not
    // shortened: 1000 s needs 44100000 frames and 26460000 are allowed.
    EXPECT_EQ (conformedLength (0.5 / rate * 3.0, rate, 26460000), 64) << "never shorter than 64";
    EXPECT_EQ (conformedLength (100.5 / rate, rate, 26460000), 101) << "halves away from zero";
    EXPECT_EQ (conformedLength (1000.0, rate, 26460000), 0) << "beyond the load limit";
}

TEST (SamplePreparation, conformCutsWithAFadeAndPadsWithout)
{
    juce::AudioBuffer<float> source (2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            source.setSample (ch, i, 0.5f);

    const double slowRate = 2500.0;   // 4 ms = 10 samples
    const auto cut = conformToLength (source, 800, slowRate);
    ASSERT_EQ (cut.getNumSamples(), 800);
    EXPECT_FLOAT_EQ (cut.getSample (1, 789), 0.5f);
    // The fade starts at full gain and ends on one step, not on zero: k = 0 gives 0.5 and k = 9
    // gives 0.05.
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ (cut.getSample (1, 790 + k), 0.5f * (1.0f - (float) k / 10.0f)) << k;

    const auto exact = conformToLength (source, 1000, slowRate);
    EXPECT_FLOAT_EQ (exact.getSample (0, 999), 0.05f) << "an equal length counts as cut";

    const auto padded = conformToLength (source, 1200, slowRate);
    ASSERT_EQ (padded.getNumSamples(), 1200);
    EXPECT_FLOAT_EQ (padded.getSample (0, 999), 0.5f);
    EXPECT_FLOAT_EQ (padded.getSample (0, 1000), 0.0f);
    EXPECT_FLOAT_EQ (padded.getSample (1, 1199), 0.0f);
}

TEST (SamplePreparation, rotationMovesAudioEarlierAndWrapsIt)
{
    juce::AudioBuffer<float> b (1, 10);
    // Refills the ramp before each case, since rotateFrames works in place and shifts would
    // otherwise add up.
    auto reset = [&b] { for (int i = 0; i < 10; ++i) b.setSample (0, i, (float) i); };

    struct Case { juce::int64 shift; float first; float last; };
    // Frame i receives old frame (i + shift) modulo 10. A shift of 3 puts 3 first and 12 modulo 10
    // = 2 last; 13 does the same, and -2 brings 8 to the front.
    const Case cases[] = { { 3, 3.0f, 2.0f }, { -2, 8.0f, 7.0f }, { 13, 3.0f, 2.0f }, { 0, 0.0f, 9.0f }, { 10, 0.0f, 9.0f } };
    for (const auto& c : cases)
    {
        reset();
        rotateFrames (b, c.shift);
        EXPECT_EQ (b.getSample (0, 0), c.first) << c.shift;
        EXPECT_EQ (b.getSample (0, 9), c.last) << c.shift;
    }
}

TEST (SamplePreparation, drumWindowsStartAtTheAttackAndFadeOut)
{
    EXPECT_EQ (drumWindowSeconds (0, 0), 0.48);
    EXPECT_EQ (drumWindowSeconds (1, 10), 0.34);
    // The pair 2 and 11, which gets the "o" in the cache key, has a longer window than 2 and 0.
    // The mark keeps cuts of both lengths from one file apart in the cache.
    EXPECT_EQ (drumWindowSeconds (2, 11), 0.55);
    EXPECT_EQ (drumWindowSeconds (2, 0), 0.22);

    const int lead = (int) (rate * 0.0004), fade = (int) (rate * 0.006);
    const auto kick = fixtures::kick (rate, 2.0);
    const auto source = fixtures::bufferOf (fixtures::afterSilence (rate, 0.1, kick));
    const auto cut = cutDrumWindow (source, rate, 0.48);
    ASSERT_EQ (cut.getNumSamples(), (int) (0.48 * rate));
    // Before the fade the cut must equal the source bit for bit; every 97th sample is compared,
    // and the first mismatch ends the test.
    for (int i = 0; i < cut.getNumSamples() - fade; i += 97)
        ASSERT_EQ (cut.getSample (0, i), source.getSample (0, 4410 - lead + i)) << i;
    const int last = cut.getNumSamples() - 1;
    // The gain is the number of frames left, this one included, over the fade length of 264: 1/264
    // on the last frame and 10/264 nine frames earlier.
    EXPECT_NEAR (cut.getSample (0, last), source.getSample (0, 4410 - lead + last) / (float) fade, 1e-9);
    EXPECT_NEAR (cut.getSample (0, last - 9), source.getSample (0, 4410 - lead + last - 9) * 10.0f / (float) fade, 1e-8);

    // Already shorter than the window after its attack: keeps its length, still fades.
    const auto shortKick = fixtures::bufferOf (fixtures::afterSilence (rate, 0.1, fixtures::kick (rate, 0.3)));
    const auto shortCut = cutDrumWindow (shortKick, rate, 0.48);
    EXPECT_EQ (shortCut.getNumSamples(), shortKick.getNumSamples() - (4410 - lead));
    EXPECT_NEAR (shortCut.getSample (0, shortCut.getNumSamples() - 1),
                 shortKick.getSample (0, shortKick.getNumSamples() - 1) / (float) fade, 1e-9);
}

TEST (SamplePreparation, leadingSilenceIsDroppedOnlyBeforeALateAttack)
{
    const int lead = (int) (rate * 0.0004);
    const auto bass = fixtures::tone (rate, 1.0, 55.0);

    auto late = fixtures::bufferOf (fixtures::afterSilence (rate, 0.2, bass));
    const int before = late.getNumSamples();
    trimLeadingSilence (late, rate);
    const int dropped = before - late.getNumSamples();
    // The sine starts at zero and passes the threshold a few samples after 8820, so the dropped
    // count is bounded, here from 8794 to 8823, and not fixed.
    EXPECT_GT (dropped, 8820 - lead - 10);
    EXPECT_LE (dropped, 8820 - lead + 20);
    EXPECT_EQ (fixtures::firstAbove (late, 1e-6f), 8821 - dropped) << "the tone's first non-zero sample stays";

    struct Case { const char* what; juce::AudioBuffer<float> b; };
    // The first attack is closer to the start than the lead, so nothing precedes it. In the
    // second, 17 lead frames and 47 of sound leave exactly 64 after the cut, which is still too
    // few to trim.
    Case unchanged[] = {
        { "attack at sample 3", fixtures::bufferOf (fixtures::afterSilence (rate, 3.0 / rate, bass)) },
        { "only 64 frames after the attack", fixtures::bufferOf (fixtures::afterSilence (rate, 0.1, std::vector<float> (64 - lead, 0.5f))) },
        { "silence", fixtures::bufferOf (std::vector<float> (1000, 0.0f)) },
    };
    for (auto& c : unchanged)
    {
        const auto copy = c.b;
        trimLeadingSilence (c.b, rate);
        EXPECT_EQ (c.b.getNumSamples(), copy.getNumSamples()) << c.what;
    }
}

TEST (SamplePreparation, peakLandsOnTheTargetWithAtMostFortyDecibels)
{
    struct Case { float peak; float expectedGainDb; float expectedPeak; };
    // 0.5 needs 6.02 - 0.3 = 5.72 dB. 0.001 would need 59.7 dB and stops at 40, which gives 0.1. A
    // peak of 1e-5 is left as it is. The limit holds for boosts only, so 1e6 is turned down by the
    // full 120.3 dB.
    const Case cases[] = {
        { 0.5f, -0.3f - 20.0f * std::log10 (0.5f), std::pow (10.0f, -0.3f / 20.0f) },
        { 0.001f, 40.0f, 0.1f },
        { 1.0e-5f, 0.0f, 1.0e-5f },
        { 0.0f, 0.0f, 0.0f },
        { 1.0e6f, -120.3f, std::pow (10.0f, -0.3f / 20.0f) },   // a broken float file, not a blast
    };
    for (const auto& c : cases)
    {
        // The largest sample is negative, so a search for the highest value alone would find half
        // the peak and give 6 dB too much gain.
        auto b = fixtures::bufferOf (std::vector<float> { 0.0f, -c.peak, 0.5f * c.peak });
        EXPECT_NEAR (normalisePeak (b, -0.3f), c.expectedGainDb, 1e-4) << c.peak;
        EXPECT_NEAR (b.getMagnitude (0, 3), c.expectedPeak, 1e-6 * std::max (1.0f, c.expectedPeak)) << c.peak;
    }
    EXPECT_NEAR (-0.3f - 20.0f * std::log10 (0.5f), 5.72f, 0.01f);
}
