/*
 * Checks the equaliser at two levels: the band design functions, which turn a band's settings into
 * filter sections, and LaneEq, which runs those sections over audio. The design cases compare
 * coefficients and computed responses with closed formulas, and one of them also measures the
 * impulse response that LaneEq really produces. The LaneEq cases follow a fixed order, prepare,
 * then configure, then process, and look at what survives a later configure: filter memories, gain
 * ramps and exact silence. Most signals pass through one helper that builds a fresh equaliser, so
 * no state leaks between runs; cases about state keep their own instance.
 */
#include "engine/LaneEq.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <climits>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

EqBand band (int type, float freq, float gainDb, float q = 1.0f, int slope = 0)
{
    // The fields are set by position, and their order differs from the parameters: frequency, gain
    // and Q come before type and slope. The 0 is the reserved field and the band is switched on.
    return EqBand { freq, gainDb, q, type, slope, 0, true };
}

/** Every band of every set off: a set that changes nothing. */
EqBandSets allOff()
{
    auto sets = defaultEqBandSets();
    for (auto& set : sets)
        for (auto& b : set)
            b.on = false;
    return sets;
}

// Just one band is on in the result, so whatever changes in the signal comes from that band.
EqBandSets withBand (int set, int index, const EqBand& b)
{
    auto sets = allOff();
    sets[(size_t) set][(size_t) index] = b;
    return sets;
}

// Fixed seeds make the signals repeatable, and different seeds give unrelated channels. Values lie
// from -1 up to just below 1.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

/** Magnitude in dB of a recorded impulse response at a frequency. */
double measuredDb (const std::vector<float>& ir, double frequency, double rate)
{
    // Evaluates the Fourier sum at a single frequency: z starts at 1 and turns by one step per
    // sample, so sample n is weighted with exp(-2 pi i f n / rate).
    std::complex<double> sum, z (1.0), step = std::polar (1.0, -2.0 * pi * frequency / rate);
    for (float s : ir)
    {
        sum += (double) s * z;
        z *= step;
    }
    return 20.0 * std::log10 (std::abs (sum));
}

// Passed by value to the helper below, which filters its own copy in place, so the caller's signal
// stays available for comparison.
struct Stereo
{
    std::vector<float> left, right;
};

/** Runs a signal through a configured EQ in blocks of the given size. */
Stereo run (const EqBandSets& sets, Stereo signal, int blockSize, double rate = 48000.0, float outDb = 0.0f, bool aq = false)
{
    LaneEq eq;
    eq.prepare();
    // This is the first configuration of a new equaliser, so its output gain applies from the
    // first sample without a ramp.
    eq.configure (sets, aq, outDb, 1, rate);
    const int n = (int) signal.left.size();
    // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and then 488.
    for (int start = 0; start < n; start += blockSize)
        eq.process (signal.left.data() + start, signal.right.data() + start, std::min (blockSize, n - start));
    return signal;
}
} // namespace

TEST (EqBandDesign, everyTypeAndSlopeMatchesItsAnalyticMagnitudeThroughTheLaneEq)
{
    struct Case
    {
        EqBand band;
        double keyFrequency;   // where the cookbook form has a closed value
        double keyDb;
    };
    // Half the power at the corner: 10 log10 (0.5) = -3.0103 dB.
    const double butterworthCorner = -3.0103;
    // A bell reaches its full gain at its centre. The notch is checked at 0 Hz, where it passes
    // everything, because its response at the centre is zero and has no finite level in dB. A
    // single cut section with Q 2 stands at 20 log10 (2) = 6.02 dB at its corner.
    const std::vector<Case> cases = {
        { band (eqBell, 1000.0f, 9.0f, 2.0f), 1000.0, 9.0 },
        { band (eqBell, 250.0f, -18.0f, 0.7f), 250.0, -18.0 },
        { band (eqLowShelf, 300.0f, 12.0f, 0.707f), 300.0, 6.0 },     // a shelf is at half its gain at f0
        { band (eqHighShelf, 3000.0f, -10.0f, 0.707f), 3000.0, -5.0 },
        { band (eqNotch, 2000.0f, 0.0f, 4.0f), 0.0, 0.0 },
        { band (eqLowCut, 400.0f, 0.0f, 2.0f, 0), 400.0, 20.0 * std::log10 (2.0) },   // one section: |H(f0)| = Q
        { band (eqLowCut, 400.0f, 0.0f, 0.7071f, 1), 400.0, butterworthCorner },
        { band (eqLowCut, 150.0f, 0.0f, 0.7071f, 2), 150.0, butterworthCorner },
        { band (eqHighCut, 2500.0f, 0.0f, 0.7071f, 2), 2500.0, butterworthCorner },
        { band (eqHighCut, 2500.0f, 0.0f, 0.5f, 0), 2500.0, 20.0 * std::log10 (0.5) },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, type " + juce::String (c.band.type) + " slope " + juce::String (c.band.slope));
            const auto filter = designEqBand (c.band, rate, false);
            // Cut filters double their sections with each slope step: slope 0 gives one, slope 1
            // two and slope 2 four. The other types need one section.
            ASSERT_EQ (filter.sectionCount, c.band.type == eqLowCut || c.band.type == eqHighCut ? (1 << c.band.slope) : 1);
            EXPECT_NEAR (eqFilterResponseDb (filter, c.keyFrequency, rate), c.keyDb, 0.01);

            // 32768 samples leave the impulse response time to die away, so cutting it off there
            // does not disturb the measured magnitude.
            Stereo impulse { std::vector<float> (1 << 15), std::vector<float> (1 << 15) };
            impulse.left[0] = impulse.right[0] = 1.0f;
            const auto ir = run (withBand (eqSetStereo, 3, c.band), impulse, 512, rate);
            for (double f = 20.0; f < 0.45 * rate; f *= 1.25)
            {
                const double expected = eqFilterResponseDb (filter, f, rate);
                // Very deep points are left out, where a tolerance of 0.1 dB would ask for too
                // much. The single-section low cut at 400 Hz, for example, is near 40 log10 (20 /
                // 400) = -52 dB at 20 Hz.
                if (expected > -50.0)
                {
                    ASSERT_NEAR (measuredDb (ir.left, f, rate), expected, 0.1) << f << " Hz";
                }
            }
            EXPECT_EQ (ir.left, ir.right);
        }
    }
}

TEST (EqBandDesign, frequencyIsHeldBelowNyquistAndSlowRatesDesignNothing)
{
    // The highest design frequency is 0.45 times the rate, 19845 Hz at 44.1 kHz, so a request for
    // 20000 Hz must yield the same coefficients as 19845 Hz.
    const auto atLimit = designEqBand (band (eqBell, 20000.0f, 6.0f), 44100.0, false);
    const auto clamped = designEqBand (band (eqBell, 19845.0f, 6.0f), 44100.0, false);
    EXPECT_EQ (atLimit.sections[0].b0, clamped.sections[0].b0);
    EXPECT_EQ (atLimit.sections[0].a1, clamped.sections[0].a1);
    EXPECT_NEAR (eqFilterResponseDb (atLimit, 19845.0, 44100.0), 6.0, 0.01);

    // 7999 Hz lies just under the lowest rate that is designed for. The gain of 6 dB matters: at 0
    // dB the gain types would give no sections at any rate.
    for (const auto& b : defaultEqBandSet())
        EXPECT_EQ (designEqBand (band (b.type, b.freq, 6.0f, b.q, b.slope), 7999.0, false).sectionCount, 0);
    EXPECT_EQ (designEqBand (band (eqBell, 1000.0f, 6.0f), std::nan (""), false).sectionCount, 0);

    // Below 8 kHz only the output gain acts (a freshly started EQ takes its gain at once).
    Stereo signal { noise (600, 1), noise (600, 2) };
    auto sets = defaultEqBandSets();
    // At a normal rate this 12 dB would plainly alter the noise. The exact comparison below shows
    // that at 6000 Hz it leaves no trace and only the factor 1.995 remains.
    sets[0][3].gainDb = 12.0f;
    const auto out = run (sets, signal, 200, 6000.0, 6.0f);
    const float gain = std::pow (10.0f, 6.0f / 20.0f);
    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], signal.left[i] * gain) << i;
        ASSERT_EQ (out.right[i], signal.right[i] * gain) << i;
    }
}

TEST (EqBandDesign, gainTypesBelowAHundredthOfADecibelAndOffBandsAreInactive)
{
    EXPECT_EQ (designEqBand (band (eqBell, 1000.0f, 0.005f), 48000.0, false).sectionCount, 0);
    EXPECT_EQ (designEqBand (band (eqLowShelf, 1000.0f, -0.009f), 48000.0, false).sectionCount, 0);
    // A notch has no use for gain, so 0 dB does not make it inactive.
    EXPECT_EQ (designEqBand (band (eqNotch, 1000.0f, 0.0f), 48000.0, false).sectionCount, 1);
    auto off = band (eqLowCut, 100.0f, 0.0f);
    off.on = false;
    EXPECT_EQ (designEqBand (off, 48000.0, false).sectionCount, 0);
    EXPECT_EQ (eqBandResponseDb (off, 50.0, 48000.0, false), 0.0);
}

TEST (EqBandDesign, adaptiveQWidensWithGainForGainTypesOnly)
{
    // The Q is multiplied by 1 + |gain| / 24: 12 dB gives 1.5 and -24 dB gives 2. With the option
    // off, or for a type without gain, it stays as set.
    EXPECT_FLOAT_EQ (adaptiveQ (band (eqBell, 1000.0f, 12.0f, 1.0f), true), 1.5f);
    EXPECT_FLOAT_EQ (adaptiveQ (band (eqLowShelf, 1000.0f, -24.0f, 1.0f), true), 2.0f);
    EXPECT_FLOAT_EQ (adaptiveQ (band (eqHighShelf, 1000.0f, 24.0f, 10.0f), true), 20.0f);
    EXPECT_FLOAT_EQ (adaptiveQ (band (eqBell, 1000.0f, 12.0f, 1.0f), false), 1.0f);
    EXPECT_FLOAT_EQ (adaptiveQ (band (eqNotch, 1000.0f, 12.0f, 3.0f), true), 3.0f);

    // The default low cut: a 48 dB cascade whose last section carries the band's q.
    const auto lowCut = defaultEqBandSet()[0];
    auto on = lowCut;
    on.on = true;
    const auto filter = designEqBand (on, 48000.0, true);
    ASSERT_EQ (filter.sectionCount, 4);
    const double w0 = 2.0 * pi * 30.0 / 48000.0;
    // Q 2.5629 belongs to the sharpest section of an eighth-order Butterworth cascade and is
    // scaled by the band's q over 0.7071. Alpha is sin (w0) / 2Q, about 0.000766, so a2 comes to
    // about 0.99847. Adaptive Q is switched on in this design, yet the expected value uses the
    // plain q.
    const double alpha = std::sin (w0) / (2.0 * 2.5629 * (double) 0.707f / 0.7071);
    EXPECT_NEAR (filter.sections[3].a2, (1.0 - alpha) / (1.0 + alpha), 1.0e-12);
}

TEST (EqBandDesign, hostileBandFieldsAreClampedBeforeDesign)
{
    // NaN falls to the lowest frequency, while infinities and extreme integers go to the nearest
    // end of their range.
    EqBand hostile { std::nanf (""), INFINITY, -INFINITY, INT_MAX, INT_MIN, INT_MAX, true };
    const auto clamped = clampEqBand (hostile);
    EXPECT_EQ (clamped.freq, 20.0f);
    EXPECT_EQ (clamped.gainDb, 24.0f);
    EXPECT_EQ (clamped.q, 0.2f);
    EXPECT_EQ (clamped.type, eqHighCut);
    EXPECT_EQ (clamped.slope, 0);
    EXPECT_EQ (clamped.reserved, 4);

    for (double rate : { 8000.0, 44100.0, 384000.0, 1.0e12 })
        for (int type = eqLowCut; type <= eqHighCut; ++type)
        {
            // The type is overwritten on each pass so that every type meets the other bad fields,
            // which designEqBand has to clamp itself.
            hostile.type = type;
            const auto filter = designEqBand (hostile, rate, true);
            for (const auto& s : filter.sections)
                ASSERT_TRUE (std::isfinite (s.b0 + s.b1 + s.b2 + s.a1 + s.a2)) << rate << " type " << type;
        }
}

TEST (LaneEq, allBandsOffAndZeroDecibelsIsBitIdentical)
{
    // The comparison is exact, so even a conversion to mid and side and back, which may round,
    // would show up here.
    Stereo signal { noise (1000, 3), noise (1000, 4) };
    EXPECT_EQ (run (allOff(), signal, 128).left, signal.left);
    EXPECT_EQ (run (allOff(), signal, 128).right, signal.right);
    EXPECT_EQ (run (allOff(), signal, 128, 48000.0, std::nanf ("")).left, signal.left);   // NaN gain is 0 dB
}

TEST (LaneEq, midBandsKeepIdenticalChannelsAndSideBandsKeepTheSum)
{
    const auto mono = noise (2000, 5);
    auto mid = allOff();
    mid[eqSetMid][1] = band (eqBell, 300.0f, 9.0f);
    mid[eqSetMid][0] = band (eqLowCut, 80.0f, 0.0f, 0.707f, 2);
    // Identical channels have a zero side signal, so both must come out equal to the last bit. The
    // check after it proves that the bands acted at all.
    const auto same = run (mid, { mono, mono }, 512);
    EXPECT_EQ (same.left, same.right);
    EXPECT_GT (std::abs (same.left[700] - mono[700]), 1.0e-3f);

    const Stereo wide { noise (2000, 6), noise (2000, 7) };
    // A side band changes left and right by opposite amounts. The sum therefore survives, apart
    // from rounding, while each channel alone moves.
    const auto side = run (withBand (eqSetSide, 5, band (eqHighShelf, 2000.0f, -12.0f)), wide, 300);
    for (size_t i = 0; i < wide.left.size(); ++i)
        ASSERT_NEAR (side.left[i] + side.right[i], wide.left[i] + wide.right[i], 1.0e-6f) << i;
    EXPECT_GT (std::abs (side.left[900] - wide.left[900]), 1.0e-3f);
}

TEST (LaneEq, leftAndRightSetsTouchOnlyTheirChannel)
{
    const Stereo signal { noise (1000, 8), noise (1000, 9) };
    const auto left = run (withBand (eqSetLeft, 2, band (eqBell, 500.0f, 12.0f)), signal, 512);
    // The other channel is compared bit for bit: it must not pass through any filter or
    // conversion.
    EXPECT_EQ (left.right, signal.right);
    EXPECT_NE (left.left, signal.left);
    const auto right = run (withBand (eqSetRight, 2, band (eqBell, 500.0f, 12.0f)), signal, 512);
    EXPECT_EQ (right.left, signal.left);
    EXPECT_NE (right.right, signal.right);
}

TEST (LaneEq, outputGainRampsOverOneBlockToExactlyItsTarget)
{
    LaneEq eq;
    eq.prepare();
    eq.configure (allOff(), false, 0.0f, 1, 48000.0);
    std::vector<float> ones (100, 1.0f), right (100, 1.0f);
    // One block at 0 dB has to run first, because a fresh equaliser jumps to its gain and would
    // show no ramp.
    eq.process (ones.data(), right.data(), 100);
    EXPECT_EQ (ones[99], 1.0f);

    eq.configure (allOff(), false, 6.0f, 2, 48000.0);
    std::fill (ones.begin(), ones.end(), 1.0f);
    // A null right channel means mono processing.
    eq.process (ones.data(), nullptr, 100);
    const float target = std::pow (10.0f, 6.0f / 20.0f);
    EXPECT_EQ (ones[99], target);
    // From 1 to 1.9953 over 100 samples each step is about 0.00995. The last step is left out
    // because it lands exactly on the target and may differ by rounding.
    for (int i = 1; i < 99; ++i)
        ASSERT_NEAR (ones[(size_t) i] - ones[(size_t) i - 1], (target - 1.0f) / 100.0f, 1.0e-6f);

    std::fill (ones.begin(), ones.end(), 1.0f);
    eq.process (ones.data(), nullptr, 100);
    EXPECT_EQ (ones[0], target);
    EXPECT_EQ (ones[99], target);
}

TEST (LaneEq, memoriesRestartOnlyWhenABandComesOnOrChangesShape)
{
    // A tone through a bell, then a change, then silence: a kept memory rings out, a zeroed one
    // leaves exact silence.
    struct Case
    {
        const char* name;
        EqBand after;
        bool ringsOut;
    };
    const auto bell = band (eqBell, 100.0f, 12.0f, 1.0f);
    auto moved = bell;
    moved.freq = 120.0f;
    moved.gainDb = 9.0f;
    moved.q = 1.5f;
    auto shelf = bell;
    shelf.type = eqLowShelf;
    // Moving frequency, gain or Q keeps the filter's shape and so its memories. A new type or
    // another number of sections makes the old memories meaningless, and they must be cleared.
    const std::vector<Case> cases = { { "frequency, gain and Q move", moved, true },
                                      { "type change", shelf, false },
                                      { "low cut slope change", band (eqLowCut, 100.0f, 0.0f, 0.7f, 1), false } };

    std::vector<float> tone (4800), silence (480);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * pi * 100.0 * (double) i / 48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LaneEq eq;
        eq.prepare();
        // The low cut case has to start as a low cut with slope 0, so that only the slope changes;
        // the other cases start from the bell.
        const auto before = c.after.type == eqLowCut ? band (eqLowCut, 100.0f, 0.0f, 0.7f, 0) : bell;
        eq.configure (withBand (eqSetStereo, 1, before), false, 0.0f, 1, 48000.0);
        auto t = tone;
        eq.process (t.data(), nullptr, (int) t.size());
        eq.configure (withBand (eqSetStereo, 1, c.after), false, 0.0f, 2, 48000.0);
        // The input is pure silence, so anything audible can come only from memories kept across
        // the second configure.
        auto s = silence;
        eq.process (s.data(), nullptr, (int) s.size());
        EXPECT_EQ (s[5] != 0.0f, c.ringsOut);
    }

    // Off, then on again into silence: no burst of the old tone.
    LaneEq eq;
    eq.prepare();
    eq.configure (withBand (eqSetStereo, 1, bell), false, 0.0f, 1, 48000.0);
    auto t = tone;
    eq.process (t.data(), nullptr, (int) t.size());
    auto off = bell;
    off.on = false;
    eq.configure (withBand (eqSetStereo, 1, off), false, 0.0f, 2, 48000.0);
    // No block runs between the two configure calls, so the memories must be cleared by the
    // switching itself and not by processing while the band is off.
    eq.configure (withBand (eqSetStereo, 1, bell), false, 0.0f, 3, 48000.0);
    auto s = silence;
    eq.process (s.data(), nullptr, (int) s.size());
    for (float v : s)
        ASSERT_EQ (v, 0.0f);

    // The EQ switched off and on again between blocks starts from silent memories.
    eq.process (t.data(), nullptr, (int) t.size());
    eq.bypassReset();
    // The sets and the number 3 are the same as in the last configure call, so there is no change
    // for it to notice; the fresh start has to come from bypassReset.
    eq.configure (withBand (eqSetStereo, 1, bell), false, 0.0f, 3, 48000.0);
    s = silence;
    eq.process (s.data(), nullptr, (int) s.size());
    EXPECT_EQ (s[0], 0.0f);
}

TEST (LaneEq, lowShelfAtTwentyHertzHoldsItsGainAtHighRates)
{
    for (double rate : { 48000.0, 384000.0 })
    {
        LaneEq eq;
        eq.prepare();
        eq.configure (withBand (eqSetStereo, 0, band (eqLowShelf, 20.0f, 24.0f, 0.707f)), false, 0.0f, 1, rate);
        // A low shelf gives a constant input its full gain: 24 dB is a factor of 15.85, which
        // lifts 0.01 to about 0.158. At 384 kHz the poles lie extremely close to the unit circle,
        // where rounding in the coefficients or memories would shift this value.
        std::vector<float> dc (1 << 16, 0.01f);
        for (int pass = 0; pass < 16; ++pass)
        {
            // process works in place, so the input is refilled for each pass while the filter
            // carries its memories on. Sixteen passes make 1048576 samples, about 2.7 s at 384
            // kHz.
            std::fill (dc.begin(), dc.end(), 0.01f);
            eq.process (dc.data(), nullptr, (int) dc.size());
        }
        EXPECT_NEAR (20.0 * std::log10 (dc.back() / 0.01), 24.0, 0.1) << rate;
    }
}

TEST (LaneEq, resultDoesNotDependOnTheBlockSize)
{
    auto sets = defaultEqBandSets();
    for (int set = 0; set < eqBandSetCount; ++set)
    {
        sets[(size_t) set][0].on = true;
        sets[(size_t) set][7].type = eqHighCut;
        sets[(size_t) set][7].slope = 2;
        // Bands 1 to 6 get 0, 4, -4 and again 0, 4, -4 dB in the first set, and each later set
        // lies 1 dB higher, so the sets differ from one another.
        for (int b = 1; b < 7; ++b)
            sets[(size_t) set][(size_t) b].gainDb = (float) ((b % 3) * 4 - 4 + set);
    }
    const Stereo signal { noise (5000, 10), noise (5000, 11) };
    const auto whole = run (sets, signal, 5000);
    // Sizes of 64 and 512 do not divide 5000, so the runs also end with short blocks of 8 and 392
    // samples.
    for (int blockSize : { 1, 64, 512 })
    {
        const auto pieces = run (sets, signal, blockSize);
        for (size_t i = 0; i < signal.left.size(); ++i)
        {
            ASSERT_NEAR (pieces.left[i], whole.left[i], 1.0e-6f) << blockSize << " at " << i;
            ASSERT_NEAR (pieces.right[i], whole.right[i], 1.0e-6f) << blockSize << " at " << i;
        }
    }
}

TEST (LaneEq, longBlocksSettleToExactSilenceAtEveryRate)
{
    auto sets = defaultEqBandSets();
    sets[eqSetStereo][0].on = true;
    sets[eqSetMid][3].gainDb = 6.0f;
    for (double rate : { 8000.0, 44100.0, 384000.0 })
    {
        // After 2000 samples of square wave, more than a million zeros follow in the same single
        // block. The memories must therefore be flushed while the block runs; doing so only
        // between blocks would come too late for the last sample.
        Stereo signal { std::vector<float> (1 << 20), std::vector<float> (1 << 20) };
        for (int i = 0; i < 2000; ++i)
            signal.left[(size_t) i] = signal.right[(size_t) i] = (i % 50) < 25 ? 0.9f : -0.9f;
        const auto out = run (sets, signal, 1 << 20, rate);
        for (float v : out.left)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_EQ (out.left.back(), 0.0f) << rate;   // memories below 1e-20 are flushed, never denormal
    }
}
