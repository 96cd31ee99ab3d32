#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Writes a synthetic sample pack laid out and named the way commercial packs are: "Loops" and
    "One Shots" folders, tempo and key in loop names, a few sub-types. The audio matches the names:
    kicks are low and short, hats bright, bass loops hold notes of the named key, loops are whole
    bars at the named tempo. Deterministic for a given seed.
*/
class DemoPackWriter
{
public:
    enum class Sound
    {
        kick, clap, snare, closedHat, openHat, shaker, perc, bass808, bassLine, synthChords,
        pad, vocal, riser, fullDrums
    };

    struct Entry
    {
        juce::String relativePath;  // inside the pack folder, with '/' separators
        Sound sound;
        bool isLoop;
        int bars;                   // loops only
        int rootPitchClass;         // melodic entries: 9 = A; -1 otherwise
        bool minor;
    };

    explicit DemoPackWriter (double bpm = 124.0, double sampleRate = 44100.0, juce::int64 seed = 7);

    /** The pack's contents, in the order they are written. */
    juce::Array<Entry> entries() const;

    /** Writes every entry below folder (created when missing); returns the files written. */
    juce::Array<juce::File> write (const juce::File& folder) const;

    /** Renders one entry's audio (stereo). */
    juce::AudioBuffer<float> render (const Entry& entry) const;

private:
    double bpm, sampleRate;
    juce::int64 seed;
};
