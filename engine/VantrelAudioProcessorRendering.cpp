#include "engine/VantrelAudioProcessor.h"

#include "engine/HostTransport.h"

#include <cmath>

void VantrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // First, so that a request finished during this block is seen no earlier than the next one,
    // and always together with the snapshot that carries its result.
    const uint32_t completed = generationProtocol.completedSerial();

    buffer.clear();
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.getNumChannels() <= 0)
        return;

    const auto host = HostTransport::fromPlayHead (getPlayHead(), hostBpm.load());
    if (host.tempoReported)
        hostTempoKnown.store (true);
    hostBpm.exchange (host.bpm);
    hostPlaying.exchange (host.playing);
    beatPhase.store (host.beatPhase());

    if (isNonRealtime() && offlineStartArmed.load (std::memory_order_relaxed))
        waitForFinalContent();

    const ScopedSnapshotRead read (laneStore.snapshotHandoff());
    const auto* snapshot = read.get();
    // Unprepared, there is no work buffer to render into; a host always prepares first.
    const int piece = workBuffer.getNumSamples();
    if (snapshot == nullptr || piece <= 0)
        return;

    BlockClock clock;
    clock.bpm = host.bpm;
    clock.playing = host.playing;
    clock.sampleRate = sampleRate;
    clock.stepCount = grooveSettings.stepCount();
    clock.swing = grooveSettings.swing();
    clock.quantize = grooveSettings.generateQuantize();
    const float master = grooveSettings.masterGain();

    for (int lane = 0; lane < laneCount; ++lane)
        stereoSlots[(size_t) lane] = stereoSlotFromHostParameters (lane);

    // A block longer than prepared is rendered in pieces of the prepared size, so the audio
    // thread never has to grow the work buffer.
    for (int start = 0; start < n; start += piece)
    {
        const auto at = host.advancedBy (start, sampleRate);
        clock.positionValid = at.positionValid;
        clock.ppq = at.ppq;
        renderPiece (*snapshot, clock, master, buffer, start, std::min (piece, n - start), completed);
    }
}

void VantrelAudioProcessor::renderPiece (const EngineSnapshot& snapshot, const BlockClock& clock, float master,
                                         juce::AudioBuffer<float>& output, int start, int numSamples, uint32_t completed)
{
    PendingLaneRequests requests;
    requests.requestSerial = generationProtocol.requestSerial();
    requests.completedSerial = completed;
    requests.protocol = &generationProtocol;

    const int outputChannels = std::min (output.getNumChannels(), 2);
    const auto& block = voiceRenderer.render (snapshot, clock, requests, workBuffer, numSamples, outputChannels > 1);
    currentStep.exchange (block.currentStep);

    pumpCurves.build (snapshot, block, workBuffer, clock.playing, clock.bpm, sampleRate);
    std::array<const float*, pumpTriggerSources> curves {};
    for (size_t t = 0; t < curves.size(); ++t)
        curves[t] = pumpCurves.curve ((int) t);

    ChainInputs inputs;
    inputs.sampleRate = sampleRate;
    inputs.bpm = clock.bpm;
    inputs.masterGain = master;
    inputs.stereoSlots = &stereoSlots;
    inputs.pumpGains = pumpGain.data();
    inputs.triggerCurves = curves.data();

    std::array<float*, 2> out { output.getWritePointer (0, start),
                                output.getWritePointer (outputChannels > 1 ? 1 : 0, start) };
    signalChain.process (snapshot, block, workBuffer, out.data(), outputChannels, inputs, meters);
    voiceRenderer.publishPlayPositions (snapshot, playPosition);
}

void VantrelAudioProcessor::installPreparedSampleForTesting (int laneIndex, const PreparedSample& sample)
{
    if (! isValidLane (laneIndex))
        return;

    const juce::ScopedLock lock (laneStore.laneLock);
    auto& lane = laneStore.lanes[(size_t) laneIndex];
    lane.playBuffer = sample.buffer;
    lane.sourceBuffer = sample.buffer;
    lane.prepared = sample.isLoop ? sample.buffer : nullptr;
    lane.sampleRate = sample.sampleRate;
    lane.isLoop = sample.isLoop;
    lane.loopBars = std::max (sample.bars, 1);
    lane.fileBpm = sample.bpm;
    lane.name = sample.fileName;
    lane.overviewMin = sample.overviewMin;
    lane.overviewMax = sample.overviewMax;
    lane.trimStart = 0.0f;
    lane.trimEnd = 1.0f;
    lane.fadeIn = lane.fadeOut = 0.0f;
    bumpCounter (lane.restartCounter);
    publishSnapshot();
}
