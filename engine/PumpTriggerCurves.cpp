/*
 * Works out which sources the active pumps listen to, gathers their trigger offsets for the block
 * and turns them into ramps of beats since the last trigger. The distance in samplesSinceTrigger
 * carries each ramp across block borders. prepare() must come first, since build() refuses a block
 * longer than the curves it sized.
 */
#include "engine/PumpTriggerCurves.h"

#include "engine/SidechainPump.h"

#include <cmath>

void PumpTriggerCurves::prepare (int maxBlockSize)
{
    for (auto& c : curves)
        c.assign ((size_t) std::max (maxBlockSize, 0), 0.0f);
    reset();
}

void PumpTriggerCurves::reset() noexcept
{
    samplesSinceTrigger.fill (noTrigger);
    onsetDetectors.fill ({});
    built.fill (false);
    lists.clear();
}

const float* PumpTriggerCurves::curve (int source) const noexcept
{
    // The unsigned cast turns a negative source into a large number, so one comparison rejects
    // both -1 and 11.
    if ((unsigned) source >= (unsigned) pumpTriggerSources || ! built[(size_t) source])
        return nullptr;
    return curves[(size_t) source].data();
}

void PumpTriggerCurves::build (const EngineSnapshot& snapshot, const BlockVoiceResult& voices,
                               const juce::AudioBuffer<float>& work, bool playing, double bpm, double sampleRate) noexcept
{
    // Cleared before the early return below, so a refused block leaves curve() returning null
    // instead of an older ramp.
    built.fill (false);
    const int n = voices.length;

    std::array<bool, pumpTriggerSources> needed {};
    bool anyNeeded = false;
    for (const auto& v : snapshot.lanes)
        if (pumpIsActive (v.pump))
            anyNeeded = needed[(size_t) pumpSourceIndex (clampPumpSettings (v.pump))] = true;

    // Writing the rate test as a negated comparison makes it catch NaN as well as zero and
    // negative rates.
    if (! anyNeeded || n <= 0 || (size_t) n > curves[0].size() || work.getNumChannels() < 2 * laneCount
        || work.getNumSamples() < n || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    lists = voices.triggers;
    if (! playing)
        samplesSinceTrigger.fill (noTrigger);

    for (int t = 0; t < laneCount; ++t)
    {
        auto& detector = onsetDetectors[(size_t) t];
        const auto& v = snapshot.lanes[(size_t) t];
        if (! needed[(size_t) t] || ! v.isLoop)
        {
            // One-shot sources keep the sequencer's step hits; only a loop needs the detector.
            detector = {};
            continue;
        }
        if (! playing || ! voices.laneActive[(size_t) t])
            continue;   // a silent loop keeps its envelopes and gives no trigger

        // Overwrites the step hits copied from the voices, so a loop triggers by its onsets alone.
        lists.counts[(size_t) t] = detectOnsetTriggers (detector, work.getReadPointer (2 * t), work.getReadPointer (2 * t + 1),
                                                        n, sampleRate, lists.offsets[(size_t) t].data(), TriggerLists::capacity);
    }

    if (playing)
    {
        const double endBeat = voices.startBeat + n * voices.bps;
        if (needed[TriggerLists::hostBeatList])
            addBeatTriggers (voices.startBeat, endBeat, voices.bps, n, lists, TriggerLists::hostBeatList);
        if (needed[TriggerLists::autoKickList] && ! voices.kickAvailable)
            addBeatTriggers (voices.startBeat, endBeat, voices.bps, n, lists, TriggerLists::autoKickList);
    }

    // At 120 bpm and 48000 Hz this is 24000; a tempo that is zero, negative or NaN counts as 120.
    const double samplesPerBeat = std::max (60.0 / (bpm > 0.0 ? bpm : 120.0) * sampleRate, 1.0);
    for (int t = 0; t < pumpTriggerSources; ++t)
    {
        if (needed[(size_t) t])
            fillCurve (t, n, samplesPerBeat);
        else
            samplesSinceTrigger[(size_t) t] = noTrigger;
    }
}

void PumpTriggerCurves::fillCurve (int t, int n, double samplesPerBeat) noexcept
{
    const auto& offsets = lists.offsets[(size_t) t];
    const int count = lists.counts[(size_t) t];
    float* out = curves[(size_t) t].data();
    const double beatsPerSample = 1.0 / samplesPerBeat;

    double x = samplesSinceTrigger[(size_t) t];
    int next = 0;
    for (int i = 0; i < n; ++i)
    {
        // Offsets come in ascending order; equal ones (two kick lanes on one step) count once.
        while (next < count && offsets[(size_t) next] <= i)
            if (offsets[(size_t) next++] == i)
                x = 0.0;
        // With x at 100 and offsets 3 and 3, samples 0 to 5 hold 100, 101, 102, 0, 1 and 2, each
        // divided by samplesPerBeat.
        out[i] = (float) (x * beatsPerSample);
        x += 1.0;
    }
    // Already the distance for the next block's first sample: a trigger at sample 1 of a 4-sample
    // block leaves 3.
    samplesSinceTrigger[(size_t) t] = std::min (x, noTrigger);
    built[(size_t) t] = true;
}
