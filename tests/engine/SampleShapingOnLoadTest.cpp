// What loading does to a sample's shape: one-shots cut from their attack, loops conformed to their
// bars and put on the grid, tempo and key read from the audio.
#include "SampleLoadingFixture.h"
#include "library/AudioFileOpening.h"
#include "library/OnsetDetection.h"
#include "library/SamplePreparation.h"

#include <algorithm>
#include <cmath>

// One file is loaded once per case into the same processor, so each result has to follow from the
// lane's current role and not from an earlier load.
TEST_F (SampleLoading, drumOneShotsAreCutFromTheirAttack)
{
    // The expected lengths further down imply 44.1 kHz, where 0.4 ms is 17.64 samples, truncated
    // to 17.
    const int lead = (int) (rate * 0.0004);
    const auto source = fixtures::afterSilence (rate, 0.25, fixtures::kick (rate, 2.0));
    const auto file = stereoWav ("Kick Long 01.wav", source);

    struct Case { int lane; int category; int subtype; double window; };
    // Lane 2 appears twice: with category -1 its window is 0.22 s, with category 2 and subtype 11
    // it is 0.55 s. The cut therefore depends on the role, not on the lane index alone.
    const Case cases[] = { { 0, -1, 0, 0.48 }, { 1, -1, 0, 0.34 }, { 2, -1, 0, 0.22 }, { 2, 2, 11, 0.55 } };

    for (const auto& c : cases)
    {
        // The role must be in place before the load, because the window is applied while the
        // sample is prepared.
        processor.setLaneRole (c.lane, c.category, c.subtype);
        const auto sample = processor.loadPreparedSample (c.lane, file);
        ASSERT_NE (sample, nullptr);
        const auto& b = *sample->buffer;
        EXPECT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getNumSamples(), (int) (c.window * rate)) << c.window;
        EXPECT_FALSE (sample->isLoop);
        EXPECT_EQ (sample->bpm, 0.0);
        // The peak is brought to -0.3 dB, about 0.966 of full scale.
        EXPECT_NEAR (b.getMagnitude (0, b.getNumSamples()), std::pow (10.0f, -0.3f / 20.0f), 1e-5);

        // It begins 0.4 ms before the kick, whose first samples sit below the threshold.
        EXPECT_LT (fixtures::firstAbove (b, 1e-4f), lead + 10);
        // Together the two bounds show that the 0.25 s of silence, 11025 samples, is gone while a
        // short lead before the attack remains.
        EXPECT_GT (fixtures::firstAbove (b, 1e-4f), 0);
        EXPECT_NEAR (b.getSample (0, b.getNumSamples() - 1), 0.0f, 1e-3f) << "faded out";
        EXPECT_FALSE (sample->keyValid) << "no key for drum lanes";
    }
}

TEST_F (SampleLoading, otherOneShotsLoseLeadingSilenceAndMelodicOnesGetARootNote)
{
    const int lead = (int) (rate * 0.0004);
    const auto note = fixtures::tone (rate, 1.5, 110.0);
    const auto late = processor.loadPreparedSample (5, wav ("Bass One Shot.wav", fixtures::afterSilence (rate, 0.2, note)));
    ASSERT_NE (late, nullptr);
    // The 0.2 s of silence shrinks to the 17-sample lead. Two samples of slack allow for where
    // exactly the attack is found.
    EXPECT_NEAR (late->buffer->getNumSamples(), (int) note.size() + lead, 2);
    EXPECT_TRUE (late->keyValid);
    EXPECT_TRUE (late->keyIsRootNote) << "one-shots try the root note first";
    // Pitch classes count from C = 0, so 9 is A, the note at 110 Hz.
    EXPECT_EQ (late->keyPitchClass, 9);

    // Dividing by the rate makes the silence 3 samples long. That is shorter than the 17-sample
    // lead a trim would keep, so there is nothing to cut.
    const auto early = processor.loadPreparedSample (5, wav ("Bass One Shot early.wav", fixtures::afterSilence (rate, 3.0 / rate, note)));
    ASSERT_NE (early, nullptr);
    EXPECT_EQ (early->buffer->getNumSamples(), (int) note.size() + 3) << "an attack at sample 3 is not trimmed";

    // Silence has neither an attack to cut from nor a peak to scale by; a gain computed from a
    // zero peak would be infinite. Length and content must come through unchanged.
    const auto silent = processor.loadPreparedSample (3, wav ("Silence.wav", std::vector<float> (22050, 0.0f)));
    ASSERT_NE (silent, nullptr);
    EXPECT_EQ (silent->buffer->getNumSamples(), 22050);
    EXPECT_EQ (silent->buffer->getMagnitude (0, 22050), 0.0f) << "silence is not scaled";

    // Lifting a peak of 0.001 to -0.3 dB would take a gain of about 966. The limit of 40 dB is a
    // gain of 100, so the peak ends near 0.1.
    auto whisper = fixtures::tone (rate, 0.5, 440.0, 0.001f);
    const auto quiet = processor.loadPreparedSample (3, wav ("Whisper.wav", whisper, 32));
    ASSERT_NE (quiet, nullptr);
    // The tolerance applies after the gain, which magnifies storage error a hundredfold: a single
    // 16-bit step, about 3e-5, would already miss it.
    EXPECT_NEAR (quiet->buffer->getMagnitude (0, quiet->buffer->getNumSamples()),
                 100.0f * *std::max_element (whisper.begin(), whisper.end()), 1e-6) << "at most 40 dB";
}

TEST_F (SampleLoading, loopsAreConformedToTheirBarsAndPutOnTheGrid)
{
    // Named with its tempo: exact (a loop by its length alone), and with a loop word, with a
    // 0.3 s tail and cut short.
    struct Case { const char* name; double seconds; };
    // A bar at 120 BPM lasts 240 / 120 = 2 s, so the lengths are 4, 4.15 and 3.75 bars. All three
    // must round to four.
    const Case cases[] = { { "Beat 120bpm exact.wav", 8.0 }, { "Beat Loop 120bpm tail.wav", 8.3 },
                           { "Beat Loop 120bpm short.wav", 7.5 } };
    for (const auto& c : cases)
    {
        const auto source = fixtures::drumLoop (120.0, c.seconds);
        const auto sample = processor.loadPreparedSample (8, stereoWav (c.name, source));
        ASSERT_NE (sample, nullptr) << c.name;
        const auto& b = *sample->buffer;
        EXPECT_TRUE (sample->isLoop) << c.name;
        EXPECT_EQ (sample->bars, 4) << c.name;
        EXPECT_NEAR (sample->bpm, 120.0, 1e-9) << c.name;
        // Four bars are 8 s, or 352800 frames at 44.1 kHz, whether the source was longer or
        // shorter.
        EXPECT_EQ (b.getNumSamples(), 352800) << c.name;
        EXPECT_FALSE (sample->keyValid) << "no key on the TOP LOOP lane";
        if (c.seconds < 8.0)
        {
            // The short source ends at 7.5 x 44100 = 330750. Exact zeros from there on show that
            // the loop was padded and not stretched to fill its bars.
            EXPECT_EQ (b.getMagnitude (0, 330750, 352800 - 330750), 0.0f) << "padded with silence";
        }
    }

    // A loop word in the folder, no tempo: at least 1.0 s long makes a loop; 0.9 s never does.
    const auto loopFolder = processor.loadPreparedSample (3, stereoWav ("Drum Loops/Take 1.wav", fixtures::drumLoop (124.0, 1.2)));
    ASSERT_NE (loopFolder, nullptr);
    EXPECT_TRUE (loopFolder->isLoop);
    const auto tooShort = processor.loadPreparedSample (3, stereoWav ("Drum Loops/Take 2.wav", fixtures::drumLoop (124.0, 0.9)));
    ASSERT_NE (tooShort, nullptr);
    EXPECT_FALSE (tooShort->isLoop);
    // A tempo in the name and an exact four-bar length were enough for a loop on lane 8 above, so
    // here the folder has to overrule both.
    const auto oneShotFolder = processor.loadPreparedSample (3, stereoWav ("One Shots/Beat 120bpm.wav", fixtures::drumLoop (120.0, 8.0)));
    ASSERT_NE (oneShotFolder, nullptr);
    EXPECT_FALSE (oneShotFolder->isLoop) << "a one-shot folder wins";
}

TEST_F (SampleLoading, tempoIsRefinedFromTheHitsWhenTheLengthIsOff)
{
    // 8.1 s with no tempo in the name: four bars at 118.52 BPM by length, but the hits say 120.
    const auto file = stereoWav ("Groove 03.wav", fixtures::drumLoop (120.0, 8.1));
    // The test decodes the file itself and runs the same analysis, so the expected tempo is
    // whatever refineBpm finds and not a fixed number.
    std::unique_ptr<juce::AudioFormatReader> reader (createAudioReader (processor.audioFormats, file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> decoded (2, (int) reader->lengthInSamples);
    reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, true);
    const auto mono = mixToMono (decoded);
    // The last argument is the tempo implied by the length, 960 / 8.1 = 118.52, from which the
    // refinement starts.
    const double refined = refineBpm (mono.data(), (int) mono.size(), rate, 240.0 * 4 / 8.1);
    // The refined tempo is a divisor below, so a result of zero has to stop the test here.
    ASSERT_GT (refined, 0.0);

    const auto sample = processor.loadPreparedSample (8, file);
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (logHas ("TEMPO refine Groove 03.wav  bars=4  duration-bpm=118.52  audio-bpm="
                         + juce::String (refined, 2)));
    // At exactly 120 BPM this gives 352800 frames, against the 357210 of the 8.1 s source.
    const int expectedFrames = (int) std::llround (240.0 * 4 / refined * rate);
    EXPECT_EQ (sample->buffer->getNumSamples(), expectedFrames);
    // The stored tempo is derived from the rounded frame count, so tempo and length agree exactly.
    // It may differ slightly from the refined value, since half a frame shifts it by about 0.0002
    // BPM.
    EXPECT_NEAR (sample->bpm, 240.0 * 4 / (expectedFrames / rate), 1e-9);
    EXPECT_NEAR (sample->bpm, refined, 0.01);
}

TEST_F (SampleLoading, aFourBarLoopWithoutANameTempoIsNotReadAsThreeBarsAtTheHostTempo)
{
    // At 100 BPM a bar lasts 2.4 s, so this 6.857 s loop measures 2.86 bars, close enough to three
    // to tempt a reading as 105 BPM. The host tempo must be set before the load to have an
    // influence.
    processor.hostBpm = 100.0;
    const auto sample = processor.loadPreparedSample (0, stereoWav ("Drum Loops/Groove.wav", fixtures::drumLoop (140.0, 960.0 / 140.0)));
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (sample->isLoop);
    EXPECT_EQ (sample->bars, 4);
    EXPECT_NEAR (sample->bpm, 140.0, 0.05);
}

TEST_F (SampleLoading, lateLoopsRotateOnlyWithinTheGridLimits)
{
    struct Case { const char* name; double lateSec; bool rotated; };
    // At 44.1 kHz the delays are 441, 44 and 2205 samples. The middle one is too small to be worth
    // moving and the last too large to count as mere lateness, so both keep their start.
    const Case cases[] = {
        { "Late 10ms Loop 120bpm.wav", 0.010, true },
        { "Late 1ms Loop 120bpm.wav", 0.001, false },
        { "Late 50ms Loop 120bpm.wav", 0.050, false },
    };
    for (const auto& c : cases)
    {
        const auto source = fixtures::drumLoop (120.0, 8.0, c.lateSec);
        const auto sample = processor.loadPreparedSample (8, stereoWav (c.name, source));
        ASSERT_NE (sample, nullptr) << c.name;
        ASSERT_TRUE (sample->isLoop);
        const int sourceStart = (int) std::llround (c.lateSec * rate);
        const int start = fixtures::firstAbove (*sample->buffer, 1e-3f);
        // A rotated loop must start within 88 samples of the grid. The 1 ms loop would pass that
        // bound even unmoved, so unrotated cases are compared with their own source start.
        if (c.rotated)
            EXPECT_LT (std::abs (start), (int) (0.002 * rate)) << c.name;
        else
            EXPECT_NEAR (start, sourceStart, 10) << c.name;
    }
}

TEST_F (SampleLoading, melodicLoopsGetAKeyByChroma)
{
    // A minor triad held for four bars at 120 BPM.
    auto chord = fixtures::tone (rate, 8.0, 220.0, 0.2f);
    // C and E join the A at 220 Hz. At 0.2 each, the three tones sum to 0.6 at most and cannot
    // clip.
    for (double hz : { 261.63, 329.63 })
    {
        const auto t = fixtures::tone (rate, 8.0, hz, 0.2f);
        for (size_t i = 0; i < chord.size(); ++i)
            chord[i] += t[i];
    }
    const auto sample = processor.loadPreparedSample (6, stereoWav ("Synth Loop 120bpm Am.wav", chord));
    ASSERT_NE (sample, nullptr);
    EXPECT_TRUE (sample->isLoop);
    EXPECT_TRUE (sample->keyValid);
    // The key comes from the whole chord here, unlike the single note of a one-shot, so it also
    // carries a minor flag.
    EXPECT_FALSE (sample->keyIsRootNote);
    EXPECT_EQ (sample->keyPitchClass, 9);
    EXPECT_TRUE (sample->keyMinor);
}
