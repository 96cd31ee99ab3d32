#pragma once

#include "library/PreparedSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** What the "LOOP lane" log line tells of one loop render. */
struct LoopRenderReport
{
    int lane = 0;
    juce::String fileName;
    int32_t bars = 0;
    double fileBpm = 0.0;
    double hostBpm = 0.0;
    bool hostTempoKnown = false;
    bool rendered = false;
    double targetBpm = 0.0;
    double semis = 0.0;
    double alignMs = 0.0;
    juce::String residual { "n/a" };

    // The thread's warp statistics right after the render.
    int32_t driftState = 0;
    double closedLoopFirstMs = -1.0, closedLoopBestMs = -1.0, biasFixMs = 0.0;
    double driftMaxMs = 0.0, driftMedianMs = 0.0;

    /** Copies the calling thread's warp statistics. */
    void takeWarpStatistics() noexcept;
};

/** The "LOOP lane" log line. */
juce::String formatLoopLaneLine (const LoopRenderReport& report);

/** How far a loop's hits lie from the sixteenths of bpm, for the log: the mean offset in ms and
    the counts of strong hits and of those more than 2 ms off. "n/a" for a loop too short to
    measure or without a tempo. */
juce::String measureLoopResidual (const juce::AudioBuffer<float>& loop, double sampleRate, double bpm);

/** Replaces the file with a 24-bit WAV of the whole buffer; failures are ignored. */
void writeDebugWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

/** The folder of the debug dumps, beside the index cache; dumping is on while it holds ON.txt. */
juce::File loopDumpFolder();

/** Writes a lane's source, render (when there is one) and facts to the dump folder while the
    marker exists. Never throws; a failure ends the dump silently. */
void dumpLoopRender (int lane, const PreparedSample& prepared,
                     const juce::AudioBuffer<float>* rendered, double hostBpm) noexcept;
