/*
 * Tests DelayStage and ReverbStage alone, then the delay inside a LaneFxChain. Most tests send an
 * impulse or seeded noise through a stage in blocks and measure echo positions, gains, decay time
 * or equality with a second render. The stages keep their lines between calls, so tests either
 * build new stages or call reset when earlier sound must not leak in. Settings reach the stages
 * through FxSlot values built by the two slot helpers, which switch the effect on.
 */
#include "engine/LaneFxChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr double rate48 = 48000.0;

FxSlot delaySlot (float sync, float timeMs, float feedback, bool pingPong = false, float mix = 100.0f)
{
    auto s = defaultFxSlot (fxDelay);
    s.on = true;
    s.p[delaySync] = sync;
    s.p[delayTime] = timeMs;
    s.p[delayFeedback] = feedback;
    s.p[delayPingPong] = pingPong ? 1.0f : 0.0f;
    // The cuts sit at the edges of the audible range, so an echo of an impulse stays short and its
    // sum stays close to the feedback gain.
    s.p[delayLowCut] = 20.0f;
    s.p[delayHighCut] = 20000.0f;
    s.p[delayMix] = mix;
    return s;
}

FxSlot reverbSlot (float decay = 2.0f, float width = 100.0f, float mix = 100.0f, float damp = 7000.0f)
{
    auto s = defaultFxSlot (fxReverb);
    s.on = true;
    s.p[reverbDecay] = decay;
    s.p[reverbWidth] = width;
    s.p[reverbMix] = mix;
    s.p[reverbDamp] = damp;
    return s;
}

/** Stereo audio a stage works on in place. */
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n) : left (n, 0.0f), right (n, 0.0f) {}

    static Stereo noise (size_t n, float level, int seed)
    {
        Stereo s (n);
        juce::Random random (seed);
        // Left and right are drawn in turn from one generator, so the channels differ but the same
        // seed repeats the same signal.
        for (size_t i = 0; i < n; ++i)
        {
            s.left[i] = level * (random.nextFloat() * 2.0f - 1.0f);
            s.right[i] = level * (random.nextFloat() * 2.0f - 1.0f);
        }
        return s;
    }

    /** Runs a stage over the audio in blocks of the given size. */
    void run (const std::function<void (float*, float*, int)>& stage, int blockSize)
    {
        // The last block takes what is left: 20000 samples in blocks of 333 end with one of 20.
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
            stage (left.data() + start, right.data() + start, (int) std::min ((size_t) blockSize, left.size() - start));
    }

    double energy (const std::vector<float>& x, size_t from, size_t to) const
    {
        double e = 0.0;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            e += (double) x[i] * x[i];
        return e;
    }

    // Interpolation and filters spread an echo over several samples, so its gain is read from the
    // sum of the samples, not from the peak.
    double sum (const std::vector<float>& x, size_t from, size_t to) const
    {
        double total = 0.0;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            total += x[i];
        return total;
    }
};

auto delayRunner (DelayStage& d, const FxSlot& slot, double bpm = 120.0)
{
    // The stage is captured by reference and must outlive the runner. The slot is copied, so
    // callers can pass a temporary.
    return [&d, slot, bpm] (float* l, float* r, int n) { d.process (l, r, n, slot, bpm); };
}

auto reverbRunner (ReverbStage& rv, const FxSlot& slot)
{
    return [&rv, slot] (float* l, float* r, int n) { rv.process (l, r, n, slot); };
}

/** T60 of an impulse response between 250 Hz and 2 kHz, from the slope of its backward-integrated
    energy between -5 and -35 dB. */
double bandT60 (std::vector<float> x, double rate)
{
    juce::IIRFilter highPass, lowPass;
    highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 250.0));
    lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 2000.0));
    highPass.processSamples (x.data(), (int) x.size());
    lowPass.processSamples (x.data(), (int) x.size());

    // decay[i] is the energy from sample i to the end. The extra last element stays zero, which
    // lets the backward loop start without a special case.
    std::vector<double> decay (x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;)
        decay[i] = decay[i + 1] + (double) x[i] * x[i];
    // Gives the first time at which the remaining energy has dropped to db, or -1 if it never
    // does.
    auto timeAt = [&] (double db) {
        for (size_t i = 0; i < x.size(); ++i)
            if (10.0 * std::log10 (decay[i] / decay[0]) <= db)
                return (double) i / rate;
        return -1.0;
    };
    // The fall from -5 to -35 dB covers 30 dB, so its duration is doubled to get the time for 60
    // dB.
    return (timeAt (-35.0) - timeAt (-5.0)) * 2.0;
}
} // namespace

TEST (Delay, echoTimesFollowSyncTempoAndTime)
{
    struct Case { float sync; float timeMs; double bpm; double seconds; };
    // The expected times follow from beats x 60 / BPM: a dotted 1/8 is 0.75 beats, which at 100
    // BPM gives 0.75 x 0.6 = 0.45 s. The 2 s case stays whole while the 3 s case is halved.
    for (const auto& c : { Case { 4, 375, 120, 0.5 },    // 1/4 at 120 BPM
                           Case { 6, 375, 40, 1.5 },     // 1/2 at 40 BPM: 3 s halved
                           Case { 1, 375, 25, 0.5 },     // 1/16 below 30 BPM counts as 30
                           Case { 6, 375, 60, 2.0 },
                           Case { 3, 375, 100, 0.45 },   // 1/8 dotted
                           Case { 0, 375, 90, 0.375 } })
        EXPECT_NEAR (delayEchoSeconds (delaySlot (c.sync, c.timeMs, 0), c.bpm), c.seconds, 1.0e-12) << c.sync << " " << c.bpm;

    // FREE 375 ms at 44.1 kHz: 16537.5 samples, so the first echo falls half on either sample.
    DelayStage delay;
    delay.prepare (44100.0);
    Stereo s (20000);
    s.left[0] = s.right[0] = 1.0f;
    s.run (delayRunner (delay, delaySlot (0, 375, 0)), 512);
    // Starts at 1 because the dry impulse is at 0.
    for (size_t i = 1; i < 16537; ++i)
        ASSERT_EQ (s.left[i], 0.0f) << i;
    EXPECT_GT (s.left[16537], 0.3f);
    EXPECT_NEAR (s.left[16537], s.left[16538], 0.1f);
}

TEST (Delay, feedbackZeroGivesOneEchoAndMixZeroLeavesTheInput)
{
    DelayStage delay;
    delay.prepare (rate48);
    Stereo s (20000);
    s.left[0] = s.right[0] = 1.0f;
    s.run (delayRunner (delay, delaySlot (0, 100, 0)), 256);   // 4800 samples
    // 100 ms at 48 kHz is 4800 samples, and the window opens one sample early to catch the spread
    // of the interpolation.
    EXPECT_NEAR (s.sum (s.left, 4799, 4810), 1.0, 0.05);
    // A second echo would land at 9600, inside this range.
    EXPECT_LT (s.energy (s.left, 9000, 20000), 1.0e-9);

    delay.reset();
    const auto input = Stereo::noise (20000, 0.8f, 3);
    auto out = input;
    // Strong feedback and ping-pong are set on purpose: with MIX at zero none of it may reach the
    // output, not even as rounding.
    out.run (delayRunner (delay, delaySlot (4, 100, 90, true, 0.0f)), 333);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (Delay, pingPongSendsEveryEchoToTheOtherSide)
{
    DelayStage delay;
    delay.prepare (rate48);
    // The fourth echo starts at 19200, and the 100 extra samples leave room for its spread.
    Stereo s (4 * 4800 + 100);
    s.left[0] = 1.0f;
    s.run (delayRunner (delay, delaySlot (0, 100, 50, true)), 512);

    // Echo k of an impulse on the left: 0.5 x 0.5^(k-1), on the left for odd k, on the right for even k.
    for (int k = 1; k <= 4; ++k)
    {
        const size_t at = (size_t) k * 4800;
        // Gives 0.5, 0.25, 0.125 and 0.0625 for the four echoes. The loud side may be off by a
        // tenth of that, the quiet side must be practically empty.
        const double expected = 0.5 * std::pow (0.5, k - 1);
        const auto& loud = k % 2 == 1 ? s.left : s.right;
        const auto& quiet = k % 2 == 1 ? s.right : s.left;
        EXPECT_NEAR (s.sum (loud, at - 1, at + 7), expected, 0.1 * expected) << k;
        EXPECT_NEAR (s.sum (quiet, at - 1, at + 7), 0.0, 1.0e-4) << k;
    }
}

TEST (Delay, highestFeedbackOnFullScaleNoiseStaysBounded)
{
    DelayStage delay;
    delay.prepare (rate48);
    const auto input = Stereo::noise ((size_t) (10 * rate48), 1.0f, 7);
    auto out = input;
    // An echo every 10 ms makes about 1000 passes through the feedback in 10 s, enough for the
    // level to build up fully.
    out.run (delayRunner (delay, delaySlot (0, 10, 95)), 512);

    float worst = 0.0f;
    // The dry signal is still in the output at MIX 100 %, so subtracting the input leaves the wet
    // part.
    for (size_t i = 0; i < input.left.size(); ++i)
        worst = std::max ({ worst, std::abs (out.left[i] - input.left[i]), std::abs (out.right[i] - input.right[i]) });
    EXPECT_LE (worst, 3.0f);   // the wet signal is read straight from the lines (MIX 100 %)
    EXPECT_GT (worst, 2.0f);   // and the feedback did push it into the limiter
}

TEST (Reverb, mixZeroLeavesTheInputAndWidthZeroGivesBothSidesTheSameReverb)
{
    const auto input = Stereo::noise (24000, 0.5f, 11);

    ReverbStage reverb;
    reverb.prepare (rate48);
    auto dry = input;
    dry.run (reverbRunner (reverb, reverbSlot (2.0f, 100.0f, 0.0f)), 512);
    EXPECT_EQ (dry.left, input.left);
    EXPECT_EQ (dry.right, input.right);

    reverb.reset();
    auto narrow = input;
    narrow.run (reverbRunner (reverb, reverbSlot (2.0f, 0.0f)), 512);
    double wetEnergy = 0.0;
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        const float wetL = narrow.left[i] - input.left[i], wetR = narrow.right[i] - input.right[i];
        ASSERT_NEAR (wetL, wetR, 1.0e-6f) << i;
        wetEnergy += (double) wetL * wetL;
    }
    // Without this, a reverb that made no sound would pass the comparison of the two sides.
    EXPECT_GT (wetEnergy, 1.0);
}

TEST (Reverb, decayBelowATenthOfASecondCountsAsATenth)
{
    const auto input = Stereo::noise (12000, 0.5f, 13);
    // Each render builds its own stage, so no tail of an earlier decay setting is mixed in.
    auto render = [&] (float decay) {
        ReverbStage reverb;
        reverb.prepare (rate48);
        auto s = input;
        s.run (reverbRunner (reverb, reverbSlot (decay)), 512);
        return s;
    };
    const auto tenth = render (0.1f), below = render (0.05f), far = render (0.001f);
    // Both settings lie below the floor and must give the same samples exactly. The float 0.1f is
    // slightly above 0.1, so the comparison with it has a small tolerance.
    EXPECT_EQ (below.left, far.left);
    for (size_t i = 0; i < input.left.size(); ++i)
        ASSERT_NEAR (below.left[i], tenth.left[i], 1.0e-5f) << i;
}

TEST (Reverb, tailFallsBySixtyDecibelsInDecaySecondsWithOpenDamping)
{
    for (const float decay : { 1.0f, 2.5f })
    {
        ReverbStage reverb;
        reverb.prepare (rate48);
        // One and a half decay times let the tail fall by about 90 dB, well past the -35 dB point
        // bandT60 needs.
        Stereo s ((size_t) (rate48 * decay * 1.5));
        s.left[0] = s.right[0] = 1.0f;
        s.run (reverbRunner (reverb, reverbSlot (decay, 100.0f, 100.0f, 16000.0f)), 512);
        s.left[0] = 0.0f;   // the dry impulse is not part of the tail
        EXPECT_NEAR (bandT60 (s.left, rate48), decay, 0.15 * decay) << decay;
    }
}

TEST (Reverb, aResetReverbSoundsAsAFreshOneWhileItsLinesRefillAndGrow)
{
    // A reset only forgets how much of each line was written: whatever the lines still hold from
    // before must never be heard while they refill, however far back the lengths reach (a large
    // size from the start) or come to reach (a larger size and a long pre-delay set later).
    auto small = reverbSlot (8.0f);
    small.p[reverbSize] = 0.0f;
    auto large = small;
    large.p[reverbSize] = 100.0f;
    auto largeAndLate = large;
    largeAndLate.p[reverbPreDelay] = 150.0f;
    // growAt is the sample from which the grown settings replace the small ones. It is compared
    // with block starts, so 1536 switches at the fourth block of 512 and 0 uses the grown settings
    // from the start.
    struct Case { int growAt; FxSlot grown; };

    for (const auto& [growAt, grown] : { Case { 0, large }, Case { 1536, largeAndLate } })
    {
        ReverbStage used, fresh;
        used.prepare (rate48);
        fresh.prepare (rate48);
        // Two seconds of full-scale noise leave loud content in the lines, so a read of old
        // samples would stand out clearly.
        auto loud = Stereo::noise (96000, 1.0f, 23);
        loud.run (reverbRunner (used, reverbSlot (8.0f)), 512);
        used.reset();

        // Plays the same impulse and the same change of settings on either reverb, so the only
        // difference between them is what happened before.
        const auto play = [&] (ReverbStage& reverb) {
            Stereo s (24000);
            s.left[0] = s.right[0] = 1.0f;
            for (int start = 0; start < 24000; start += 512)
                reverb.process (&s.left[(size_t) start], &s.right[(size_t) start], std::min (512, 24000 - start),
                                start < growAt ? small : grown);
            return s;
        };

        // Where the rings' write positions differ, interpolation rounds apart (1e-10); a leak
        // would be heard at the level of the noise.
        const auto afterReset = play (used), afresh = play (fresh);
        for (size_t i = 0; i < afresh.left.size(); ++i)
        {
            ASSERT_NEAR (afterReset.left[i], afresh.left[i], 1.0e-6f) << growAt << " " << i;
            ASSERT_NEAR (afterReset.right[i], afresh.right[i], 1.0e-6f) << growAt << " " << i;
        }
    }
}

TEST (TimeEffects, outputDoesNotDependOnTheBlockSize)
{
    const auto input = Stereo::noise (30000, 0.5f, 17);
    auto render = [&] (int blockSize, bool reverb) {
        DelayStage d;
        ReverbStage rv;
        d.prepare (rate48);
        rv.prepare (rate48);
        auto s = input;
        if (reverb)
            s.run (reverbRunner (rv, reverbSlot()), blockSize);
        else
            s.run (delayRunner (d, delaySlot (2, 375, 60, true)), blockSize);
        return s;
    };

    for (const bool reverb : { false, true })
    {
        // One block of 30000 samples is the reference. Against it, single samples, an even size
        // and an odd one that ends in a partial block would show any state that advances per block
        // instead of per sample.
        const auto whole = render (30000, reverb);
        for (const int blockSize : { 1, 64, 4099 })
        {
            const auto pieces = render (blockSize, reverb);
            for (size_t i = 0; i < input.left.size(); ++i)
            {
                ASSERT_NEAR (pieces.left[i], whole.left[i], 1.0e-5f) << reverb << " " << blockSize << " " << i;
                ASSERT_NEAR (pieces.right[i], whole.right[i], 1.0e-5f) << reverb << " " << blockSize << " " << i;
            }
        }
    }
}

TEST (TimeEffects, unpreparedStagesLeaveTheSignalAndANonFiniteSampleNeverRecirculates)
{
    const auto input = Stereo::noise (2048, 0.5f, 19);
    {
        DelayStage d;
        ReverbStage rv;
        auto s = input;
        // Neither stage has been prepared, so both have to pass the signal on unchanged.
        s.run (delayRunner (d, delaySlot (2, 375, 60)), 512);
        s.run (reverbRunner (rv, reverbSlot()), 512);
        EXPECT_EQ (s.left, input.left);
    }

    DelayStage d;
    ReverbStage rv;
    d.prepare (rate48);
    rv.prepare (rate48);
    Stereo s (48000);
    // The delay output feeds the reverb, so both stages meet the NaN and the infinity. The check
    // begins after sample 10, because the dry signal may still carry them there.
    s.left[10] = std::numeric_limits<float>::quiet_NaN();
    s.right[10] = std::numeric_limits<float>::infinity();
    s.left[20] = s.right[20] = 0.5f;
    s.run (delayRunner (d, delaySlot (0, 50, 90)), 512);
    s.run (reverbRunner (rv, reverbSlot()), 512);
    for (size_t i = 11; i < s.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << i;
    // 50 ms is 2400 samples, so the echo of the good sample at 20 arrives at 2420.
    EXPECT_GT (s.energy (s.left, 2400, 48000), 0.0);   // the good samples still echo
}

TEST (TimeEffects, linesAreSizedOnceForAUsableRate)
{
    DelayStage d;
    ReverbStage rv;
    d.prepare (44100.0);
    rv.prepare (44100.0);
    const size_t laneBytes = d.lineBytes() + rv.lineBytes();
    // That is about 1 MB per lane for both effects together.
    EXPECT_NEAR ((double) laneBytes * 9, 9.0e6, 1.0e6);   // nine lanes at 44.1 kHz

    // A rate that is no rate keeps the last good one; an absurd one gets lines for 768 kHz.
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), 0.0, -48000.0,
                              std::numeric_limits<double>::infinity() })
    {
        d.prepare (bad);
        rv.prepare (bad);
        EXPECT_EQ (d.lineBytes() + rv.lineBytes(), laneBytes) << bad;
    }
    d.prepare (1.0e12);
    rv.prepare (1.0e12);
    // The lines may grow at most in proportion to the rate, 768000 / 44100 or about 17.4 times,
    // with 1 % for rounding.
    EXPECT_LT (d.lineBytes() + rv.lineBytes(), (size_t) (laneBytes * 768000.0 / 44100.0 * 1.01));

    // Every read stays inside the lines, whatever the settings ask for.
    auto s = Stereo::noise (4096, 0.5f, 23);
    s.run (delayRunner (d, delaySlot (6, 2000, 95), 20.0), 4096);
    s.run (reverbRunner (rv, reverbSlot (10.0f)), 4096);
    // Squares of finite floats cannot overflow a double, so a finite sum means that each sample on
    // the left is finite.
    EXPECT_TRUE (std::isfinite (s.energy (s.left, 0, 4096)));
}

TEST (TimeEffects, syncedDelayTailFollowsTheEchoesAtTheBlockTempoAndIsClearedWhenCut)
{
    auto slots = defaultFxSlots();
    slots[fxDelay] = delaySlot (6, 10, 80);   // 1/2: 2 s echoes at 60 BPM
    // At 80 % it takes about 31 echoes to fall by 60 dB, or 62 s at 2 s each, so the result is the
    // 30 s limit.
    EXPECT_DOUBLE_EQ (fxTailSeconds (slots, 60.0), 30.0);
    slots[fxDelay] = delaySlot (4, 10, 50);   // 1/4 at 120 BPM: 0.5 s echoes, not TIME's 10 ms
    // Halving per echo reaches -60 dB after 9.97 echoes, so this comes to 2 x 0.5 x 9.97 + 2,
    // about 11.97 s.
    EXPECT_NEAR (fxTailSeconds (slots, 120.0), 2.0 * 0.5 * std::log (0.001) / std::log (0.5) + 2.0, 1.0e-9);
    slots[fxDelay].p[delayFeedback] = 95.0f;
    slots[fxDelay].p[delaySync] = 0.0f;
    slots[fxDelay].p[delayTime] = 2000.0f;
    EXPECT_DOUBLE_EQ (fxTailSeconds (slots, 120.0), 30.0);
    slots[fxDelay].p[delayFeedback] = 0.0f;
    slots[fxDelay].p[delayTime] = 375.0f;
    // Without feedback there is a single echo, so the tail is just its delay, with nothing added.
    EXPECT_DOUBLE_EQ (fxTailSeconds (slots, 120.0), 0.375);

    LaneFxChain chain;
    chain.prepare (rate48);
    slots = defaultFxSlots();
    slots[fxDelay] = delaySlot (6, 10, 80);
    // A block is 0.1 s, which makes the block counts below easy to read as time.
    const int block = 4800;
    std::vector<float> left (block), right (block);
    left[0] = right[0] = 1.0f;
    ASSERT_TRUE (chain.runTails (left.data(), right.data(), block, slots, true, 60.0));

    // The echoes at 6 s and 8 s still sound after the voice stopped.
    double lateEnergy = 0.0;
    // Starts at 1 for the block already run above with the voice playing.
    int blocks = 1;
    for (; chain.runTails (left.data(), right.data(), block, slots, false, 60.0); ++blocks)
    {
        // This holds for block counts 79 to 81, the span from 7.9 to 8.2 s, which contains the
        // fourth echo at 8 s.
        if (blocks * block >= 8 * rate48 - block && blocks * block <= 8 * rate48 + block)
            for (float x : left)
                lateEnergy += (double) x * x;
        // The chain works in place, so the buffers are cleared after each pass or the output would
        // go in again as new input.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    }
    EXPECT_GT (lateEnergy, 0.01);
    // runTails has to return false after about 300 blocks, the 30 s limit, give or take two
    // blocks.
    EXPECT_NEAR (blocks * block / rate48, 30.0, 0.2);

    // Once cut, nothing of the old echoes comes back when the lane plays again.
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    // 25 blocks are 2.5 s, longer than the 2 s echo time, so anything left in the delay line would
    // have come out by then.
    for (int b = 0; b < 25; ++b)
    {
        EXPECT_TRUE (chain.runTails (left.data(), right.data(), block, slots, true, 60.0));
        for (float x : left)
            ASSERT_EQ (x, 0.0f) << b;
    }
}
