/*
 * Decides whether an audio file is a loop or a one-shot, with the cheap tests first: path and
 * name, then length, then the audio itself. What the name and length suggest chooses the audio
 * test. A loop marker, or a tempo in the name that fits the length, leads to a loudness profile of
 * 64 short reads. A length that fits bars without such support leads to decoding up to 16 seconds
 * and looking for onsets in several parts. An exception at any step ends as "not a loop".
 */
#include "library/LoopDetection.h"

#include "library/BarFitting.h"
#include "library/AudioFileOpening.h"
#include "library/NameClassification.h"
#include "library/OnsetDetection.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double shortestLoopWithLoopWord = 1.4;
constexpr double shortestLoopWithoutLoopWord = 1.0;
constexpr double longestLoop = 45.0;
constexpr double slowestBarTempo = 90.0;
constexpr double fastestBarTempo = 160.0;
constexpr double nameTempoTolerance = 0.012;

constexpr double windowSeconds = 0.02;
constexpr int shortestWindow = 32;
constexpr int longestWindow = 2048;

constexpr double silentPeak = 0.0005;
constexpr double activeShare = 0.12;
constexpr double hitShare = 0.22;
constexpr double hitRise = 1.4;
constexpr int minimumHits = 2;
constexpr int minimumActiveWindows = 20;
constexpr double sustainedMeanShare = 0.22;

constexpr double hitReadSeconds = 16.0;   // decoded for the hit test

bool nameHasLoopMarker (const juce::String& lowerCaseName)
{
    const auto utf8 = lowerCaseName.toStdString();

    for (auto marker : NameKeywords::loopFileMarkers)
        if (utf8.find (marker) != std::string::npos)
            return true;

    return false;
}

// Start of window j of the profile, spread evenly so that the last window ends at the end.
juce::int64 windowStart (juce::int64 length, int windowLength, int j)
{
    // With 64000 samples and windows of 1000 the span is 63000, so window j starts at 1000 * j and
    // window 63 ends exactly at sample 64000. A file no longer than one window has no span, and
    // every window starts at 0.
    const auto span = length - windowLength;

    if (span < 1)
        return 0;

    const auto start = (double) span * j / (loudnessWindowCount - 1);

    if (start >= (double) span)
        return span;

    return start < 1.0 ? 0 : (juce::int64) start;
}

// Non-finite samples are left out of the sum but still counted in the divisor, so they act as
// silence instead of turning the result into NaN.
double rmsOf (const std::vector<float>& window)
{
    double sum = 0.0;

    for (auto sample : window)
        if (std::isfinite (sample))
            sum += (double) sample * sample;

    return std::sqrt (sum / (double) window.size());
}

bool decideLoop (juce::AudioFormatManager& formats, const juce::File& file)
{
    // The parent folder's name is joined in, so a marker or tempo there counts for the files
    // inside; the space keeps the two names from merging into one word.
    const auto name = (file.getFileNameWithoutExtension() + " "
                       + file.getParentDirectory().getFileName()).toLowerCase();

    if (isOneShotPath (file))
        return false;

    const bool loopWord = nameHasLoopMarker (name);

    const auto reader = createAudioReader (formats, file);

    if (reader == nullptr || reader->lengthInSamples < 1)
        return false;

    const auto duration = (double) reader->lengthInSamples / reader->sampleRate;
    const auto shortest = loopWord ? shortestLoopWithLoopWord : shortestLoopWithoutLoopWord;

    // Written as a negated range so that a NaN duration is refused too.
    if (! (duration >= shortest && duration <= longestLoop))
        return false;

    const auto fit = fitBarsToDuration (duration, loopDetectionPreferredBpm,
                                        bpmCandidatesFromName (name.toStdString()));
    const bool nameTempoFit = fit.fromName && fit.nominalSec <= 0.0 && std::abs (fit.error) <= nameTempoTolerance;
    const bool barFit = durationFitsBarTempo (duration) || nameTempoFit;

    // Neither the name nor the length suggests a loop: spare the decoding.
    if (! barFit && ! loopWord)
        return false;

    // Only the length speaks for a loop: a note or a single hit that rings for a bar's length is
    // still a one-shot, so the audio must show hits spread over the file.
    if (! loopWord && ! nameTempoFit)
    {
        // The reader's header is plausible (createAudioReader), so the read is bounded.
        if (claimsMoreThanFileHolds (*reader, file))
            return false;

        // At 44100 Hz this holds at most 705600 samples. A longer loop is judged by its first 16
        // seconds, and the parts used for the spread are then parts of that stretch.
        juce::AudioBuffer<float> audio (2, (int) std::min<juce::int64> (reader->lengthInSamples,
                                                                        (juce::int64) (reader->sampleRate * hitReadSeconds)));
        if (readFromStart (*reader, file, audio) == StartReadOutcome::failed)
            return false;

        // Weighting by 1 / channels gives a mono file its full level and a stereo file the average
        // of both sides. Channels beyond the second are ignored.
        const int channels = std::clamp ((int) reader->numChannels, 1, 2);
        std::vector<float> mono ((size_t) audio.getNumSamples(), 0.0f);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::addWithMultiply (mono.data(), audio.getReadPointer (c), 1.0f / (float) channels,
                                                          audio.getNumSamples());
        return hitsSpreadOverLength (mono.data(), (int) mono.size(), reader->sampleRate);
    }

    LoudnessProfile rms {};

    if (! readLoudnessProfile (*reader, rms))
        return false;

    return profileLooksLikeLoop (rms, loopWord, barFit);
}
} // namespace

bool durationFitsBarTempo (double durationSec)
{
    if (! (durationSec > 0.0) || ! std::isfinite (durationSec))
        return false;

    for (auto bars : loopBarCounts)
    {
        const auto tempo = bars * secondsPerBarAtOneBpm / durationSec;

        if (tempo >= slowestBarTempo && tempo <= fastestBarTempo)
            return true;
    }

    return false;
}

bool hitsSpreadOverLength (const float* mono, int n, double sampleRate)
{
    OnsetEnvelope envelope;
    if (! buildOnsetEnvelope (mono, n, sampleRate, envelope))
        return false;

    const auto weight = (float) onsetEnvelopeSettings.upperBandWeight;
    float loudest = 0.0f;
    for (int64_t i = 0; i < envelope.frameCount; ++i)
        loudest = std::max (loudest, envelope.bands[0][(size_t) i] + weight * envelope.bands[1][(size_t) i]);

    int hits = 0;
    std::array<bool, loopHitSettings.parts> partsHit {};
    for (const auto& onset : scanOnsets (envelope, preciseOnsetScan))
        if (onset.strength >= loopHitSettings.minRiseOfLoudest * loudest)
        {
            ++hits;
            // For 400000 samples at 44100 Hz an onset at 3 s gives 3 * 44100 * 4 / 400000 = 1.32,
            // so part 1 of 0..3. The clamp keeps an onset timed at or past the end inside the
            // array.
            const auto part = (size_t) std::clamp ((int) (onset.timeSec * sampleRate * loopHitSettings.parts / n), 0, loopHitSettings.parts - 1);
            partsHit[part] = true;
        }

    return hits >= loopHitSettings.minHits
        && std::count (partsHit.begin(), partsHit.end(), true) >= loopHitSettings.minPartsHit;
}

bool profileLooksLikeLoop (const LoudnessProfile& rms, bool loopWord, bool barFit)
{
    const auto loudest = *std::max_element (rms.begin(), rms.end());
    double sum = 0.0;

    for (auto value : rms)
        sum += value;

    if (! (loudest >= silentPeak) || ! std::isfinite (sum))
        return false;

    const auto active = std::count_if (rms.begin(), rms.end(),
                                       [loudest] (double value) { return value > activeShare * loudest; });
    int peaks = 0;

    // A hit rises sharply over the window before and is not topped by the next. With a loudest
    // value of 0.5, the run 0.10, 0.15, 0.15 counts once: the first 0.15 passes 0.11 and 0.14, the
    // second has not risen. The first and last windows lack a neighbour, so an attack inside
    // window 0 adds no peak.
    for (int i = 1; i < loudnessWindowCount - 1; ++i)
        if (rms[(size_t) i] > hitShare * loudest && rms[(size_t) i] > hitRise * rms[(size_t) i - 1]
            && rms[(size_t) i] >= rms[(size_t) i + 1])
            ++peaks;

    const bool repeatedHits = peaks >= minimumHits;
    const bool mostlyActive = active >= minimumActiveWindows;

    if (loopWord)
        return barFit ? (repeatedHits || mostlyActive) : repeatedHits;

    // Without a marker at least 20 of the 64 windows must be active, and the sound must either hit
    // repeatedly or stay up, with a mean above 22% of the loudest window.
    return mostlyActive && (repeatedHits || sum / loudnessWindowCount > sustainedMeanShare * loudest);
}

bool readLoudnessProfile (juce::AudioFormatReader& reader, LoudnessProfile& rms)
{
    if (! hasPlausibleHeader (reader) || reader.lengthInSamples < 1)
        return false;

    // This gives 882 samples at 44100 Hz, while 192000 Hz would give 3840 and is held to 2048. The
    // lower limit also means rmsOf never divides by an empty window's size.
    const auto windowLength = (int) std::clamp (std::floor (reader.sampleRate * windowSeconds),
                                                (double) shortestWindow, (double) longestWindow);
    std::vector<float> window ((size_t) windowLength);
    float* const channels[] = { window.data() };

    for (int j = 0; j < loudnessWindowCount; ++j)
    {
        std::fill (window.begin(), window.end(), 0.0f);

        if (! reader.read (channels, 1, windowStart (reader.lengthInSamples, windowLength, j), windowLength))
            return false;

        rms[(size_t) j] = rmsOf (window);
    }

    return true;
}

bool isLoopFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    try
    {
        return decideLoop (formats, file);
    }
    catch (...)
    {
        return false;
    }
}
