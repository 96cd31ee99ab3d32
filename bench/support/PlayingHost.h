#pragma once

#include "tests/support/ScriptedPlayHead.h"

#include <benchmark/benchmark.h>

#include <chrono>

/** A host transport playing at 124 BPM from the start; the benchmark moves it on after each block. */
struct PlayingHost : ScriptedPlayHead
{
    explicit PlayingHost (double rate)
    {
        bpm = 124.0;
        sampleRate = rate;
    }
};

/** Renders blocks through a prepared processor for as long as the benchmark runs and reports the
    share of one core that real-time playback needs, in percent ("percent_of_realtime"): time per
    block over the block's duration. */
inline void measureProcessBlocks (benchmark::State& state, juce::AudioProcessor& processor, ScriptedPlayHead& host,
                                  double rate, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        host.advance (blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double budgetSeconds = blockSize / rate;
    state.counters["percent_of_realtime"] = 100.0 * elapsed.count() / ((double) state.iterations() * budgetSeconds);
}
