/*
 * Checks the decision whether an audio file is a loop, from whole files down to the rules behind
 * it. The file tests write WAVs into a temporary folder and ask isLoopFile, which weighs words in
 * the path, whether the length fits whole bars, and how loudness is spread over the file. The
 * LoopProfile tests feed hand-made loudness profiles and lengths straight into the rules, so a
 * failure there points at a rule and not at reading. Malformed files must give a plain "no" and
 * must not block.
 */
#include "library/LoopDetection.h"

#include "SyntheticSignals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double rate = 22050.0;

using Signal = std::function<float (double seconds)>;

// Decaying noise bursts every quarter of a second: a plain drum loop.
float drumHits (double t)
{
    // The generator is static, so each call continues the noise and successive samples differ. The
    // fixed seed keeps a run repeatable, but the samples of a file depend on what was generated
    // before it.
    static juce::Random random (3);
    // Time since the latest hit: at 0.6 s this is 0.1 s, as hits fall on 0, 0.25 and 0.5.
    const auto sinceHit = std::fmod (t, 0.25);
    return (float) (std::exp (-sinceHit / 0.06) * (2.0 * random.nextDouble() - 1.0) * 0.7);
}

float singleHit (double t)
{
    // By 0.3 s the hit has decayed to exp(-6), about a quarter of a percent, so the switch to true
    // silence makes no second peak.
    return t < 0.3 ? (float) (std::exp (-t / 0.05) * std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * t)) : 0.0f;
}

float steadyTone (double t)
{
    return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
}

class LoopDetectionFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.registerBasicFormats();
        // A name that is not yet taken keeps files of an earlier run out of the test.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("quillmoth-loop-detection", "");
        ASSERT_TRUE (root.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    juce::File writeWav (const juce::String& relativePath, double seconds, const Signal& signal)
    {
        // Rounding to the nearest sample avoids losing one to floating-point error: 1.3 s gives
        // 28665 samples.
        std::vector<float> samples ((size_t) std::lround (seconds * rate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = signal ((double) i / rate);
        return writeSamples (relativePath, samples, rate);
    }

    // A hand-made WAV whose header says what the test wants, true or not.
    juce::File writeRawWav (const juce::String& name, int format, int channels, int sampleRate, int bits,
                            juce::uint32 claimedDataBytes, const juce::MemoryBlock& data)
    {
        auto file = root.getChildFile (name);
        // The stream is closed when the function returns, so the caller finds a complete file on
        // disk.
        juce::FileOutputStream out (file);
        const auto blockAlign = channels * bits / 8;

        out.write ("RIFF", 4);
        // The 36 bytes are "WAVE" (4), the format chunk with its header (24) and the data chunk
        // header (8). This size follows the real data, whatever the data chunk claims.
        out.writeInt ((int) (36 + data.getSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) format);
        out.writeShort ((short) channels);
        out.writeInt (sampleRate);
        // The product is formed in 64 bits because the highest rate used here, 0x7fffffff, times
        // two bytes would overflow an int.
        out.writeInt ((int) ((juce::int64) sampleRate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        out.write (data.getData(), data.getSize());
        return file;
    }

    bool isLoop (const juce::File& file) { return isLoopFile (formats, file); }

    juce::File writeSamples (const juce::String& relativePath, const std::vector<float>& samples, double sampleRate)
    {
        auto file = root.getChildFile (relativePath);
        // Test paths carry folder names such as "One Shots", which the detection reads too, so the
        // folders have to exist on disk.
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (1, (int) samples.size());
        buffer.copyFrom (0, 0, samples.data(), (int) samples.size());
        juce::WavAudioFormat wav;
        // The writer takes over the stream. Its destructor completes the header and closes the
        // file when this function returns.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 1, 24, {}, 0));
        // ADD_FAILURE records the problem and carries on. An ASSERT macro would not compile here,
        // because it returns without a value.
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            ADD_FAILURE() << "could not write " << file.getFullPathName();
        return file;
    }

    juce::AudioFormatManager formats;
    juce::File root;
};
} // namespace

TEST_F (LoopDetectionFiles, namesLengthsAndLoudness)
{
    // A bar lasts 240 / bpm seconds, so one bar at 90..160 BPM takes 2.67 down to 1.5 s. That is
    // why 1.5 s fits, while 1.3 s (185 BPM) and 1.45 s (166 BPM) do not.
    const std::tuple<const char*, double, Signal, bool> cases[] = {
        { "Pack/Drums 01.wav", 2.0, drumHits, true },               // one bar at 120 BPM, many hits
        { "Pack/Drum Loop.wav", 2.0, drumHits, true },
        { "Pack/Boom 01.wav", 2.0, singleHit, false },             // one hit: too few peaks and active windows
        { "Pack/Beat Loop.wav", 1.3, drumHits, false },            // under 1.4 s with a loop word
        { "Pack/Beat.wav", 1.3, drumHits, false },                 // no bar count gives 90..160 BPM
        { "Pack/Beat.wav", 1.5, drumHits, true },                  // one bar at 160 BPM
        { "Pack/Long Groove.wav", 50.0, drumHits, false },
        { "One Shots/Drums 01.wav", 2.0, drumHits, false },
        { "One Shots/Drum Loop.wav", 2.0, drumHits, true },        // its own loop word outranks the folder
        { "Pack/Pad_lp.wav", 1.45, steadyTone, false },            // loop word, no bar fit: needs hits
        { "Pack/Pad_lp.wav", 1.45, drumHits, true },
        { "Pack/Pad_lp.wav", 2.0, steadyTone, true },               // loop word and bar fit: sound throughout
        { "Pack/Pad.wav", 2.0, steadyTone, false },                 // bar fit alone, but no hits
        { "Pack/Quiet Loop.wav", 2.0, [] (double) { return 0.0f; }, false },
    };

    for (const auto& [path, seconds, signal, expected] : cases)
    {
        const auto file = writeWav (path, seconds, signal);
        EXPECT_EQ (isLoop (file), expected) << path << " " << seconds << " s";
        // Several cases use the same path, and juce::FileOutputStream appends to a file that
        // exists. Without the deletion the next case would add its audio behind this one.
        file.deleteFile();
    }
}

TEST_F (LoopDetectionFiles, aBarLongOneShotIsNotALoopButHitsSpreadOverItAre)
{
    // Every length fits whole bars at 90..160 BPM and no name speaks of loops or tempo: only the
    // audio tells a note or a ringing hit from a loop.
    constexpr double fs = 44100.0;
    using synth::twoPi;
    // Samples a function of time at fs, rounding the length down to whole samples.
    auto shaped = [] (double seconds, const std::function<double (double)>& f) {
        std::vector<float> x ((size_t) (seconds * fs));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) f ((double) i / fs);
        return x;
    };
    synth::Lcg noise (21);
    // Mixes a sine and noise under one exponential decay. A noiseShare of 0.1 means 90 % sine and
    // 10 % noise. The noise source is captured by reference, so each sound continues the sequence
    // instead of repeating it.
    auto decaying = [&] (double seconds, double tau, double hz, double noiseShare) {
        return shaped (seconds, [=, &noise] (double t) {
            return 0.8 * std::exp (-t / tau) * ((1.0 - noiseShare) * std::sin (twoPi * hz * t) + noiseShare * noise.next());
        });
    };
    auto loopOf = [] (int bars, double restBars) {
        synth::DrumLoopSpec spec;
        spec.bars = bars;
        spec.bass = restBars == 0.0;
        // Turns bars of rest into seconds at the tempo of the loop. At 120 BPM one bar of rest
        // would be 2 s.
        spec.restSec = restBars * 240.0 / spec.bpm;
        return synth::drumLoop (spec, fs).samples;
    };

    // The lengths are chosen to fit: 1.875 s is one bar at 128 BPM, 2.4 s one at 100, 3.0 s two at
    // 160 and 4.0 s two at 120.
    const std::tuple<const char*, std::vector<float>, bool> cases[] = {
        { "Kit/Tom Low.wav", decaying (1.5, 0.25, 95.0, 0.1), false },
        { "Kit/Ride Bell.wav", decaying (1.875, 0.6, 3100.0, 0.6), false },
        { "Kit/Crash 2.wav", decaying (2.4, 0.7, 5200.0, 0.9), false },
        { "Kit/808 Long.wav", decaying (3.0, 1.2, 45.0, 0.0), false },
        { "Bass/Bass C1.wav", shaped (1.5, [] (double t) {
              return 0.6 * std::min (1.0, t / 0.004) * std::min (1.0, (1.5 - t) / 0.02)
                     * (std::sin (twoPi * 32.7 * t) + 0.5 * std::sin (twoPi * 65.4 * t) + 0.3 * std::sin (twoPi * 98.1 * t)); }), false },
        { "Vocals/Choir Aah.wav", shaped (1.572, [] (double t) {
              // The pitch swings by 4 Hz around 440 Hz, 5.5 times a second. Dividing by 5.5 and 2
              // pi below turns that swing into a phase offset, and the octave above gets twice as
              // much.
              const double vibrato = 4.0 * std::sin (twoPi * 5.5 * t);
              return 0.5 * std::min (1.0, t / 0.15) * (std::sin (twoPi * (440.0 * t + vibrato / 5.5 / twoPi))
                                                       + 0.4 * std::sin (twoPi * (880.0 * t + 2.0 * vibrato / 5.5 / twoPi))); }), false },
        { "Synth/Warm Pad.wav", shaped (4.0, [] (double t) {
              // The pad swells for three of its four seconds, so it is loud late but has no hits.
              return 0.4 * std::min (1.0, t / 3.0) * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t)); }), false },
        { "Drums/Drums A.wav", loopOf (1, 0.0), true },
        { "Drums/Drums B.wav", loopOf (2, 0.0), true },
        { "Drums/Drums C.wav", loopOf (4, 0.0), true },
        { "Drums/Pickup Drums.wav", loopOf (1, 1.0), true },   // a silent bar before the first hit
    };

    for (const auto& [path, samples, expected] : cases)
    {
        // Guards the premise of the test: if a length did not fit, a "not a loop" answer would say
        // nothing about the audio.
        ASSERT_TRUE (durationFitsBarTempo ((double) samples.size() / fs)) << path;
        EXPECT_EQ (isLoop (writeSamples (path, samples, fs)), expected) << path;
    }
}

TEST_F (LoopDetectionFiles, nameTempoRescuesAnOddLength)
{
    // 2.9 s is one bar at 82.8 or two at 165.5 BPM, outside 90..160, but within 1.2 % of two
    // bars at the 166 BPM the name gives.
    EXPECT_FALSE (isLoop (writeWav ("Pack/Tone.wav", 2.9, drumHits)));
    // Two bars at 166 BPM last 480 / 166 = 2.892 s, which is about 0.3 % away from 2.9 s.
    EXPECT_TRUE (isLoop (writeWav ("Pack/Tone 166bpm.wav", 2.9, drumHits)));
}

TEST_F (LoopDetectionFiles, loudnessProfileSpansTheWholeFile)
{
    // Sound only in the first and last ten milliseconds. A profile that stopped short of the end
    // would miss the second burst.
    const auto file = writeWav ("Pack/Edges.wav", 3.0, [] (double t) { return t < 0.01 || t > 2.99 ? 0.9f : 0.0f; });
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    LoudnessProfile rms {};
    ASSERT_TRUE (readLoudnessProfile (*reader, rms));
    EXPECT_GT (rms.front(), 0.1);
    EXPECT_GT (rms.back(), 0.1);
    // Samples of exact zero must give exactly 0.0, so no tolerance is needed.
    EXPECT_EQ (rms[32], 0.0);
}

TEST_F (LoopDetectionFiles, hostileFilesAreNotLoopsAndNeverBlock)
{
    // Every name in this test contains "Loop", which speaks for a loop. A refusal therefore has to
    // come from the file itself.
    const auto dir = root.getChildFile ("Folder Loop.wav");
    ASSERT_TRUE (dir.createDirectory());
    EXPECT_FALSE (isLoop (dir));

    const auto fifo = root.getChildFile ("Pipe Loop.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (isLoop (fifo));   // opening it for reading would wait for a writer for ever

    EXPECT_FALSE (isLoop (root.getChildFile ("Missing Loop.wav")));

    const auto empty = root.getChildFile ("Empty Loop.wav");
    ASSERT_TRUE (empty.create());
    EXPECT_FALSE (isLoop (empty));

    const auto garbage = root.getChildFile ("Garbage Loop.wav");
    juce::Random random (5);
    // The generator has a fixed seed, so the same 4096 bytes are tested in each run.
    juce::MemoryBlock noiseBytes (4096);
    random.fillBitsRandomly (noiseBytes.getData(), noiseBytes.getSize());
    ASSERT_TRUE (garbage.replaceWithData (noiseBytes.getData(), noiseBytes.getSize()));
    EXPECT_FALSE (isLoop (garbage));

    juce::MemoryBlock loud (2000);
    // Two such bytes make the 16-bit sample 0x4040, about half of full scale, so files with this
    // data are not refused merely for being silent.
    std::fill_n ((char*) loud.getData(), loud.getSize(), (char) 0x40);

    // Thousands of channels: some readers never finish a read of frames this wide.
    EXPECT_FALSE (isLoop (writeRawWav ("Wide Loop.wav", 1, 4000, 44100, 16, 4000u * 2 * 88200, loud)));

    // Rates and lengths that make no sense.
    EXPECT_FALSE (isLoop (writeRawWav ("Fast Loop.wav", 1, 1, 0x7fffffff, 16, 2000, loud)));
    // Ten two-byte frames at one frame a second: a tiny file that lasts ten seconds by its header.
    EXPECT_FALSE (isLoop (writeRawWav ("Slow Loop.wav", 1, 1, 1, 16, 20, juce::MemoryBlock (20, true))));
    EXPECT_FALSE (isLoop (writeRawWav ("Endless Loop.wav", 1, 1, 44100, 16, 0xfffffff0u, loud)));
    // The header promises 176400 bytes, exactly 2 s and so one bar at 120 BPM, but only 2000
    // bytes, about 23 ms, follow.
    EXPECT_FALSE (isLoop (writeRawWav ("Claims Loop.wav", 1, 1, 44100, 16, 2 * 88200, loud)));

    // Float samples that are not numbers.
    juce::MemoryBlock notNumbers (4 * 44100);
    // 44100 values at 22050 Hz last 2 s, which fits a bar, so the length gives no reason to refuse
    // the file.
    std::fill_n ((float*) notNumbers.getData(), 44100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (isLoop (writeRawWav ("NaN Loop.wav", 3, 1, 22050, 32, (juce::uint32) notNumbers.getSize(), notNumbers)));
}

TEST (LoopProfile, decisionByWordsBarsPeaksAndActivity)
{
    LoudnessProfile silent {};
    LoudnessProfile steady;
    steady.fill (0.3);

    LoudnessProfile twoHits {};
    twoHits[10] = 0.5;
    twoHits[40] = 0.5;

    LoudnessProfile pulsing;   // a hit every 8 windows with a sustained bed under it
    // Windows 0, 8, 16 and so on are at 0.8, and those between stay at 0.2, a quarter of the peak.
    for (int i = 0; i < loudnessWindowCount; ++i)
        pulsing[(size_t) i] = i % 8 == 0 ? 0.8 : 0.2;

    LoudnessProfile thinBed = steady;   // sounds throughout, but the mean is far below the loudest window
    thinBed[20] = 3.0;

    // The two flags are the loop word and the bar fit. Reusing a profile with other flags shows
    // what each one demands: steady sound passes with a bar fit but not with a loop word alone,
    // while two short hits pass with the word but not with the bar fit alone.
    const std::tuple<const char*, const LoudnessProfile*, bool, bool, bool> cases[] = {
        { "silence", &silent, true, true, false },
        { "loop word, bar fit, hits", &twoHits, true, true, true },
        { "loop word, bar fit, sustained", &steady, true, true, true },
        { "loop word only, sustained", &steady, true, false, false },
        { "loop word only, hits", &twoHits, true, false, true },
        { "bar fit only, two short hits", &twoHits, false, true, false },
        { "bar fit only, pulsing", &pulsing, false, true, true },
        { "bar fit only, sustained", &steady, false, true, true },
        { "bar fit only, one spike over a thin bed", &thinBed, false, true, false },
    };

    for (const auto& [what, profile, loopWord, barFit, expected] : cases)
        EXPECT_EQ (profileLooksLikeLoop (*profile, loopWord, barFit), expected) << what;

    LoudnessProfile broken = steady;
    // The steady profile passes with both flags set, so these two windows alone must turn the
    // answer to "no". A NaN makes ordinary comparisons false and could otherwise slip through a
    // threshold.
    broken[5] = std::numeric_limits<double>::quiet_NaN();
    broken[6] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE (profileLooksLikeLoop (broken, true, true));
}

TEST (LoopProfile, barTempoWindow)
{
    // 1.5 s is one bar at exactly 160 BPM and still counts, while 1.49 s would need 161 BPM and
    // does not. Zero, negative and non-finite lengths are refused.
    const std::pair<double, bool> cases[] = {
        { 1.5, true }, { 1.49, false }, { 2.0, true }, { 2.4, true }, { 2.9, false }, { 4.0, true },
        { 0.0, false }, { -2.0, false }, { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
    };

    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ (durationFitsBarTempo (seconds), expected) << seconds;
}
