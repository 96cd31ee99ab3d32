#pragma once

#include "engine/BlockRenderer.h"
#include "engine/EngineMeters.h"
#include "engine/GenerationProtocol.h"
#include "engine/HostTransport.h"
#include "engine/LaneSignalChain.h"
#include "engine/PumpTriggerCurves.h"
#include "engine/TransportState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** What a live player reads of the generation worker and writes for the editor. */
struct LivePlayerLinks
{
    GenerationProtocol& generationProtocol;
    EngineMeters& meters;
    std::array<std::atomic<float>, laneCount>& playPosition;
    std::atomic<int32_t>& currentStep;
};

/**
    The lanes played live: everything the audio thread owns (voices, transport, work buffer, pump
    and the lanes' signal chains). prepare() runs off the audio thread; render() is the audio
    thread's and neither allocates nor locks.
*/
class LivePlayer
{
public:
    explicit LivePlayer (const LivePlayerLinks& links);

    /** Sizes the work buffer for blocks of up to maximumBlock samples (at least 8192) and starts
        the voices, transport, pump and chains afresh at the rate. */
    void prepare (double sampleRate, int maximumBlock);

    /** Renders a block of the snapshot into output (cleared by the caller); the clock's
        position fields are filled piece by piece from the host. Unprepared, renders nothing.
        completed is the generation serial read at the start of the block. */
    void render (const EngineSnapshot& snapshot, BlockClock clock, const HostTransport& host, float master,
                 juce::AudioBuffer<float>& output, uint32_t completed);

    /** The lanes' STEREO slots for the next block, rebuilt from the host parameters. */
    std::array<FxSlot, laneCount> stereoSlots {};

private:
    void renderPiece (const EngineSnapshot&, const BlockClock&, float master, juce::AudioBuffer<float>& output,
                      int start, int numSamples, uint32_t completed);

    LivePlayerLinks links;
    std::array<LaneVoice, laneCount> voices;
    TransportState transport;
    double sampleRate = 44100.0;
    juce::AudioBuffer<float> workBuffer;
    std::array<float, laneCount> pumpGain;
    PumpTriggerCurves pumpCurves;
    BlockRenderer voiceRenderer { voices, transport };
    LaneSignalChain signalChain;
};
