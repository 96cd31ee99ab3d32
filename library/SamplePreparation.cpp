/*
 * Prepares decoded audio for playback and works out how prepared samples are keyed and evicted in
 * a cache. The functions keep no state between calls; those that change a buffer do it in place,
 * while conformToLength and cutDrumWindow return new ones. The drum cut and the silence trim both
 * locate the attack with findAttackStart, and both cutting routines end in fadeOutTail so that a
 * cut doesn't click. Lengths and tempos are checked for non-finite values before they become
 * integers.
 */
#include "library/SamplePreparation.h"

#include "library/AnalysisNumerics.h"
#include "library/AttackDetection.h"

#include <algorithm>
#include <cmath>

using namespace AnalysisNumerics;
using namespace SamplePreparation;

// -0.3 dB is a linear peak of about 0.966, just below full scale. The index is the category, which
// peakTargetForCategory clamps first.
const std::array<float, 10> loadPeakTargetDb { -0.3f, -0.3f, -0.3f, -0.3f, -0.3f,
                                               -0.3f, -0.3f, -0.3f, -0.3f, -0.3f };

namespace
{
// Written without dots because allowsShortRead strips the dot from the file's extension before it
// compares.
constexpr const char* shortReadExtensions = "mp3;ogg;flac;wma;m4a";

/** Nearest integer with halves going to the even neighbour. */
double roundHalfToEven (double x) noexcept
{
    const double lower = std::floor (x);
    const double fraction = x - lower;

    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // Exactly halfway: 120.5 has the even lower neighbour 120 and stays there, while 121.5 goes up
    // to 122.
    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// The pointers refer to the buffer's own storage, so they hold only until it is resized or
// replaced.
std::vector<const float*> readPointers (const juce::AudioBuffer<float>& buffer)
{
    std::vector<const float*> pointers;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        pointers.push_back (buffer.getReadPointer (ch));
    return pointers;
}
} // namespace

float peakTargetForCategory (int category) noexcept
{
    return loadPeakTargetDb[(size_t) std::clamp (category, 0, (int) loadPeakTargetDb.size() - 1)];
}

int cacheTempo (double hostBpm) noexcept
{
    // The finite check comes before the clamp: an infinite tempo would otherwise end up at a limit
    // instead of the fallback, and NaN would reach the integer cast.
    const double bpm = std::isfinite (hostBpm) ? hostBpm : fallbackHostBpm;
    return (int) roundHalfToEven (std::clamp (bpm, minHostBpm, maxHostBpm));
}

size_t cacheEntriesToEvict (const std::vector<size_t>& bytesOldestFirst, size_t newBytes, size_t countCapacity,
                            size_t byteCapacity) noexcept
{
    size_t total = newBytes;
    for (const auto bytes : bytesOldestFirst)
        total += bytes;
    size_t evicted = 0;
    // The + 1 counts the entry about to join. With entries of 40, 30 and 20 bytes, 50 new bytes
    // and a budget of 100, the total of 140 drops to 100 after one eviction and the loop stops, if
    // the count limit is at least 3.
    while (evicted < bytesOldestFirst.size()
           && (bytesOldestFirst.size() - evicted + 1 > countCapacity || total > byteCapacity))
        total -= bytesOldestFirst[evicted++];
    return evicted;
}

juce::String sampleCacheKey (int category, int subtype, double hostBpm, const juce::File& file)
{
    // Tempos that round alike share an entry: 120.2 and 120.4 both give 120. The path comes last,
    // so a "|" inside it can't be confused with the separators before it.
    return juce::String (category) + (subtype == openHatSubtype ? "o" : "") + "|"
         + juce::String (cacheTempo (hostBpm)) + "|" + file.getFullPathName();
}

bool allowsShortRead (const juce::File& file)
{
    // The comparison ignores case, so "MP3" matches too; a file without an extension never
    // qualifies.
    const auto extension = file.getFileExtension().trimCharactersAtStart (".");
    return extension.isNotEmpty()
        && juce::StringArray::fromTokens (shortReadExtensions, ";", "").contains (extension, true);
}

int decodedFrameCount (const juce::AudioBuffer<float>& buffer) noexcept
{
    return decodedFrameCount (buffer, buffer.getNumSamples());
}

int decodedFrameCount (const juce::AudioBuffer<float>& buffer, int frames) noexcept
{
    // Searches backwards and stops at the first frame with sound in any channel, so trailing
    // silence is all it has to scan. Capping at the buffer's length keeps a larger `frames` from
    // reading past the end; zero or less skips the loop and gives 0.
    for (int i = std::min (frames, buffer.getNumSamples()); --i >= 0;)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (! (buffer.getReadPointer (ch)[i] == 0.0f))
                return i + 1;

    return 0;
}

void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}

std::vector<float> mixToMono (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    const int channels = buffer.getNumChannels();

    // Without channels the result is silence of the buffer's length, and the division below never
    // sees zero.
    if (channels < 1)
        return mono;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] += data[i];
    }

    for (auto& x : mono)
        x /= (float) channels;

    return mono;
}

void fadeOutTail (juce::AudioBuffer<float>& buffer, int fadeLength) noexcept
{
    // A fade longer than the buffer shrinks to cover all of it, which keeps the start index from
    // going negative.
    fadeLength = std::min (fadeLength, buffer.getNumSamples());

    if (fadeLength < 1)
        return;

    const int start = buffer.getNumSamples() - fadeLength;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch, start);
        // The fade starts at full level and stops one step short of zero: a length of 4 gives the
        // factors 1, 0.75, 0.5 and 0.25.
        for (int k = 0; k < fadeLength; ++k)
            data[k] *= 1.0f - (float) k / (float) fadeLength;
    }
}

int conformedLength (double nominalSec, double sampleRate, juce::int64 maxFrames) noexcept
{
    const double frames = roundHalfAway (nominalSec * sampleRate);

    // Must precede the cast to int, which is undefined for NaN, infinity or values out of range.
    // Two seconds at 44100 Hz pass as 88200 frames.
    if (! std::isfinite (frames) || frames > (double) maxFrames)
        return 0;

    return std::max ((int) frames, shortestConformedLength);
}

juce::AudioBuffer<float> conformToLength (const juce::AudioBuffer<float>& source, int newLength, double sampleRate)
{
    juce::AudioBuffer<float> result (source.getNumChannels(), newLength);
    result.clear();
    const int copied = std::min (newLength, source.getNumSamples());

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, source, ch, 0, copied);

    // Only a copy that uses up all newLength frames needs the fade, including one of equal length.
    // A padded copy already runs into the zeros written by clear().
    if (source.getNumSamples() >= newLength)
        fadeOutTail (result, (int) std::min<juce::int64> (truncToInt64 (sampleRate * conformFadeSec), newLength));

    return result;
}

void rotateFrames (juce::AudioBuffer<float>& buffer, juce::int64 shift)
{
    const auto n = (juce::int64) buffer.getNumSamples();

    if (n < 2)
        return;

    // C++ remainders keep the sign of the dividend, so a second step brings negative shifts into
    // 0..n-1: with 8 frames, a shift of -1 becomes 7. The check above keeps n from being zero
    // here.
    const auto start = ((shift % n) + n) % n;

    if (start == 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        std::rotate (data, data + start, data + n);
    }
}

double drumWindowSeconds (int category, int subtype) noexcept
{
    if (category == 0)
        return 0.48;
    if (category == 1)
        return 0.34;
    return subtype == openHatSubtype ? 0.55 : 0.22;
}

juce::AudioBuffer<float> cutDrumWindow (const juce::AudioBuffer<float>& source, double sampleRate, double windowSec)
{
    const auto pointers = readPointers (source);
    const int frames = source.getNumSamples();
    const int attack = findAttackStart (pointers.data(), source.getNumChannels(), frames, sampleRate, drumAttackWindowSec);
    const auto window = std::max<juce::int64> (truncToInt64 (windowSec * sampleRate), 1);
    // The window is cut to what remains after the attack: 10560 frames wanted from an attack at
    // 4000 in a 12000-frame file gives 8000. An attack at the very end gives an empty buffer,
    // which fadeOutTail accepts.
    const int length = (int) std::max<juce::int64> (std::min<juce::int64> (window, frames - attack), 0);

    juce::AudioBuffer<float> result (source.getNumChannels(), length);

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, source, ch, attack, length);

    const auto fade = std::max<juce::int64> (truncToInt64 (sampleRate * drumFadeSec), 1);
    fadeOutTail (result, (int) std::min<juce::int64> (fade, length));
    return result;
}

void trimLeadingSilence (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto pointers = readPointers (buffer);
    const int frames = buffer.getNumSamples();
    const int attack = findAttackStart (pointers.data(), buffer.getNumChannels(), frames, sampleRate, otherAttackWindowSec);

    // Returning here leaves the buffer's storage as it is; only a real trim pays for a copy.
    if (attack <= leastTrimmedAttack || frames - attack <= leastFramesAfterTrim)
        return;

    juce::AudioBuffer<float> trimmed (buffer.getNumChannels(), frames - attack);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        trimmed.copyFrom (ch, 0, buffer, ch, attack, frames - attack);

    // The pointers gathered above are stale from here on, since the old storage has been replaced.
    buffer = std::move (trimmed);
}

float normalisePeak (juce::AudioBuffer<float>& buffer, float targetDb) noexcept
{
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    // One peak over all channels gives one gain, which preserves the balance between them. The
    // negated comparison also turns away a NaN peak.
    if (! (peak > silentPeak))
        return 0.0f;

    const double peakDb = std::max (20.0 * std::log10 ((double) peak), (double) lowestPeakDb);
    // A peak of 0.5 is about -6.02 dB, so a target of -0.3 needs 5.72 dB, a factor of about 1.93.
    // A peak of 0.001 (-60 dB) would need 59.7 dB and gets 40.
    const double gainDb = std::min ((double) targetDb - peakDb, (double) largestGainDb);

    // Float files may hold absurdly loud finite values; they are scaled down like any other
    // peak rather than passed on at full blast.
    if (! std::isfinite (gainDb))
        return 0.0f;

    buffer.applyGain ((float) std::pow (10.0, gainDb / 20.0));
    return (float) gainDb;
}
