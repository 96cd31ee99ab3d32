/*
 * Decides whether a prepared loop may enter a lane. The loader method prepares the sample, copies
 * the lane's category and sub-type under the lock and hands them to the vetting, which refuses at
 * the first failed rule. Rules on length, tempo and names run before those that measure the audio,
 * and the later rules share one measurement object so that its results are computed once. Strict
 * vetting adds the name, tempo deviation and sound rules; the hit count and the lane type's own
 * limits hold in both modes.
 */
#include "library/LoopVetting.h"

#include "library/LaneSampleLoader.h"

#include "library/FrameMeasures.h"
#include "library/LoopTempoRules.h"
#include "library/NameClassification.h"
#include "library/SampleFeatures.h"

#include <algorithm>
#include <cmath>
#include <optional>

const LoopVetSettings loopVetSettings {
    1.4,                      // minSeconds
    60.0, 200.0, 128.0,       // host tempo range and stand-in
    0.18,                     // maxTempoDeviation
    2,                        // minStrongHits
    6.0,                      // featureSeconds
    0.30, 0.35, 0.25,         // hats
    0.55, 0.65,               // claps, percussion
    0.08,                     // kicks
    0.7, 0.12, 0.45, 0.10,    // basses
    0.02                      // top loops
};

namespace
{
bool isDrumOrTopLane (int laneType) noexcept
{
    return (laneType >= 0 && laneType <= 4) || laneType == 9;
}

bool hasSubtype (int subtype) noexcept
{
    return subtype >= 10 && subtype <= 15;
}

/** The measurements of one vetting, each taken at most once. */
class LoopMeasures
{
public:
    LoopMeasures (const juce::AudioBuffer<float>& audio, double rate) : buffer (audio), sampleRate (rate) {}

    double highBandFrames()
    {
        if (! highFrames)
            highFrames = highBandFrameRatio (buffer, sampleRate);
        return *highFrames;
    }

    // The mean of the channels over the first seconds.
    const SampleFeatures& features()
    {
        if (! sampleFeatures)
        {
            const int channels = buffer.getNumChannels();
            // At 44100 Hz, 6 seconds are 264600 samples; a shorter buffer is used whole. The
            // channels are summed and then divided by their number, so the level does not grow
            // with the channel count.
            const auto wanted = (int64_t) (loopVetSettings.featureSeconds * sampleRate);
            const int count = (int) std::clamp<int64_t> (wanted, 0, buffer.getNumSamples());
            std::vector<float> mono ((size_t) count, 0.0f);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::add (mono.data(), buffer.getReadPointer (c), count);
            if (channels > 0)
                juce::FloatVectorOperations::multiply (mono.data(), 1.0f / (float) channels, count);
            sampleFeatures = extractSampleFeatures (mono.data(), count, sampleRate);
        }
        return *sampleFeatures;
    }

private:
    // Not owned: the audio must outlive this object.
    const juce::AudioBuffer<float>& buffer;
    double sampleRate;
    std::optional<double> highFrames;
    std::optional<SampleFeatures> sampleFeatures;
};

bool passesNameAndTempoRules (const PreparedSample& prepared, const juce::File& file,
                              int laneType, double hostBpm)
{
    const auto& cfg = loopVetSettings;
    const auto text = file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName();
    if (hasOddMeterPhrase (text))
        return false;

    // A loop without a tempo skips this rule instead of failing it.
    if (prepared.bpm > 0.0)
    {
        // The tempo the loop will be warped from: its own, or double or half time.
        const double host = std::isfinite (hostBpm) ? std::clamp (hostBpm, cfg.minHostBpm, cfg.maxHostBpm) : cfg.fallbackHostBpm;
        const double loopBpm = foldLoopTempo (prepared.bpm, prepared.bars, host, true).bpm;
        if (std::abs (loopBpm / host - 1.0) > cfg.maxTempoDeviation)
            return false;
    }

    return ! (isDrumOrTopLane (laneType) && hasMelodicPhrase (text));
}

bool soundsLikeItsLane (LoopMeasures& measures, int laneType, int subtype)
{
    const auto& cfg = loopVetSettings;
    // Either the lane type or the sub-type can call for the hat or clap rules, so a lane of type 3
    // with sub-type 11 is judged as hats.
    const bool hatLike = laneType == 2 || subtype == 11 || subtype == 12;
    const bool clapLike = laneType == 1 || subtype == 10;
    const auto& f = measures.features();

    // Invalid features skip the share limits instead of refusing the loop; the frame ratio for
    // hats is measured separately and still applies.
    if (f.valid)
    {
        if (hatLike && (f.lowMidShare > cfg.hatMaxLowMidShare || f.highShare < cfg.hatMinHighShare))
            return false;
        if (clapLike && f.lowShare > cfg.clapMaxLowShare)
            return false;
        // A sub-type lifts the percussion limit: 10 to 12 bring their own rules, 13 to 15 add none
        // here.
        if ((laneType == 3 || laneType == 4) && ! hasSubtype (subtype) && f.lowShare > cfg.percMaxLowShare)
            return false;
    }

    return ! (hatLike && measures.highBandFrames() < cfg.hatMinHighFrames);
}

bool passesLaneTypeRule (const PreparedSample& prepared, LoopMeasures& measures, int laneType)
{
    const auto& cfg = loopVetSettings;
    switch (laneType)
    {
        case 0:
            return measures.highBandFrames() <= cfg.kickMaxHighFrames;
        case 5:
        {
            // The stored key is tested before the audio is measured, so a loop without a confident
            // key costs no analysis at this step.
            if (! (prepared.keyValid && prepared.keyConfidence >= cfg.bassMinKeyConfidence
                   && measures.highBandFrames() <= cfg.bassMaxHighFrames))
                return false;
            const auto& f = measures.features();
            return ! (f.valid && (f.lowMidShare < cfg.bassMinLowMidShare || f.airShare > cfg.bassMaxAirShare));
        }
        case 9:
            return measures.highBandFrames() >= cfg.topMinHighFrames;
        default:
            return true;
    }
}
} // namespace

bool vetPreparedLoop (const PreparedSample& prepared, const juce::File& file,
                      int laneType, int subtype, double hostBpm, bool hostTempoKnown, bool strict)
{
    const auto& cfg = loopVetSettings;
    if (prepared.buffer == nullptr || ! prepared.isLoop)
        return false;

    const auto& buffer = *prepared.buffer;
    const double rate = prepared.sampleRate;
    if (! std::isfinite (rate) || buffer.getNumChannels() < 1
        || buffer.getNumSamples() / std::max (rate, 1.0) < cfg.minSeconds)
        return false;

    // A loop no reading of which can follow the host would play at the wrong speed and pitch.
    if (hostTempoKnown && std::isfinite (hostBpm) && hostBpm > 0.0 && prepared.bpm > 0.0
        && warpTargetBpm (foldLoopTempo (prepared.bpm, prepared.bars, hostBpm, true).bpm, hostBpm, true) <= 0.0)
        return false;

    if (strict && ! passesNameAndTempoRules (prepared, file, laneType, hostBpm))
        return false;

    LoopMeasures measures (buffer, rate);
    if (isDrumOrTopLane (laneType) && countStrongHits (buffer, rate) < cfg.minStrongHits)
        return false;

    // Types 0 and 5 have no rule in soundsLikeItsLane unless the sub-type is 10 to 12, so without
    // one the feature extraction it starts with is skipped.
    const bool soundChecked = (laneType >= 1 && laneType <= 4) || laneType == 9 || (subtype >= 10 && subtype <= 12);
    if (strict && soundChecked && ! soundsLikeItsLane (measures, laneType, subtype))
        return false;

    return passesLaneTypeRule (prepared, measures, laneType);
}

SharedPreparedSample LaneSampleLoader::vetLoopCandidate (int lane, const juce::File& file, bool strict)
{
    try
    {
        auto prepared = loadPreparedSample (lane, file);
        if (prepared == nullptr)
            return {};

        int laneType = lane, subtype = 0;
        {
            // Loading is finished before the lock is taken, so it is held just long enough to copy
            // two values. A negative category leaves the lane's index as its type.
            const juce::ScopedLock lock (laneStore.laneLock);
            const auto& state = laneStore.lanes[(size_t) lane];
            laneType = state.category < 0 ? lane : state.category;
            subtype = state.subtype;
        }

        return vetPreparedLoop (*prepared, file, laneType, subtype, hostBpm.load(), hostTempoKnown.load(), strict)
                   ? prepared : nullptr;
    }
    catch (...)
    {
        return {};
    }
}
