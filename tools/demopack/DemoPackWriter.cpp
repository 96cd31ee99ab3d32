/*
 * Synthesises a sample pack and saves it as 24-bit stereo WAV files. A constant table gives each
 * file's path, sound and length in bars; entries() puts the tempo into the paths, render() turns
 * one entry into audio, and write() does both for the whole table. Rendering adds layers into one
 * mono buffer, scales the sum to a fixed peak and copies it to both channels. Noise is seeded from
 * the seed and the entry's path, so a file's audio does not depend on what was rendered before it.
 */
#include "DemoPackWriter.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Equal temperament around note 69 at 440 Hz: twelve notes down halve the frequency, so 57 gives
// 220 Hz and 33 gives 55 Hz.
double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** Adds one synthesised hit into a mono buffer at a sample offset. */
class HitSynth
{
public:
    HitSynth (double rate, juce::Random& random) : sampleRate (rate), rng (random) {}

    void add (juce::AudioBuffer<float>& out, DemoPackWriter::Sound sound, int start, float gain) const
    {
        using S = DemoPackWriter::Sound;
        if (sound == S::kick)
            addKick (out, start, gain);
        else if (sound == S::clap)
            addNoise (out, start, gain, 0.12, 1200.0, true);
        else if (sound == S::snare)
        {
            addNoise (out, start, gain * 0.8f, 0.18, 900.0, false);
            addTone (out, start, gain * 0.5f, 190.0, 0.08);
        }
        else if (sound == S::closedHat)
            addNoise (out, start, gain * 0.6f, 0.045, 7000.0, false);
        else if (sound == S::openHat)
            addNoise (out, start, gain * 0.6f, 0.35, 7000.0, false);
        else if (sound == S::shaker)
            addNoise (out, start, gain * 0.4f, 0.09, 5000.0, false);
        else if (sound == S::perc)
        {
            addTone (out, start, gain, 820.0, 0.07);
            addNoise (out, start, gain * 0.2f, 0.01, 3000.0, false);
        }
    }

    void addTone (juce::AudioBuffer<float>& out, int start, float gain, double hz, double decaySec) const
    {
        // The tone is cut after eight decay constants, where exp(-8) is about 0.0003. A hit near
        // the buffer's end is shortened to what is left, and with start past the end n is negative
        // and nothing is written. start itself must not be negative.
        const int n = juce::jmin (out.getNumSamples() - start, (int) (decaySec * 8.0 * sampleRate));
        auto* d = out.getWritePointer (0);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            d[start + i] += gain * (float) (std::sin (twoPi * hz * t) * std::exp (-t / decaySec));
        }
    }

private:
    void addKick (juce::AudioBuffer<float>& out, int start, float gain) const
    {
        const int n = juce::jmin (out.getNumSamples() - start, (int) (0.45 * sampleRate));
        auto* d = out.getWritePointer (0);
        double phase = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            const double hz = 48.0 + 110.0 * std::exp (-t / 0.04);
            // Phase is summed sample by sample because hz falls from 158 towards 48: sin (twoPi *
            // hz * t) would apply each new frequency to all the time already passed.
            phase += twoPi * hz / sampleRate;
            d[start + i] += gain * (float) (std::sin (phase) * std::exp (-t / 0.12));
        }
    }

    /** Noise through a one-pole high-pass at cornerHz; a clap repeats its first few milliseconds. */
    void addNoise (juce::AudioBuffer<float>& out, int start, float gain, double decaySec, double cornerHz, bool clap) const
    {
        const int n = juce::jmin (out.getNumSamples() - start, (int) (decaySec * 7.0 * sampleRate));
        auto* d = out.getWritePointer (0);
        // One-pole coefficient for the corner: 1200 Hz at a rate of 44100 gives about 0.843. A
        // higher corner gives a smaller c, so low follows the noise faster and x - low keeps less
        // bass.
        const double c = std::exp (-twoPi * cornerHz / sampleRate);
        double low = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double t = i / sampleRate;
            const double x = rng.nextDouble() * 2.0 - 1.0;
            low = c * low + (1.0 - c) * x;
            double env = std::exp (-t / decaySec);
            // Over the first 30 ms a 10 ms cosine swings the level between 1.0 (at 0, 10 and 20
            // ms) and 0.2 (at 5, 15 and 25 ms). At 30 ms the factor is back at 1.0, so the plain
            // decay takes over without a jump.
            if (clap && t < 0.03)
                env *= 0.6 + 0.4 * std::cos (twoPi * t / 0.01);
            d[start + i] += gain * (float) ((x - low) * env);
        }
    }

    double sampleRate;
    // Owned by the caller, which must keep it alive. Each noise hit draws on from where the last
    // one stopped, so repeated hits in a loop differ.
    juce::Random& rng;
};

/** A sum of harmonics with a soft low-pass tilt: a plain saw-like synth voice. */
void addNote (juce::AudioBuffer<float>& out, int start, int length, double hz, float gain, int harmonics,
              double attackSec, double sampleRate)
{
    const int n = juce::jmin (out.getNumSamples() - start, length);
    auto* d = out.getWritePointer (0);
    const int release = juce::jmax (1, (int) (0.01 * sampleRate));
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;
        // Harmonics stop at 0.45 of the sample rate, below the Nyquist limit, so high notes do not
        // alias. Their weights fall as 1, 0.4, 0.2 for h = 1, 2, 3.
        for (int h = 1; h <= harmonics && h * hz < sampleRate * 0.45; ++h)
            v += std::sin (twoPi * hz * h * t) / (h * h * 0.5 + 0.5);
        // The release counts back from n, not length, so a note cut short by the buffer's end
        // still fades out. attackSec must be above zero, as t is divided by it.
        const double env = juce::jmin (1.0, t / attackSec) * juce::jmin (1.0, (n - i) / (double) release);
        d[start + i] += gain * (float) (v * env);
    }
}

/** A sung vowel: a pulse-rich tone shaped by two formant peaks. */
void addVowel (juce::AudioBuffer<float>& out, int start, int length, double hz, float gain, double sampleRate)
{
    const int n = juce::jmin (out.getNumSamples() - start, length);
    auto* d = out.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;
        for (int h = 1; h * hz < 4000.0; ++h)
        {
            const double f = h * hz;
            // Bell curves around 700 and 1200 Hz weight each harmonic by its own frequency. For hz
            // = 440 the second harmonic, 880 Hz, is one width above the first peak and gets about
            // 0.37 from it.
            const double formants = std::exp (-std::pow ((f - 700.0) / 180.0, 2.0)) + 0.6 * std::exp (-std::pow ((f - 1200.0) / 220.0, 2.0));
            v += (0.15 + formants) * std::sin (twoPi * f * t + 0.3 * std::sin (twoPi * 5.0 * t)) / h;
        }
        const double env = juce::jmin (1.0, t / 0.03) * juce::jmin (1.0, (n - i) / (0.03 * sampleRate));
        d[start + i] += gain * (float) (v * env);
    }
}

void normalise (juce::AudioBuffer<float>& b, float peak)
{
    const float m = b.getMagnitude (0, b.getNumSamples());
    if (m > 0.0f)
        b.applyGain (peak / m);
}

using Sound = DemoPackWriter::Sound;
using Entry = DemoPackWriter::Entry;

// Paths must be distinct, as write() deletes a file already at the path. The digits 124 mark where
// entries() puts the tempo, so they must not appear in a path for another reason.
const Entry packEntries[] = {
    { "Loops/Drums/DP_124_Kick_Loop_01.wav", Sound::kick, true, 2, -1, false },
    { "Loops/Drums/DP_124_Clap_Loop_01.wav", Sound::clap, true, 2, -1, false },
    { "Loops/Drums/DP_124_Hat_Loop_01.wav", Sound::closedHat, true, 2, -1, false },
    { "Loops/Drums/DP_124_Hat_Loop_02.wav", Sound::closedHat, true, 1, -1, false },
    { "Loops/Percussion/DP_124_Perc_Loop_01.wav", Sound::perc, true, 2, -1, false },
    { "Loops/Percussion/DP_124_Shaker_Loop_01.wav", Sound::shaker, true, 1, -1, false },
    { "Loops/Bass/DP_124_Am_Bass_Loop_01.wav", Sound::bassLine, true, 4, 9, true },
    { "Loops/Bass/DP_124_Am_Bass_Loop_02.wav", Sound::bassLine, true, 2, 9, true },
    { "Loops/Synth/DP_124_Am_Synth_Chords_Loop_01.wav", Sound::synthChords, true, 4, 9, true },
    { "Loops/Synth/DP_124_Am_Pad_Loop_01.wav", Sound::pad, true, 4, 9, true },
    { "Loops/Vocals/DP_124_Am_Vocal_Loop_01.wav", Sound::vocal, true, 2, 9, true },
    { "Loops/Top Loops/DP_124_Top_Loop_01.wav", Sound::fullDrums, true, 2, -1, false },
    { "Loops/Top Loops/DP_124_Top_Loop_02.wav", Sound::fullDrums, true, 4, -1, false },
    { "One Shots/Kicks/DP_Kick_Punchy_01.wav", Sound::kick, false, 0, -1, false },
    { "One Shots/Kicks/DP_Kick_Deep_02.wav", Sound::kick, false, 0, -1, false },
    { "One Shots/Claps/DP_Clap_01.wav", Sound::clap, false, 0, -1, false },
    { "One Shots/Snares/DP_Snare_Tight_01.wav", Sound::snare, false, 0, -1, false },
    { "One Shots/Hats/DP_Closed_Hat_01.wav", Sound::closedHat, false, 0, -1, false },
    { "One Shots/Hats/DP_Open_Hat_01.wav", Sound::openHat, false, 0, -1, false },
    { "One Shots/Percussion/DP_Shaker_01.wav", Sound::shaker, false, 0, -1, false },
    { "One Shots/Percussion/DP_Perc_Rim_01.wav", Sound::perc, false, 0, -1, false },
    { "One Shots/Bass/DP_808_A_01.wav", Sound::bass808, false, 0, 9, false },
    { "One Shots/FX/DP_Riser_01.wav", Sound::riser, false, 0, -1, false },
};
} // namespace

DemoPackWriter::DemoPackWriter (double tempo, double rate, juce::int64 randomSeed)
    : bpm (tempo), sampleRate (rate), seed (randomSeed)
{
}

juce::Array<DemoPackWriter::Entry> DemoPackWriter::entries() const
{
    juce::Array<Entry> result;
    for (const auto& e : packEntries)
    {
        Entry copy = e;
        copy.relativePath = copy.relativePath.replace ("124", juce::String (juce::roundToInt (bpm)));
        result.add (copy);
    }
    return result;
}

juce::AudioBuffer<float> DemoPackWriter::render (const Entry& entry) const
{
    juce::Random rng (seed + entry.relativePath.hashCode64());
    const double beat = 60.0 / bpm * sampleRate;
    const double sixteenth = beat / 4.0;
    // Rounded once for the whole loop, to stay within half a sample of whole bars: two bars at 124
    // bpm and 44100 Hz come to 170710 samples. One-shots have a fixed length in seconds and ignore
    // bars.
    const int length = entry.isLoop ? (int) std::llround (entry.bars * 4 * beat)
                                    : (int) ((entry.sound == Sound::riser ? 2.0 : entry.sound == Sound::bass808 ? 0.9 : 0.5) * sampleRate);
    juce::AudioBuffer<float> mono (1, length);
    // The voices add to what is there, and a new AudioBuffer's samples are not initialised.
    mono.clear();
    HitSynth hits (sampleRate, rng);
    const int sixteenths = entry.isLoop ? entry.bars * 16 : 0;
    // Rounds each position from the loop's start so errors do not pile up: at 124 bpm and 44100 Hz
    // step 16 lands on 85355, where sixteen rounded steps of 5335 would give 85360.
    auto at = [&] (int s) { return (int) std::llround (s * sixteenth); };

    const int bassNotes[] = { 45, 45, 48, 43 };          // A1 A1 C2 G1, A minor
    const int chordRoots[] = { 57, 53, 48, 55 };         // Am F C G
    const bool chordMinor[] = { true, false, false, false };

    const auto sound = entry.sound;
    if (sound == Sound::fullDrums)
    {
        for (int s = 0; s < sixteenths; ++s)
        {
            if (s % 4 == 0) hits.add (mono, Sound::kick, at (s), 0.9f);
            if (s % 8 == 4) hits.add (mono, Sound::clap, at (s), 0.6f);
            if (s % 2 == 1) hits.add (mono, Sound::closedHat, at (s), 0.35f);
        }
    }
    else if (sound == Sound::bassLine)
    {
        // Leaves steps 2, 6, 10 and 14 of each bar. s / 16 is the bar, which picks the note, so a
        // two-bar loop plays just the first two table notes.
        for (int s = 0; s < sixteenths; s += 2)
            if (s % 4 != 0)   // off-beat bass, out of the kick's way
                addNote (mono, at (s), at (1) * 2 - 200, midiToHz (bassNotes[(s / 16) % 4]), 0.5f, 6, 0.004, sampleRate);
    }
    else if (sound == Sound::synthChords || sound == Sound::pad)
    {
        // One triad per bar: root, third and fifth, such as 57, 60 and 64 in the first. The pad
        // has fewer harmonics and a 0.2 s attack, so it is duller and swells in.
        for (int bar = 0; bar < entry.bars; ++bar)
            for (int interval : { 0, chordMinor[bar % 4] ? 3 : 4, 7 })
                addNote (mono, at (bar * 16), at (16) - 100, midiToHz (chordRoots[bar % 4] + interval), 0.25f,
                         entry.sound == Sound::pad ? 3 : 8, entry.sound == Sound::pad ? 0.2 : 0.01, sampleRate);
    }
    else if (sound == Sound::vocal)
    {
        for (int s = 0; s < sixteenths; s += 8)
            addVowel (mono, at (s), at (6), midiToHz ((s / 8) % 2 == 0 ? 69 : 72), 0.3f, sampleRate);
    }
    else if (sound == Sound::bass808)
    {
        addNote (mono, 0, length, midiToHz (33), 0.8f, 2, 0.002, sampleRate);
        mono.applyGainRamp (0, length, 1.0f, 0.0f);
    }
    else if (sound == Sound::riser)
    {
        auto* d = mono.getWritePointer (0);
        double phase = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double t = i / (double) length;
            // Sweeps from 200 Hz towards 3200 Hz with the square of t, so most of the rise comes
            // late: halfway it is at 950 Hz.
            phase += twoPi * (200.0 + 3000.0 * t * t) / sampleRate;
            d[i] = (float) (t * (0.6 * std::sin (phase) + 0.3 * (rng.nextDouble() * 2.0 - 1.0)));
        }
    }
    else if (! entry.isLoop)
    {
        hits.add (mono, entry.sound, 0, 0.9f);
    }
    else
    {
        // Kick falls on steps 0, 4, 8, clap on 4, 12, 20, closed hat on 1, 3, 5, and the other
        // sounds on 0, 2, 4.
        const int step = entry.sound == Sound::kick ? 4 : entry.sound == Sound::clap ? 8 : 2;
        const int offset = entry.sound == Sound::clap ? 4 : entry.sound == Sound::closedHat ? 1 : 0;
        for (int s = offset; s < sixteenths; s += step)
            hits.add (mono, entry.sound, at (s), (s % 4 == 0) ? 0.9f : 0.6f);
        if (entry.sound == Sound::perc)
            for (int s = 3; s < sixteenths; s += 8)
                hits.addTone (mono, at (s), 0.5f, 620.0, 0.05);
    }

    // Comes after all layers, whose sum can pass 1.0 and would then clip in the 24-bit file.
    normalise (mono, 0.8f);
    juce::AudioBuffer<float> stereo (2, length);
    stereo.copyFrom (0, 0, mono, 0, 0, length);
    stereo.copyFrom (1, 0, mono, 0, 0, length);
    return stereo;
}

juce::Array<juce::File> DemoPackWriter::write (const juce::File& folder) const
{
    juce::Array<juce::File> written;
    juce::WavAudioFormat wav;
    for (const auto& entry : entries())
    {
        const auto file = folder.getChildFile (entry.relativePath);
        file.getParentDirectory().createDirectory();
        // A JUCE file output stream opens an existing file at its end, so an old file left here
        // would get the new audio appended.
        file.deleteFile();
        const auto audio = render (entry);
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
            continue;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            continue;
        stream.release();   // the writer owns it now
        // The writer is destroyed at the end of each pass, which completes the WAV header and
        // closes the file.
        if (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            written.add (file);
    }
    return written;
}
