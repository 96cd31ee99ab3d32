/*
 * Loads a file for a lane: it settles the role, looks in the cache, and on a miss decodes the
 * file, shapes the audio and stores the result. Loops are fitted to whole bars and shifted onto
 * the grid, while one-shots are cut or trimmed. The level, the overview and the key are worked out
 * after that, so they describe the audio that will be played. Failures are logged and end in a
 * null sample.
 */
#include "library/LaneSampleLoader.h"

#include "engine/MemoryBudget.h"
#include "library/AnalysisNumerics.h"
#include "library/AudioFileOpening.h"
#include "library/BarFitting.h"
#include "library/CategoryDecision.h"
#include "library/KeyDetection.h"
#include "library/LoopBarChoice.h"
#include "library/NameClassification.h"
#include "library/OnsetDetection.h"
#include "library/SamplePreparation.h"
#include "library/WaveOverview.h"

#include <algorithm>
#include <cmath>

using namespace AnalysisNumerics;
using namespace SamplePreparation;

namespace
{
using Log = std::function<void (const juce::String&)>;

struct DecodedAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads the whole file, at most two channels, or logs why not. Every count comes from the
    header, so each is checked before anything is allocated from it. */
std::optional<DecodedAudio> decodeSampleFile (juce::AudioFormatManager& formats, const juce::File& file,
                                              const std::atomic<bool>& abortRequested, const Log& log)
{
    const auto path = file.getFullPathName();
    const auto opened = openForDecoding (formats, file);

    // Must be tested first, because the code below dereferences the reader.
    if (opened.refusal == DecodeRefusal::noReader)
    {
        log ("LOAD FAIL (no reader for this file): " + path);
        return {};
    }

    auto& reader = *opened.reader;
    const auto length = reader.lengthInSamples;
    const auto format = reader.getFormatName();
    auto decodeError = [&] { log ("LOAD FAIL (decode error, format " + format + "): " + path); };

    if (opened.refusal == DecodeRefusal::badLength)
    {
        log ("LOAD FAIL (length " + juce::String (length) + " frames, format " + format + "): " + path);
        return {};
    }

    if (opened.refusal == DecodeRefusal::damaged)
    {
        decodeError();
        return {};
    }

    DecodedAudio decoded;
    decoded.sampleRate = reader.sampleRate;
    // The audio ends up mono or stereo: a header with six channels gives two, one with none gives
    // one.
    decoded.audio.setSize ((int) std::clamp<unsigned int> (reader.numChannels, 1, 2), (int) length);

    // Last chance to stop before the long read; an abort returns nothing and logs nothing.
    if (abortRequested.load())
        return {};

    const auto outcome = readFromStart (reader, file, decoded.audio);

    if (outcome == StartReadOutcome::failed)
    {
        decodeError();
        return {};
    }

    // A short read is still a success. From here on the buffer's own frame count is the true
    // length, not the header's.
    if (outcome == StartReadOutcome::shortened)
        log ("LOAD short read accepted (" + juce::String (decoded.audio.getNumSamples()) + " of " + juce::String (length)
             + " frames): " + file.getFileName());

    // Done before any analysis, since one NaN or infinity could spoil the peak, the mono mix and
    // everything measured from them.
    replaceNonFiniteSamples (decoded.audio);
    return decoded;
}

// Finds a marker anywhere in the text, even inside a longer word. The caller must pass lower case.
bool nameHasLoopMarker (const juce::String& lowerCaseName)
{
    const auto utf8 = lowerCaseName.toStdString();
    return std::any_of (NameKeywords::loopFileMarkers.begin(), NameKeywords::loopFileMarkers.end(),
                        [&utf8] (std::string_view marker) { return utf8.find (marker) != std::string::npos; });
}

// std::clamp lets NaN through, so a non-finite tempo is replaced before clamping.
double preferredTempo (double hostBpm)
{
    return std::clamp (std::isfinite (hostBpm) ? hostBpm : fallbackHostBpm, minHostBpm, maxHostBpm);
}

/** Refines the tempo, conforms the loop to whole bars and rotates it onto the sixteenth grid;
    returns the loop's tempo. */
double prepareLoop (juce::AudioBuffer<float>& audio, double sampleRate, const BarFit& fit, const juce::File& file,
                    const Log& log)
{
    const double rate = std::max (sampleRate, 1.0);
    const double durationSec = audio.getNumSamples() / rate;
    double bpm = fit.bpm;
    double nominalSec = fit.nominalSec;

    // A nominal length already set by the fit is kept. Otherwise the tempo is measured from the
    // audio, but only when the loop has enough seconds and bars.
    if (nominalSec <= 0.0 && durationSec >= shortestRefinedLoopSec && fit.bars >= fewestRefinedBars)
    {
        const auto mono = mixToMono (audio);
        const double refined = refineBpm (mono.data(), (int) mono.size(), sampleRate, fit.bpm);

        if (refined > 0.0 && std::isfinite (refined))
        {
            log ("TEMPO refine " + file.getFileName() + "  bars=" + juce::String (fit.bars) + "  duration-bpm="
                 + juce::String (fit.bpm, 2) + "  audio-bpm=" + juce::String (refined, 2));
            // A bar lasts secondsPerBarAtOneBpm divided by the tempo, so this is the length the
            // bars should have at the measured tempo.
            nominalSec = secondsPerBarAtOneBpm * fit.bars / refined;
        }
    }

    if (nominalSec > 0.0)
    {
        // When no usable length comes back, the audio and the fitted tempo stay as they are.
        if (const int newLength = conformedLength (nominalSec, sampleRate, AudioHeaderLimits::maxFrames); newLength > 0)
        {
            audio = conformToLength (audio, newLength, sampleRate);
            // The tempo is derived again from the whole number of frames, so that the bars at this
            // tempo fill the buffer exactly.
            bpm = secondsPerBarAtOneBpm * fit.bars / (newLength / rate);
        }
    }

    // Mixed afresh because conforming may have replaced the audio, and the offset must refer to
    // the frames that are about to be rotated.
    const auto mono = mixToMono (audio);
    const auto& limits = gridOffsetLimitsForLoading;
    const double offset = estimateGridOffset (mono.data(), (int) mono.size(), sampleRate, bpm,
                                              limits.minSec, limits.maxSec, 0.0);
    // Seconds become whole frames: an offset of 0.01 s at 44100 Hz is 441 frames.
    const auto shift = truncToInt64 (roundHalfAway (sampleRate * offset));

    if (shift != 0)
        rotateFrames (audio, shift);

    return bpm;
}

// Compares the code as given, without looking up a parent, so pass a lane's category and not a
// sub-type.
bool isMelodicCategory (int category) noexcept
{
    return category == Category::bass || category == Category::synth || category == Category::vocal;
}

void copyKey (const KeyEstimate& key, PreparedSample& sample)
{
    sample.keyValid = key.valid;
    sample.keyIsRootNote = key.isRootNote;
    sample.keyMinor = key.minor;
    sample.keyPitchClass = key.pitchClass;
    sample.keyCents = key.cents;
    sample.keyConfidence = key.confidence;
}

/** Decides loop or one-shot, trims, aligns and normalises the decoded audio for its role. */
std::shared_ptr<PreparedSample> prepareSample (DecodedAudio decoded, const juce::File& file, SampleRole role,
                                               double hostBpm, std::optional<bool> indexedLoop, const Log& log)
{
    auto& audio = decoded.audio;
    const double fileRate = decoded.sampleRate;
    const double durationSec = audio.getNumSamples() / std::max (fileRate, 1.0);

    // The folder's name is included, so a tempo or loop marker there counts as well as one in the
    // file name.
    const auto name = (file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName()).toLowerCase();
    const bool oneShot = isOneShotPath (file);
    // The library's verdict outranks the name; markers are searched only when the library has none
    // for this file.
    const bool loopHint = indexedLoop.value_or (! oneShot && nameHasLoopMarker (name));
    auto fit = fitBarsToDuration (durationSec, preferredTempo (hostBpm), bpmCandidatesFromName (name.toStdString()));
    // A second way to be a loop, without any marker: a tempo in the name whose bars match the
    // duration closely enough.
    const bool fitLoop = fit.fromName && fit.nominalSec <= 0.0 && std::abs (fit.error) <= nameTempoTolerance
                      && durationSec >= shortestNameFitLoopSec;
    // A one-shot path overrules both signs, even the library's verdict, and a file that is too
    // short is never a loop.
    const bool isLoop = ! oneShot && (loopHint || fitLoop) && durationSec >= shortestLoopSec;

    double bpm = 0.0;

    // A loop is conformed to its bars. A one-shot for kick, clap or hi-hat (codes 0 to 2) is cut
    // to a window set by its role, and for other categories it only loses its leading silence.
    if (isLoop)
    {
        // The bars are settled on the audio as decoded, before prepareLoop can change its length.
        fit = confirmLoopBars (fit, durationSec, preferredTempo (hostBpm), name.toStdString(), mixToMono (audio), fileRate);
        bpm = prepareLoop (audio, fileRate, fit, file, log);
    }
    else if (role.category <= Category::hiHat)
        audio = cutDrumWindow (audio, fileRate, drumWindowSeconds (role.category, role.subtype));
    else
        trimLeadingSilence (audio, fileRate);

    // Comes after all cutting and conforming, so the gain follows the loudest peak that is left.
    normalisePeak (audio, peakTargetForCategory (role.category));

    auto sample = std::make_shared<PreparedSample>();
    sample->buffer = makeSharedAudioCopy (audio);
    audio = {};   // a long loop's decode is not kept beside its copy while the key is found
    computeWaveOverview (*sample->buffer, sample->overviewMin, sample->overviewMax);
    sample->sampleRate = fileRate;
    sample->isLoop = isLoop;
    sample->bars = fit.bars;
    // Stays 0 for a one-shot, although bars still carries the fit to its duration.
    sample->bpm = bpm;
    sample->fileName = file.getFileName();
    sample->file = file;
    sample->role = role;

    if (isMelodicCategory (role.category))
    {
        const auto& prepared = *sample->buffer;
        // For mono audio the second pointer repeats channel 0, so both entries are valid.
        const float* channels[] = { prepared.getReadPointer (0),
                                    prepared.getReadPointer (prepared.getNumChannels() > 1 ? 1 : 0) };
        copyKey (detectKey (channels, prepared.getNumChannels(), prepared.getNumSamples(), fileRate, ! isLoop), *sample);
    }

    return sample;
}
} // namespace

SampleCategory LaneSampleLoader::analyseLibraryFile (const juce::File& file, bool isLoop)
{
    return analyseFileCategory (audioFormats, file, isLoop);
}

// Returns null for an invalid lane, an abort, a file that cannot be decoded or an exception, so
// callers must check the result.
SharedPreparedSample LaneSampleLoader::loadPreparedSample (int lane, const juce::File& file, std::optional<SampleRole> asked)
{
    if (! isValidLane (lane) || sampleLibrary.isAborting())
        return {};

    const Log log = [this] (const juce::String& line) { logLine (line); };

    try
    {
        SampleRole role;
        if (asked)
        {
            role = *asked;
        }
        else
        {
            // Category and subtype are read under one lock so that they belong together. The lock
            // ends with this block and is not held during the slow decoding.
            const juce::ScopedLock lock (laneStore.laneLock);
            role.category = laneStore.lanes[(size_t) lane].category;
            role.subtype = laneStore.lanes[(size_t) lane].subtype;
        }
        // A role without a category takes the lane's index instead, so lane 2 is prepared as
        // hi-hat. This applies to a role passed in as well.
        if (role.category < 0)
            role.category = lane;

        // The key covers the role and the host tempo as well as the file, because the same file is
        // cut, levelled and fitted differently for each.
        const auto key = sampleCacheKey (role.category, role.subtype, hostBpm.load(), file);
        if (auto hit = sampleLibrary.preparedSamples.find (key))
            return hit;

        auto decoded = decodeSampleFile (audioFormats, file, sampleLibrary.abortFlag(), log);

        if (! decoded)
            return {};

        // The decoded audio is moved in, so prepareSample can free it as soon as its own copy
        // exists.
        SharedPreparedSample sample = prepareSample (std::move (*decoded), file, role, hostBpm.load(),
                                                     sampleLibrary.loopFlagFor (file), log);
        // If another thread stored this key first, the cache keeps that sample and this caller
        // still gets the one it prepared.
        sampleLibrary.preparedSamples.add (key, sample);
        return sample;
    }
    catch (const std::exception& e)
    {
        // Running out of memory on a large file also ends here, as a log line and a null result.
        log ("LOAD FAIL (error: " + juce::String (e.what()) + "): " + file.getFullPathName());
    }
    catch (...)
    {
        log ("LOAD FAIL (error): " + file.getFullPathName());
    }

    return {};
}
