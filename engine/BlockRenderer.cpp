/*
 * Turns one block of transport and lane data into voice audio, trigger lists and per-lane
 * activity. render() applies fade requests and change counters first, then compares the transport
 * with the previous block, and then walks the block in segments cut at the sequencer grid. At each
 * segment start, content switches come before step triggers, and triggers before audio. The
 * helpers share `result`, which render() resets per block, and `transport`, which carries beat,
 * last step and expected position into the next block. publishPlayPositions() reads the voices as
 * the last render left them.
 */
#include "engine/BlockRenderer.h"

#include "engine/GrooveTiming.h"
#include "engine/LaneVoiceEvents.h"
#include "engine/LaneVoiceRenderer.h"

using namespace LaneVoiceEvents;

namespace
{
bool anyLaneSolo (const EngineSnapshot& snapshot) noexcept
{
    for (const auto& v : snapshot.lanes)
        if (v.solo)
            return true;
    return false;
}

bool hasSequencedKick (const EngineSnapshot& snapshot) noexcept
{
    for (const auto& v : snapshot.lanes)
        if (v.effectiveCategory == 0 && v.sequencerEnabled && ! v.isLoop && v.frames > 0)
            return true;
    return false;
}

// Mute and solo are the lane's live switches, so they come from the newest view even while
// old content still plays.
bool laneAudible (const LaneView& newest, bool anySolo) noexcept
{
    return ! newest.mute && (! anySolo || newest.solo);
}
} // namespace

const BlockVoiceResult& BlockRenderer::render (const EngineSnapshot& snapshot, const BlockClock& clock,
                                               const PendingLaneRequests& requests, juce::AudioBuffer<float>& work,
                                               int32_t n, bool stereoOutput)
{
    result.length = n;
    result.laneActive.fill (false);
    result.laneEnergy.fill (0.0);
    result.triggers.clear();
    result.kickAvailable = hasSequencedKick (snapshot);

    // Runs before followTransport because a structure change clears transport.wasPlaying, which
    // followTransport then takes as a fresh start within this same block.
    applyPendingRequestsAndCounters (snapshot, requests);

    for (int ch = 0; ch < 2 * laneCount; ++ch)
        juce::FloatVectorOperations::clear (work.getWritePointer (ch), n);

    followTransport (snapshot, clock, n);

    const bool anySolo = anyLaneSolo (snapshot);
    // While stopped, no grid is walked and no step runs: the whole block is one segment, so the
    // voices are still rendered.
    if (! clock.playing)
    {
        result.currentStep = -1;
        renderSegment (snapshot, clock, work, 0, n, anySolo, stereoOutput);
        return result;
    }

    const int32_t stepCount = GrooveTiming::sanitizeStepCount (clock.stepCount);
    // The position moves only by grid.length, so gridPositionAt must return at least 1 and at most
    // the n - s samples it is given.
    for (int32_t s = 0; s < n;)
    {
        // The beat is worked out from the block start for each segment instead of being summed up,
        // so rounding errors do not build up. With startBeat 4, bps 0.00005 and s 1000 it is 4.05.
        const auto grid = GrooveTiming::gridPositionAt (result.startBeat + s * result.bps, result.bps,
                                                        clock.swing, n - s);
        result.currentStep = GrooveTiming::wrapStep (grid.step, stepCount);

        for (int m = 0; m < laneCount; ++m)
            settleWaitingContent (voices[(size_t) m], snapshot.lanes[(size_t) m]);

        // Switching comes before runSteps, which asks soundingView for the lane's content, so a
        // step that falls on the sync point is taken from the view in force after the switch.
        if (GrooveTiming::isSyncPoint (clock.quantize, grid.atStepBoundary, grid.step))
            for (int m = 0; m < laneCount; ++m)
                if (readyToSwitch (voices[(size_t) m]))
                    switchToNewContent (voices[(size_t) m], snapshot.lanes[(size_t) m], requestDone);

        // Compares the unwrapped step, so a boundary met twice runs once, while step 32 after step
        // 31 still counts as new when the pattern wraps. The resets to -1 elsewhere let the same
        // step run again.
        if (grid.atStepBoundary && grid.step != transport.lastStep)
        {
            transport.lastStep = grid.step;
            runSteps (snapshot, clock, grid.step, s, anySolo);
        }

        renderSegment (snapshot, clock, work, s, grid.length, anySolo, stereoOutput);
        s += grid.length;
    }

    // The next block starts here if the host gives no valid position.
    transport.freeRunningBeat = result.startBeat + n * result.bps;
    return result;
}

void BlockRenderer::applyPendingRequestsAndCounters (const EngineSnapshot& snapshot, const PendingLaneRequests& requests)
{
    // The pending lanes are taken once per new serial. Bit m stands for lane m, so a mask of 5
    // starts the fade on lanes 0 and 2. Without a protocol the serial still counts as seen, but no
    // lane fades.
    if (requests.requestSerial != muteSerialSeen)
    {
        muteSerialSeen = requests.requestSerial;
        const uint32_t mask = requests.protocol != nullptr ? requests.protocol->takePendingLanes() : 0u;
        for (int m = 0; m < laneCount; ++m)
            if ((mask >> m) & 1u)
                beginPendingFade (voices[(size_t) m]);
    }

    // A new structure starts the song over: beat zero, no last step, and voices restarted by
    // followTransport if the clock is playing.
    if (snapshot.structureCounter != lastStructureCounter)
    {
        lastStructureCounter = snapshot.structureCounter;
        transport.freeRunningBeat = 0.0;
        transport.lastStep = -1;
        transport.wasPlaying = false;
    }
    // A sequencer change only forgets the last step; the beat and the transport state run on.
    if (snapshot.sequencerCounter != lastSequencerCounter)
    {
        lastSequencerCounter = snapshot.sequencerCounter;
        transport.lastStep = -1;
    }

    for (int m = 0; m < laneCount; ++m)
        applyChangeCounters (voices[(size_t) m], snapshot.lanes[(size_t) m]);

    // After the counters, so that a lane whose new content arrived with the completion is known
    // to be waiting for its switch and stays silent until then.
    requestDone = GrooveTiming::serialReached (requests.completedSerial, muteSerialSeen);
    // This holds in every block with no request outstanding, so endPendingFade is also called for
    // voices that have no fade under way.
    if (requestDone)
        for (auto& voice : voices)
            endPendingFade (voice);
}

void BlockRenderer::followTransport (const EngineSnapshot& snapshot, const BlockClock& clock, int32_t n)
{
    result.bps = GrooveTiming::beatsPerSample (clock.bpm, clock.sampleRate);
    result.startBeat = clock.positionValid ? clock.ppq : transport.freeRunningBeat;

    // A jump can only be told when both the previous and the current block had a valid host
    // position.
    const bool jumped = clock.positionValid && transport.expectedPositionValid
                     && GrooveTiming::hostJumped (clock.ppq, transport.expectedPosition, n, result.bps);

    if (clock.playing && (! transport.wasPlaying || jumped))
    {
        // Forgetting the last step lets a host loop that lands on the same step number trigger it
        // again.
        transport.lastStep = -1;
        for (int m = 0; m < laneCount; ++m)
            restartForTransportStart (voices[(size_t) m], snapshot.lanes[(size_t) m]);
    }
    else if (! clock.playing)
    {
        // startBeat was read above, so without a host position the first stopped block still
        // carries the beat where playback ended; later ones carry 0.
        transport.freeRunningBeat = 0.0;
        transport.lastStep = -1;
        for (auto& voice : voices)
            silenceForTransportStop (voice);
    }

    transport.wasPlaying = clock.playing;
    transport.expectedPositionValid = clock.positionValid;
    // Where the next block should begin if the host plays straight on; hostJumped compares it with
    // the next ppq.
    transport.expectedPosition = result.startBeat + n * result.bps;
}

void BlockRenderer::runSteps (const EngineSnapshot& snapshot, const BlockClock& clock, int64_t step,
                              int32_t sampleInBlock, bool anySolo)
{
    for (int m = 0; m < laneCount; ++m)
    {
        auto& voice = voices[(size_t) m];
        const auto& newest = snapshot.lanes[(size_t) m];
        // Pattern, length and category come from the content that sounds, while mute and solo come
        // from the newest view.
        const auto& v = soundingView (voice, newest);

        StepContext context;
        context.patternStep = GrooveTiming::patternStep (step, v.patternLength, clock.stepCount);
        context.bpm = clock.bpm;
        context.sampleRate = clock.sampleRate;
        context.audible = laneAudible (newest, anySolo);

        // The pump hears every sequenced hit, muted or not.
        if (hasAudio (v) && v.playbackEnabled && v.sequencerEnabled && ! v.isLoop
            && v.steps[(size_t) context.patternStep] != 0)
        {
            // sampleInBlock counts from the block start, not from the segment. A category 0 lane
            // reports its hit twice, under its own index and in the shared kick list.
            result.triggers.add (m, sampleInBlock);
            if (v.effectiveCategory == 0)
                result.triggers.add (TriggerLists::autoKickList, sampleInBlock);
        }

        // Called for every lane on every step, hit or not; the voice code gets the audible flag
        // and decides for itself.
        applyStep (voice, v, context);
    }
}

void BlockRenderer::renderSegment (const EngineSnapshot& snapshot, const BlockClock& clock, juce::AudioBuffer<float>& work,
                                   int32_t start, int32_t length, bool anySolo, bool stereoOutput)
{
    SegmentContext segment;
    segment.blockStartBeat = result.startBeat;
    segment.start = start;
    segment.length = length;
    segment.bps = result.bps;
    segment.hostPlaying = clock.playing;
    segment.sampleRate = clock.sampleRate;
    segment.stepCount = GrooveTiming::sanitizeStepCount (clock.stepCount);
    segment.stereoOutput = stereoOutput;

    for (int m = 0; m < laneCount; ++m)
    {
        const auto& newest = snapshot.lanes[(size_t) m];
        // The segment context is shared by the lanes, so this field must be set anew before each
        // voice is rendered.
        segment.audible = laneAudible (newest, anySolo);

        LaneVoiceOutput out;
        // The pointers are to the block start; segment.start carries the offset. Lane 3 writes to
        // channels 6 and 7.
        renderVoiceSegment (voices[(size_t) m], newest, segment, work.getWritePointer (2 * m),
                            work.getWritePointer (2 * m + 1), out);
        // A block may have several segments, so activity is or-ed and energy summed until render()
        // clears them.
        result.laneActive[(size_t) m] = result.laneActive[(size_t) m] || out.active;
        result.laneEnergy[(size_t) m] += out.energy;
    }
}

void BlockRenderer::publishPlayPositions (const EngineSnapshot& snapshot,
                                          std::array<std::atomic<float>, laneCount>& positions) const noexcept
{
    for (int m = 0; m < laneCount; ++m)
    {
        const auto& voice = voices[(size_t) m];
        // The position belongs to the content that sounds, which is the old one while it waits.
        const auto& v = soundingView (voice, snapshot.lanes[(size_t) m]);
        // The division is reached only for a voice with audio. Position 12000 of 48000 frames
        // gives 0.25.
        const float p = voice.playing && hasAudio (v) ? (float) (voice.position / v.frames) : -1.0f;
        // Relaxed order is enough, as each position is read by itself and guards no other data.
        positions[(size_t) m].store (p, std::memory_order_relaxed);
    }
}
