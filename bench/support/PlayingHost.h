#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>

/** A host transport playing at a fixed tempo; the benchmark moves it on after each block. */
class PlayingHost : public juce::AudioPlayHead
{
public:
    static constexpr double bpm = 124.0;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }
};

/** Renders blocks through a prepared processor for as long as the benchmark runs and reports the
    share of one core that real-time playback needs, in percent ("percent_of_realtime"): time per
    block over the block's duration. */
inline void measureProcessBlocks (benchmark::State& state, juce::AudioProcessor& processor, PlayingHost& host,
                                  double rate, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        host.ppq += blockSize / rate * PlayingHost::bpm / 60.0;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double budgetSeconds = blockSize / rate;
    state.counters["percent_of_realtime"] = 100.0 * elapsed.count() / ((double) state.iterations() * budgetSeconds);
}
