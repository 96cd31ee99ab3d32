// Holds the lane chain to stored renders: each stage alone in all nine lanes, and every stage at
// once. Speed work on the stages must not change what they sound like beyond -60 dB of the peak.
// Set QUILLMOTH_WRITE_CHAIN_REFERENCE=1 to write the reference anew (only for an intended change
// of sound).
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double rate = 44100.0;
constexpr double bpm = 120.0;
constexpr int blockSize = 512;
// Lasts two seconds, longer than the longest render below, so no case reaches the loop point.
constexpr int loopFrames = 88200;   // one bar at 120 BPM
constexpr float allowedShare = 0.001f;   // -60 dB of the reference's peak

juce::File referenceFile()
{
    return juce::File (QUILLMOTH_TEST_DATA).getChildFile ("chain-reference.bin.gz");
}

/** A deterministic noise in -1..1. */
struct Noise
{
    juce::Random random;
    explicit Noise (int seed) : random (seed) {}
    float next() { return random.nextFloat() * 2.0f - 1.0f; }
};

/** Drum one-shots with long decays: a kick with a click, a clap, a hat, two percussion hits. */
VantrelAudioProcessor::PreparedSample drumHit (int lane)
{
    // Seeds are 11 to 15 here and 36 to 39 for the loops, so no two lanes share the same noise.
    Noise noise (lane + 11);
    const int frames = lane == 0 ? 30000 : 12000;
    // The lambda holds its own copy of the noise and advances it on each call, for both channels.
    // The sound therefore depends on the order in which makeSample visits channels and frames;
    // changing that order, or the number of draws per call, changes the fixture and no longer
    // matches the stored renders.
    return makeSample (frames, 2, rate, false, [lane, noise] (int channel, int i) mutable {
        const double t = i / rate;
        const float n = noise.next();
        switch (lane)
        {
            // The pitch falls from 230 Hz to 50 Hz: the slope of the phase is 50 + 180 x exp(-30
            // t). The click is noise in the first 200 samples, about 4.5 ms.
            case 0: return (float) (0.9 * std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 * t + 6.0 * (1.0 - std::exp (-t * 30.0))))
                                    * std::exp (-t * 6.0) + (i < 200 ? 0.3 * n : 0.0));
            case 1: return (float) (0.7 * n * std::exp (-t * 25.0) * (channel == 0 ? 1.0 : 0.8));
            case 2: return (float) (0.4 * (n - 0.9f * (float) std::sin (i * 2.9)) * std::exp (-t * 60.0));
            default: return (float) (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * (lane == 3 ? 420.0 : 900.0) * t)
                                     * std::exp (-t * 18.0) + 0.1 * n * std::exp (-t * 80.0));
        }
    });
}

/** Loops cut at the bar line: a staccato bass under the beat, a synth chord, a vowel-like voice,
    a top loop of noise hits off the beat. */
VantrelAudioProcessor::PreparedSample loop (int lane)
{
    Noise noise (lane + 31);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    return makeSample (loopFrames, 2, rate, true, [lane, noise, twoPi] (int channel, int i) mutable {
        const double t = i / rate;
        const double sixteenth = 0.125;
        const double inStep = std::fmod (t, sixteenth);
        const float n = noise.next();
        switch (lane)
        {
            case 5:
            {
                // Integer division switches the note every 11025 samples, a quarter of a second:
                // 55 Hz first, then 82.4 Hz.
                const double f = (i / 11025) % 2 == 0 ? 55.0 : 82.4;
                // The note sounds for 0.07 s of each 0.125 s sixteenth and is then cut to zero,
                // which leaves gaps between notes.
                return (float) (0.8 * std::sin (twoPi * f * t) * (inStep < 0.07 ? 1.0 : 0.0) * std::exp (-inStep * 10.0));
            }
            case 6:
                // Adding the channel number shifts one of the three tones by a radian on the
                // right, so left and right differ.
                return (float) (0.2 * (std::sin (twoPi * 261.6 * t) + std::sin (twoPi * 329.6 * t + channel) + std::sin (twoPi * 392.0 * t))
                                * (0.6 + 0.4 * std::sin (twoPi * 2.0 * t)));
            case 7:
                return (float) (0.5 * std::sin (twoPi * 220.0 * t + 2.0 * std::sin (twoPi * 660.0 * t)) * (std::fmod (t, 0.5) < 0.35 ? 1.0 : 0.05));
            default:
            {
                const double offBeat = std::fmod (t + 0.25, 0.5);   // hits between the beats
                return (float) (0.5 * n * std::exp (-offBeat * 40.0) * (channel == 0 ? 1.0 : 0.7));
            }
        }
    }, 1);
}

enum class Stage { shaper, eq, filter, saturator, compressor, stereo, delay, reverb, pump, everything };

struct Case
{
    const char* name;
    Stage stage;
    int frames;
};

// The reference holds no names or lengths, only the renders in this order. Adding, moving or
// resizing an entry therefore means writing the reference anew.
const Case cases[] = {
    { "shaper", Stage::shaper, 8192 },         { "eq", Stage::eq, 8192 },
    { "filter", Stage::filter, 8192 },         { "saturator", Stage::saturator, 8192 },
    { "compressor", Stage::compressor, 8192 }, { "stereo", Stage::stereo, 8192 },
    { "delay", Stage::delay, 8192 },           { "reverb", Stage::reverb, 8192 },
    { "pump", Stage::pump, 8192 },             { "everything", Stage::everything, 16384 },
};

bool includes (Stage wanted, Stage stage) { return wanted == Stage::everything || wanted == stage; }

FxSlot slotOn (int module)
{
    auto slot = defaultFxSlot (module);
    slot.on = true;
    return slot;
}

/** Settings that make each stage work hard on the fixture. */
void switchOn (RenderTestProcessor& p, int m, Stage stage)
{
    // Settings depend on the lane number, so lanes differ within one render. The pump's source is
    // 5 + (m + 1) % 4, always a loop lane and never the lane itself: lane 7 takes 5 and lane 8
    // takes 6.
    p.changeLane (m, [m, stage] (LaneState& lane) {
        if (includes (stage, Stage::shaper))
        {
            auto& s = lane.transientShaper;
            s.on = true;
            s.clip = true;
            s.ceil = -6.0f;
            for (int k = 0; k < 4; ++k)
            {
                s.a[k] = k % 2 == 0 ? 0.6f : -0.4f;
                s.s[k] = k % 2 == 0 ? -0.5f : 0.3f;
            }
        }
        if (includes (stage, Stage::eq))
        {
            lane.eqOn = true;
            lane.eqOutDb = -2.0f;
            for (int set = 0; set < eqBandSetCount; ++set)
                for (int b = 0; b < eqBandsPerSet; ++b)
                {
                    auto& band = lane.eqBands[(size_t) set][(size_t) b];
                    band.on = true;
                    // Gains go from -4 to +4 dB in steps of 2, so neighbouring bands differ. Band
                    // 3 of set 1 on lane 2 gives 6 % 5 = 1, which is -2 dB.
                    band.gainDb = (float) ((b + set + m) % 5) * 2.0f - 4.0f;
                }
        }
        const std::pair<Stage, int> inserts[] = { { Stage::filter, fxFilter }, { Stage::saturator, fxSaturator },
                                                  { Stage::compressor, fxCompressor }, { Stage::delay, fxDelay },
                                                  { Stage::reverb, fxReverb } };
        // Replaces the whole slot with its defaults, so the settings for single parameters further
        // down must come after this loop or they would be lost.
        for (const auto& [s, module] : inserts)
            if (includes (stage, s))
                lane.fxSlots[(size_t) module] = slotOn (module);
        if (includes (stage, Stage::delay))
        {
            lane.fxSlots[fxDelay].p[delaySync] = 0.0f;   // FREE, so echoes land inside the render
            lane.fxSlots[fxDelay].p[delayTime] = 60.0f + 10.0f * (float) m;
            lane.fxSlots[fxDelay].p[delayPingPong] = m % 2 == 0 ? 1.0f : 0.0f;
        }
        if (includes (stage, Stage::filter))
            lane.fxSlots[fxFilter].p[0] = (float) (m % 6);   // every filter type
        if (includes (stage, Stage::saturator))
            lane.fxSlots[fxSaturator].p[0] = (float) (m % 4);   // every curve
        // Loop lanes as sources: their onsets, not the sequencer, drive the pump.
        if (includes (stage, Stage::pump))
            lane.pump = PumpSettings { true, 0.7f, 0.4f, m % 8, 5 + (m + 1) % 4 };
    });
    // The stereo stage is set through the host parameters instead of the lane state, so it stands
    // outside the changeLane call.
    if (includes (stage, Stage::stereo))
    {
        auto slot = slotOn (fxStereo);
        slot.p[0] = (float) (m % StereoStage::characterCount);
        slot.p[1] = 160.0f;
        p.pushStereoSlotToHostParameters (m, slot, false);
    }
}

/** Both channels of the case's render, interleaved by channel (left then right). */
std::vector<float> render (const Case& c)
{
    // A new processor for each case keeps delay and reverb tails of one case out of the next.
    RenderTestProcessor p;
    RenderRun run (p, rate, blockSize, bpm);
    for (int m = 0; m < laneCount; ++m)
    {
        installSample (p, m, m < 5 ? drumHit (m) : loop (m), [m] (LaneState& l) {
            l.volume = 0.6f;
            l.pan = (float) (m - 4) * 0.15f;
            if (m < 5)
            {
                l.sequencerEnabled = true;
                // Lane m plays every (m + 2)th step with its own offset: lane 0 hits steps 0, 2, 4
                // and lane 1 hits 2, 5, 8.
                for (int s = 0; s < maxSteps; ++s)
                    l.steps[(size_t) s] = (uint8_t) ((s + m) % (m + 2) == 0 ? 1 : 0);
            }
        });
        switchOn (p, m, c.stage);
    }
    p.setSequencer (0, true);
    run.samples (c.frames, blockSize);

    std::vector<float> both (run.left);
    both.insert (both.end(), run.right.begin(), run.right.end());
    return both;
}

/** The stored renders: per case a peak and the samples as 16-bit fractions of it. */
std::vector<std::vector<float>> readReference()
{
    juce::FileInputStream file (referenceFile());
    if (! file.openedOk())
        return {};
    // The false leaves ownership of the file stream here, so `file` has to be declared first and
    // outlive the decompressor.
    juce::GZIPDecompressorInputStream in (&file, false);
    std::vector<std::vector<float>> result;
    for (const auto& c : cases)
    {
        const float peak = in.readFloat();
        std::vector<float> samples ((size_t) c.frames * 2);
        for (auto& s : samples)
            s = (float) in.readShort() / 32767.0f * peak;
        // An exhausted stream before the last case means that the data is too short, and the empty
        // result makes the test fail. After the last case the end of the stream is expected.
        if (in.isExhausted() && &c != &cases[std::size (cases) - 1])
            return {};
        result.push_back (std::move (samples));
    }
    return result;
}

void writeReference (const std::vector<std::vector<float>>& renders)
{
    // A JUCE FileOutputStream appends to an existing file, so the old reference has to go first.
    referenceFile().deleteFile();
    juce::FileOutputStream file (referenceFile());
    // Declared after `file` and so destroyed before it, which lets the compressor flush its last
    // data while the file is still open.
    juce::GZIPCompressorOutputStream out (file, 9);
    for (const auto& samples : renders)
    {
        // The small floor keeps the division below valid for a silent render.
        float peak = 1.0e-9f;
        for (float s : samples)
            peak = std::max (peak, std::abs (s));
        out.writeFloat (peak);
        // Scaling by the peak keeps values within +-32767, so the cast cannot overflow. Rounding
        // costs at most half a step, about 1.5e-5 of the peak, some 65 times less than the allowed
        // difference.
        for (float s : samples)
            out.writeShort ((short) std::lround (s / peak * 32767.0f));
    }
}
} // namespace

TEST (ChainReference, eachStageAndEveryStageSoundAsStored)
{
    std::vector<std::vector<float>> renders;
    for (const auto& c : cases)
        renders.push_back (render (c));

    // Only the presence of the variable counts, so even a value of 0 writes the file. The test is
    // then skipped, because comparing the renders with themselves would prove nothing.
    if (std::getenv ("QUILLMOTH_WRITE_CHAIN_REFERENCE") != nullptr)
    {
        writeReference (renders);
        GTEST_SKIP() << "wrote " << referenceFile().getFullPathName();
    }

    const auto reference = readReference();
    ASSERT_EQ (reference.size(), std::size (cases)) << "missing or short " << referenceFile().getFullPathName();
    for (size_t k = 0; k < std::size (cases); ++k)
    {
        SCOPED_TRACE (cases[k].name);
        const auto& got = renders[k];
        const auto& want = reference[k];
        float peak = 0.0f, worst = 0.0f;
        size_t worstAt = 0;
        for (size_t i = 0; i < want.size(); ++i)
        {
            // Needed because a comparison with NaN is false: a NaN sample would never become the
            // worst difference and would go unnoticed.
            ASSERT_TRUE (std::isfinite (got[i])) << "sample " << i;
            peak = std::max (peak, std::abs (want[i]));
            if (const float d = std::abs (got[i] - want[i]); d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
        // The limit is a share of the reference's peak, so an almost silent reference would say
        // little about the sound. This also keeps the division in the message below away from
        // zero.
        ASSERT_GT (peak, 0.01f);
        // The right channel follows the left in one vector, so index 9000 of an 8192-frame case is
        // reported as sample 808 right.
        EXPECT_LE (worst, allowedShare * peak) << "at sample " << worstAt % (size_t) cases[k].frames
                                               << (worstAt >= (size_t) cases[k].frames ? " right" : " left")
                                               << ": " << 20.0 * std::log10 (worst / peak) << " dB of the peak";
    }
}
