#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/* The steps that turn decoded audio into a prepared sample: loop conforming and grid rotation,
   drum windows, silence trimming, peak normalising, and the prepared-sample cache key. All pure:
   they touch only the buffer they are given. */

namespace SamplePreparation
{
constexpr double minHostBpm = 60.0, maxHostBpm = 200.0;
constexpr double fallbackHostBpm = 120.0;   // stands in for a non-finite host tempo
constexpr int openHatSubtype = 11;

constexpr double shortestLoopSec = 1.0;
constexpr double shortestNameFitLoopSec = 1.2;
constexpr double nameTempoTolerance = 0.012;
constexpr double shortestRefinedLoopSec = 1.5;
constexpr int fewestRefinedBars = 2;
constexpr int shortestConformedLength = 64;
constexpr double conformFadeSec = 0.004;

constexpr double drumAttackWindowSec = 2.0;
constexpr double drumFadeSec = 0.006;
constexpr double otherAttackWindowSec = 0.25;
constexpr int leastTrimmedAttack = 4;       // an attack this early is left alone
constexpr int leastFramesAfterTrim = 64;

constexpr float silentPeak = 1.0e-5f;       // never normalised
constexpr float lowestPeakDb = -100.0f;
constexpr float largestGainDb = 40.0f;

constexpr double shortestShortReadSec = 0.05;  // less decoded than this is a failure
} // namespace SamplePreparation

/** Peak level of prepared samples per category 0..9, in dBFS. */
extern const std::array<float, 10> loadPeakTargetDb;

/** The entry for a category: a negative one takes entry 0, one above 9 takes entry 9. */
float peakTargetForCategory (int category) noexcept;

/** Host tempo as a whole number for the cache key: clamped to 60..200, halves to even;
    a non-finite tempo counts as 120. */
int cacheTempo (double hostBpm) noexcept;

/** How many of the oldest cache entries (their audio bytes given oldest first) must go before
    one of newBytes joins, so that at most countCapacity entries and byteCapacity bytes remain; an
    entry larger than the whole budget empties the cache and is still kept. */
size_t cacheEntriesToEvict (const std::vector<size_t>& bytesOldestFirst, size_t newBytes, size_t countCapacity,
                            size_t byteCapacity) noexcept;

/** "<category>[o]|<tempo>|<full path>": "o" marks the open-hat subtype. */
juce::String sampleCacheKey (int category, int subtype, double hostBpm, const juce::File& file);

/** Compressed files whose decoder may stop early and still give usable audio. */
bool allowsShortRead (const juce::File& file);

/** 1 + the last frame that is not exactly 0 in some channel (NaN counts as not 0), or 0. */
int decodedFrameCount (const juce::AudioBuffer<float>& buffer) noexcept;

/** The same over the buffer's first `frames` frames only. */
int decodedFrameCount (const juce::AudioBuffer<float>& buffer, int frames) noexcept;

/** NaN and infinite samples become 0. */
void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept;

/** The float average of all channels. */
std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer);

/** Linear fade over the last fadeLength frames: frame k of the fade keeps 1 - k / fadeLength. */
void fadeOutTail (juce::AudioBuffer<float>& buffer, int fadeLength) noexcept;

/** Frames of a loop conformed to nominalSec: rounded, at least 64; 0 when it would exceed
    maxFrames (then the loop is left as it is). */
int conformedLength (double nominalSec, double sampleRate, juce::int64 maxFrames) noexcept;

/** A copy cut or zero-padded to newLength frames; a cut copy fades out over 4 ms. */
juce::AudioBuffer<float> conformToLength (const juce::AudioBuffer<float>& source, int newLength, double sampleRate);

/** Circular rotation: frame i becomes frame (i + shift) mod length; a positive shift moves the
    audio earlier. */
void rotateFrames (juce::AudioBuffer<float>& buffer, juce::int64 shift);

/** The cut length of a drum one-shot: kick, clap, open hat or other hat. */
double drumWindowSeconds (int category, int subtype) noexcept;

/** Frames attack .. attack + window - 1 (fewer when the file ends), faded out over 6 ms. */
juce::AudioBuffer<float> cutDrumWindow (const juce::AudioBuffer<float>& source, double sampleRate, double windowSec);

/** Drops the silence before the attack of a non-drum one-shot, unless the attack is within the
    first 4 frames or fewer than 65 frames would remain. */
void trimLeadingSilence (juce::AudioBuffer<float>& buffer, double sampleRate);

/** Scales the buffer so its peak lands on targetDb, with at most 40 dB of gain; a peak of 1e-5
    or less is left alone, however loud a peak is scaled down. Returns the gain applied in dB
    (0 when none). */
float normalisePeak (juce::AudioBuffer<float>& buffer, float targetDb) noexcept;
