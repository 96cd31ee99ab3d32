/*
 * Plays the lanes live by cutting each host block into pieces that fit the work buffer. For each
 * piece the voices are rendered into that buffer, trigger curves are built from it, and the signal
 * chain produces the output. prepare has to run first, since it sizes the buffer and resets state
 * that render carries from piece to piece. The current step and play positions go out through the
 * links.
 */
#include "engine/LivePlayer.h"

namespace
{
constexpr int minimumWorkBlock = 8192;
}

LivePlayer::LivePlayer (const LivePlayerLinks& playerLinks) : links (playerLinks)
{
    // A std::array member of floats starts uninitialised, so the gains are set to 1 before first
    // use.
    pumpGain.fill (1.0f);
}

void LivePlayer::prepare (double newSampleRate, int maximumBlock)
{
    const int n = juce::jmax (minimumWorkBlock, maximumBlock);
    sampleRate = newSampleRate;

    pumpCurves.prepare (n);
    pumpGain.fill (1.0f);

    if (workBuffer.getNumChannels() != 2 * laneCount || workBuffer.getNumSamples() != n)
        workBuffer.setSize (2 * laneCount, n);
    // Written here: a fresh buffer's pages are not yet mapped, and the first block would fault them in.
    for (int ch = 0; ch < workBuffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (workBuffer.getWritePointer (ch), n);

    signalChain.prepare (sampleRate);

    transport = {};
    links.currentStep.exchange (-1);
    // The voices' last-seen change counters are kept, so a trigger or restart already handled is
    // not taken for a new one at the next block.
    for (auto& v : voices)
    {
        v.position = 0.0;
        v.playing = v.triggered = v.previousActive = false;
        v.crossfadeRemaining = 0;
        v.contentWaiting = false;
    }
    for (auto& p : links.playPosition)
        p = -1.0f;
}

void LivePlayer::render (const EngineSnapshot& snapshot, BlockClock clock, const HostTransport& host, float master,
                         juce::AudioBuffer<float>& output, uint32_t completed)
{
    const int piece = workBuffer.getNumSamples();
    // A piece size of 0 would also keep the loop below from ever advancing.
    if (piece <= 0)
        return;

    clock.bpm = host.bpm;
    clock.playing = host.playing;
    clock.sampleRate = sampleRate;

    // A block longer than prepared is rendered in pieces of the prepared size, so the audio
    // thread never has to grow the work buffer.
    const int n = output.getNumSamples();
    // With 8192 prepared, 20000 samples become pieces of 8192, 8192 and 3616, each with the host
    // position moved on to its own start.
    for (int start = 0; start < n; start += piece)
    {
        const auto at = host.advancedBy (start, sampleRate);
        clock.positionValid = at.positionValid;
        clock.ppq = at.ppq;
        renderPiece (snapshot, clock, master, output, start, std::min (piece, n - start), completed);
    }
}

void LivePlayer::renderPiece (const EngineSnapshot& snapshot, const BlockClock& clock, float master,
                              juce::AudioBuffer<float>& output, int start, int numSamples, uint32_t completed)
{
    PendingLaneRequests requests;
    requests.requestSerial = links.generationProtocol.requestSerial();
    requests.completedSerial = completed;
    requests.protocol = &links.generationProtocol;

    const int outputChannels = std::min (output.getNumChannels(), 2);
    const auto& block = voiceRenderer.render (snapshot, clock, requests, workBuffer, numSamples, outputChannels > 1);
    links.currentStep.exchange (block.currentStep);

    // The curves are built after the voices have filled the work buffer and before the signal
    // chain is handed it.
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

    // A mono output has no channel 1, so the second pointer repeats channel 0.
    std::array<float*, 2> out { output.getWritePointer (0, start),
                                output.getWritePointer (outputChannels > 1 ? 1 : 0, start) };
    signalChain.process (snapshot, block, workBuffer, out.data(), outputChannels, inputs, links.meters);
    voiceRenderer.publishPlayPositions (snapshot, links.playPosition);
}
