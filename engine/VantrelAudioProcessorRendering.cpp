/*
 * Renders one audio block from the lanes' published snapshot, and lets tests put a sample into a
 * lane. The block reads the transport, stores it for the other threads, waits if an offline render
 * has just begun, then hands snapshot, clock and STEREO slots to the live player. The test path
 * edits the lane under the lane lock and publishes, so the audio side meets the change only
 * through a snapshot.
 */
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
    // The stored tempo went into the transport read above and the result is stored back, so each
    // block passes its tempo on to the next.
    hostBpm.exchange (host.bpm);
    hostPlaying.exchange (host.playing);
    beatPhase.store (host.beatPhase());

    // Must come before the snapshot is taken below, or the first offline block would play lanes
    // from before the wait.
    if (isNonRealtime() && offlineStartArmed.load (std::memory_order_relaxed))
        waitForFinalContent();

    const ScopedSnapshotRead read (laneStore.snapshotHandoff());
    const auto* snapshot = read.get();
    if (snapshot == nullptr)
        return;

    BlockClock clock;
    clock.stepCount = grooveSettings.stepCount();
    clock.swing = grooveSettings.swing();
    clock.quantize = grooveSettings.generateQuantize();

    for (int lane = 0; lane < laneCount; ++lane)
        player.stereoSlots[(size_t) lane] = stereoSlotFromHostParameters (lane);

    player.render (*snapshot, clock, host, grooveSettings.masterGain(), buffer, completed);
}

void VantrelAudioProcessor::installPreparedSampleForTesting (int laneIndex, const PreparedSample& sample)
{
    if (! isValidLane (laneIndex))
        return;

    const juce::ScopedLock lock (laneStore.laneLock);
    auto& lane = laneStore.lanes[(size_t) laneIndex];
    lane.playBuffer = sample.buffer;
    lane.sourceBuffer = sample.buffer;
    // One-shots get null here; only a loop keeps its prepared audio beside the play buffer.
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
    // Bumped under the same lock as the fields and before publishing, so one snapshot carries both
    // the new sample and its restart.
    bumpCounter (lane.restartCounter);
    publishSnapshot();
}
