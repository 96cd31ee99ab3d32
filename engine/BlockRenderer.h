#pragma once

#include "engine/GenerationProtocol.h"
#include "engine/LaneView.h"
#include "engine/TransportState.h"
#include "engine/TriggerLists.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Transport and sequencer settings of one block (or one piece of a long block). */
struct BlockClock
{
    double bpm = 128.0;          // already clamped
    bool playing = false;
    bool positionValid = false;
    double ppq = 0.0;            // host position of the first sample, when valid
    double sampleRate = 44100.0;
    int32_t stepCount = 32;
    float swing = 0.0f;
    int32_t quantize = 3;        // switch point of new content: 0 sixteenth, 1 beat, 2 bar, 3 at once
};

/** The generation worker's side of the pending-lane fade, read once per block. */
struct PendingLaneRequests
{
    uint32_t requestSerial = 0;
    uint32_t completedSerial = 0;           // read first in the block
    GenerationProtocol* protocol = nullptr;
};

/** What the voice half of a block leaves for the lane chains, the pump and the meters. */
struct BlockVoiceResult
{
    double startBeat = 0.0;
    double bps = 0.0;
    int32_t length = 0;
    int32_t currentStep = -1;                 // step of the last segment, -1 while stopped
    bool kickAvailable = false;               // a sequenced one-shot kick lane with audio exists
    std::array<bool, laneCount> laneActive {};
    std::array<double, laneCount> laneEnergy {};
    TriggerLists triggers;
};

/**
    The first half of a block: pending-generation fades, change counters, host transport, the
    swung sixteenth sequencer with its sync points, and every lane's voice rendered segment by
    segment into two work channels (lane m: channels 2m and 2m + 1). Audio thread only.
*/
class BlockRenderer
{
public:
    BlockRenderer (std::array<LaneVoice, laneCount>& laneVoices, TransportState& transportState) noexcept
        : voices (laneVoices), transport (transportState) {}

    /** Renders the voices of n samples; `work` holds at least n samples on 18 channels. */
    const BlockVoiceResult& render (const EngineSnapshot& snapshot, const BlockClock& clock,
                                    const PendingLaneRequests& requests, juce::AudioBuffer<float>& work,
                                    int32_t n, bool stereoOutput);

    const BlockVoiceResult& lastBlock() const noexcept { return result; }

    /** Read position of each playing voice as a fraction of its audio, -1 for silent lanes. */
    void publishPlayPositions (const EngineSnapshot& snapshot, std::array<std::atomic<float>, laneCount>& positions) const noexcept;

private:
    void applyPendingRequestsAndCounters (const EngineSnapshot&, const PendingLaneRequests&);
    void followTransport (const EngineSnapshot&, const BlockClock&, int32_t n);
    void runSteps (const EngineSnapshot&, const BlockClock&, int64_t step, int32_t sampleInBlock, bool anySolo);
    void renderSegment (const EngineSnapshot&, const BlockClock&, juce::AudioBuffer<float>& work,
                        int32_t start, int32_t length, bool anySolo, bool stereoOutput);

    std::array<LaneVoice, laneCount>& voices;
    TransportState& transport;
    uint32_t muteSerialSeen = 0;
    bool requestDone = true;
    int32_t lastStructureCounter = 0;
    int32_t lastSequencerCounter = 0;
    BlockVoiceResult result;
};
