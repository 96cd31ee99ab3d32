/*
 * Synthesises a small drum and loop kit, installs it on nine lanes and checks the rendered groove.
 * The sample builders return PreparedSample objects, and setUpGroove puts them on the lanes
 * together with steps, velocities, swing, delay and pan. One test renders the full mix, checks its
 * level and writes a WAV file. The other solos each one-shot lane and compares it sample by sample
 * with a signal rebuilt from the same pattern tables, so the builders must give identical output
 * whenever they are called.
 */
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr double rate = 44100.0;
constexpr double bpm = 124.0;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Rounds once for the whole length: one bar at 124 BPM is 85355 frames, but two bars are 170710
// (170709.68 rounded).
int barFrames (int bars) { return (int) std::lround (bars * 4 * 60.0 / bpm * rate); }

double noteHz (int midi) { return 440.0 * std::pow (2.0, (midi - 69) / 12.0); }

using Sample = VantrelAudioProcessor::PreparedSample;

Sample kick()
{
    std::vector<float> v ((size_t) (0.45 * rate));
    double phase = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const double t = i / rate;
        // Phase is accumulated because the frequency changes with time: it falls from 155 Hz
        // towards 45 Hz with a 30 ms time constant.
        phase += twoPi * (45.0 + 110.0 * std::exp (-t / 0.03)) / rate;
        v[i] = (float) (std::sin (phase) * std::exp (-t / 0.18));
    }
    return makeSample ((int) v.size(), 1, rate, false, [v] (int, int i) { return v[(size_t) i]; });
}

// Noise through a one-pole high-pass, shaped by an envelope of time.
Sample noiseHit (double seconds, double highPass, int seed, const std::function<double (double)>& envelope, int channels = 1)
{
    // The fixed seed matters: the lane comparison builds these samples a second time and expects
    // the same noise as in the installed ones.
    juce::Random random (seed);
    const auto n = (size_t) (seconds * rate);
    std::vector<float> v (n * (size_t) channels);
    const double a = std::exp (-twoPi * highPass / rate);
    for (int c = 0; c < channels; ++c)
    {
        // The filter state restarts for each channel while the random sequence runs on, so two
        // channels carry different noise. They are stored one after the other, n values each.
        double low = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double x = random.nextDouble() * 2.0 - 1.0;
            low = a * low + (1.0 - a) * x;
            v[(size_t) c * n + i] = (float) ((x - low) * envelope (i / rate));
        }
    }
    return makeSample ((int) n, channels, rate, false, [v, n] (int c, int i) { return v[(size_t) c * n + (size_t) i]; });
}

Sample clap()
{
    return noiseHit (0.25, 900.0, 7, [] (double t) {
        double burst = 0.0;
        // Three bursts at 0, 11 and 23 ms, each fading with a 4 ms constant. Taking the maximum
        // with the longer tail, not the sum, keeps the envelope at or below 0.9.
        for (double start : { 0.0, 0.011, 0.023 })
            if (t >= start)
                burst = std::max (burst, std::exp (-(t - start) / 0.004));
        return 0.9 * std::max (burst, 0.6 * std::exp (-t / 0.07));
    });
}

Sample tone (double seconds, double startHz, double endHz, double decay)
{
    const auto n = (int) (seconds * rate);
    return makeSample (n, 1, rate, false, [=] (int, int i) {
        const double t = i / rate;
        // Starts at startHz and settles on endHz; for 330 to 190 Hz this value is about 241 Hz
        // after 20 ms.
        const double hz = endHz + (startHz - endHz) * std::exp (-t / 0.02);
        return (float) (0.8 * std::sin (twoPi * hz * t) * std::exp (-t / decay));
    });
}

// A loop of notes, one per slot of the bar, each a few harmonics with a decaying envelope.
Sample noteLoop (int bars, int slotsPerBar, const std::vector<int>& notes, double decay, double detune)
{
    const int frames = barFrames (bars);
    const int slot = frames / (bars * slotsPerBar);
    return makeSample (frames, 2, rate, true, [=] (int c, int i) {
        // Integer division can leave a few frames over: 85355 / 8 gives slots of 10669 and 3 spare
        // frames, whose index 8 is held at the last note, 7.
        const int k = std::min (i / slot, (int) notes.size() - 1);
        // A negative note number is a rest.
        if (notes[(size_t) k] < 0)
            return 0.0f;
        const double t = (i - k * slot) / rate, hz = noteHz (notes[(size_t) k]) * (c == 0 ? 1.0 : 1.0 + detune);
        const double wave = std::sin (twoPi * hz * t) + 0.4 * std::sin (2 * twoPi * hz * t) + 0.15 * std::sin (3 * twoPi * hz * t);
        // A 4 ms attack and a fade over the last 200 frames bring each note to zero at its edges,
        // so neighbouring notes join without a click.
        const double attack = std::min (1.0, t / 0.004), release = std::min (1.0, (slot - (i - k * slot)) / 200.0);
        return (float) (0.5 * wave * attack * release * std::exp (-t / decay));
    });
}

Sample padLoop()
{
    const int frames = barFrames (2);
    const std::vector<std::vector<int>> chords { { 57, 60, 64 }, { 53, 57, 60 } };
    return makeSample (frames, 2, rate, true, [=] (int c, int i) {
        const auto& chord = chords[(size_t) (i < frames / 2 ? 0 : 1)];
        const double t = i / rate;
        double sum = 0.0;
        for (int note : chord)
            sum += std::sin (twoPi * noteHz (note) * (c == 0 ? 0.998 : 1.002) * t);
        const int inChord = i % (frames / 2);
        // The level rises over 0.3 s and falls over the last 2000 frames of each half, so both the
        // chord change and the loop point fall near silence.
        const double swell = std::min (1.0, inChord / (0.3 * rate)) * std::min (1.0, (frames / 2 - inChord) / 2000.0);
        return (float) (0.3 * sum * swell);
    });
}

Sample shakerLoop()
{
    const int frames = barFrames (1);
    const int sixteenth = frames / 16;
    auto hit = noiseHit ((double) frames / rate, 5000.0, 11, [=] (double t) {
        const int i = (int) (t * rate);
        // Accents the third sixteenth of each beat, halfway between two beats.
        const double accent = (i / sixteenth) % 4 == 2 ? 1.0 : 0.45;
        return accent * std::exp (-(i % sixteenth) / (0.012 * rate));
    }, 2);
    // noiseHit builds a one-shot, so the loop flag has to be set afterwards.
    hit.isLoop = true;
    return hit;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // JUCE's FileOutputStream adds to the end of an existing file, so a WAV left by an earlier run
    // must go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned) audio.getNumChannels(), 24, {}, 0));
    // A failed ASSERT leaves only this helper; the calling test carries on to its file size check.
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

constexpr float grooveSwing = 0.35f;
const std::vector<int> oneShotPatterns[] = { { 0, 4, 8, 12, 14 }, { 4, 12 }, { 0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15 },
                                             { 3, 11, 13 }, { 7, 10, 15 } };
constexpr uint8_t delayedLaneDelay = 40;   // lane 4's micro-delay, in 1/480 beat

// Steps on a beat play at gain 1.1 and the others at 0.7, since the gain is velocity / 100.
uint8_t grooveVelocity (int step) { return (uint8_t) (step % 4 == 0 ? 110 : 70); }

std::array<Sample, 5> grooveOneShots()
{
    return { kick(), clap(), noiseHit (0.06, 7000.0, 3, [] (double t) { return std::exp (-t / 0.015); }),
             tone (0.2, 330.0, 190.0, 0.05), tone (0.12, 1200.0, 800.0, 0.03) };
}

/** Five sequenced one-shot lanes and four loops at 124 BPM with swing. */
void setUpGroove (RenderTestProcessor& p)
{
    p.grooveSettings.setSwing (grooveSwing);
    const auto oneShots = grooveOneShots();
    for (int lane = 0; lane < 5; ++lane)
    {
        p.installPreparedSampleForTesting (lane, oneShots[(size_t) lane]);
        p.changeLane (lane, [&] (LaneState& l) {
            // Clears the lane's steps first, so that only those in the pattern table sound.
            l.steps.fill (0);
            for (int s : oneShotPatterns[lane])
            {
                l.steps[(size_t) s] = 1;
                l.stepVel[(size_t) s] = grooveVelocity (s);
            }
            if (lane == 4)
                l.stepDelay.fill (delayedLaneDelay);
            if (lane == 2)
                l.pan = 0.3f;
        });
        p.setSequencer (lane, true);
    }

    p.installPreparedSampleForTesting (5, noteLoop (1, 8, { -1, 33, -1, 33, -1, 36, 33, 40 }, 0.12, 0.0));
    auto synth = padLoop();
    // padLoop fills two bars, so its bar count is set to match.
    synth.bars = 2;
    p.installPreparedSampleForTesting (6, synth);
    p.installPreparedSampleForTesting (7, noteLoop (1, 4, { 76, 74, 72, 69 }, 0.5, 0.004));
    p.installPreparedSampleForTesting (8, shakerLoop());
    p.changeLane (7, [] (LaneState& l) { l.pan = -0.25f; });
}

/** First sample of a global sixteenth step: straight ones on the quarter-beat grid, odd ones
    delayed by the swing (0.12 beat at full swing). */
int stepSample (int step)
{
    // Integer division pairs the steps: step 1 starts at 0.25 + 0.35 * 0.12 = 0.292 beat, or
    // 6230.9 samples, which rounds up to 6231. The small subtraction stops rounding error from
    // pushing a whole number up by one.
    const double beat = (step / 2) * 0.5 + (step % 2 == 1 ? 0.25 + grooveSwing * 0.12 : 0.0);
    return (int) std::ceil (beat * 60.0 / bpm * rate - 1.0e-3);
}
} // namespace

TEST (GrooveRender, twoBarGrooveOfInstalledSamplesIsWrittenToAWavFile)
{
    RenderTestProcessor p;
    RenderRun run (p, rate, 512, bpm);
    setUpGroove (p);

    const int total = barFrames (2);
    run.samples (total, 512);

    juce::AudioBuffer<float> audio (2, total);
    float peak = 0.0f;
    for (int i = 0; i < total; ++i)
    {
        ASSERT_TRUE (std::isfinite (run.left[(size_t) i]) && std::isfinite (run.right[(size_t) i]));
        audio.setSample (0, i, run.left[(size_t) i]);
        audio.setSample (1, i, run.right[(size_t) i]);
        peak = std::max ({ peak, std::abs (run.left[(size_t) i]), std::abs (run.right[(size_t) i]) });
    }
    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 1.5f);

    // Every beat sounds.
    const int beat = total / 8;
    for (int b = 0; b < 8; ++b)
        EXPECT_GT (audio.getMagnitude (0, b * beat, beat), 0.05f) << "beat " << b;

    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile ("groove_two_bars.wav");
    writeWav (file, audio);
    // Two channels of 24 bits take 6 bytes per frame, and the header makes the file larger than
    // the audio data alone.
    EXPECT_GT (file.getSize(), (juce::int64) total * 6);
    std::cout << "groove written to " << file.getFullPathName() << std::endl;
}

TEST (GrooveRender, eachOneShotLaneSoundsItsHitsFromTheirExpectedSamples)
{
    const auto oneShots = grooveOneShots();
    const int total = barFrames (2);
    // 40/480 of a beat is 1778.2 samples at this tempo, cut to 1778.
    const int delaySamples = (int) (delayedLaneDelay / 480.0 * 60.0 / bpm * rate);
    for (int lane = 0; lane < 5; ++lane)
    {
        RenderTestProcessor p;
        RenderRun run (p, rate, 512, bpm);
        setUpGroove (p);
        p.changeLane (lane, [] (LaneState& l) { l.solo = true; });
        run.samples (total, 512);

        // The lane alone, rebuilt from where its hits must start: each hit plays the sample from
        // its top at the step's velocity until the next hit cuts it off.
        const auto& view = p.getPublishedSnapshot()->lanes[(size_t) lane];
        // Panning right lowers the left channel: lane 2 at 0.3 keeps 0.7 of its volume, while a
        // centred lane keeps it all.
        const float leftGain = view.volume * (view.pan > 0.0f ? 1.0f - view.pan : 1.0f);
        const auto& audio = *oneShots[(size_t) lane].buffer;
        std::vector<float> expected ((size_t) total, 0.0f);
        for (int step = 0; step < 32; ++step)
        {
            const int patternStep = step % 16;
            if (std::find (oneShotPatterns[lane].begin(), oneShotPatterns[lane].end(), patternStep) == oneShotPatterns[lane].end())
                continue;
            const int start = stepSample (step) + (lane == 4 ? delaySamples : 0);
            const float gain = leftGain * std::min (grooveVelocity (patternStep) / 100.0f, 1.2f);
            // Writes on to the end, with zeros once the sample runs out, so a later hit overwrites
            // whatever was left of the one before. This needs the steps in rising order.
            for (int i = start; i < total; ++i)
                expected[(size_t) i] = i - start < audio.getNumSamples() ? audio.getSample (0, i - start) * gain : 0.0f;
        }

        for (int i = 0; i < total; ++i)
            ASSERT_NEAR (run.left[(size_t) i], expected[(size_t) i], 1.0e-5f) << "lane " << lane << " sample " << i;
    }
}
