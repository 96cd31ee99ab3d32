#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

/** RMS of 64 short windows spread evenly over a file: a coarse picture of how its loudness moves. */
constexpr int loudnessWindowCount = 64;
using LoudnessProfile = std::array<double, loudnessWindowCount>;

/** Tempo that loop detection prefers when the name gives none. */
constexpr double loopDetectionPreferredBpm = 124.0;

/** Some bar count of the bar set gives the duration a tempo of 90..160 BPM. */
bool durationFitsBarTempo (double durationSec);

/** The verdict on a loudness profile: a loop has repeated hits or sound most of the time.
    loopWord: the name says loop; barFit: the length fits whole bars at a plausible tempo. */
bool profileLooksLikeLoop (const LoudnessProfile& rms, bool loopWord, bool barFit);

/** What makes hits "spread over" a file that only its length calls a loop. */
struct LoopHitSettings
{
    static constexpr int parts = 4;   // equal parts of the file
    int minHits;
    int minPartsHit;
    double minRiseOfLoudest;          // a hit's rise, of the loudest level of the file
};

inline constexpr LoopHitSettings loopHitSettings { 3, 2, 0.2 };

/** Several clear hits, lying in at least two quarters of the signal: the audio of a loop rather
    than of a single attack that decays or sustains. */
bool hitsSpreadOverLength (const float* mono, int n, double sampleRate);

/** Reads the loudness profile of the reader's first channel; false when a read fails. Reads at
    most 64 windows of at most 2048 samples, whatever the header claims. */
bool readLoudnessProfile (juce::AudioFormatReader& reader, LoudnessProfile& rms);

/** Whether an indexed file is a loop rather than a one-shot, from its file and folder names,
    its length and a coarse loudness profile. Any failure to read it means not a loop. */
bool isLoopFile (juce::AudioFormatManager& formats, const juce::File& file);
