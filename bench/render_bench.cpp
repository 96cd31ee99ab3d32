// One processBlock of 512 samples at 44.1 kHz with all nine lanes sounding: stereo loops on the
// melodic and top lanes, sequenced one-shots with swing, velocities and micro-delays on the drums.
#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

class BenchProcessor : public VantrelAudioProcessor
{
public:
    void setUpGroove()
    {
        const juce::ScopedLock lock (laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            auto& lane = lanes[(size_t) m];
            const bool loop = m >= 5;
            const int frames = loop ? (int) (rate * 4 * 60.0 / 124.0) * (m == 6 ? 2 : 1) : (int) (rate * 0.4);
            auto buffer = std::make_shared<juce::AudioBuffer<float>> (loop ? 2 : 1, frames);
            for (int c = 0; c < buffer->getNumChannels(); ++c)
                for (int i = 0; i < frames; ++i)
                    buffer->setSample (c, i, 0.3f * (float) std::sin (0.01 * (m + 1) * i + c));
            lane.playBuffer = buffer;
            lane.isLoop = loop;
            lane.loopBars = m == 6 ? 2 : 1;
            lane.sampleRate = m == 3 ? 48000.0 : rate;
            lane.semitones = m == 4 ? 3 : 0;
            lane.sequencerEnabled = ! loop;
            lane.patternLength = 16;
            for (int s = 0; s < maxSteps; ++s)
            {
                lane.steps[(size_t) s] = (uint8_t) (s % (m + 1) == 0 || s % 4 == 2 ? 1 : 0);
                lane.stepVel[(size_t) s] = (uint8_t) (80 + 7 * (s % 5));
                lane.stepDelay[(size_t) s] = (uint8_t) (m == 2 ? 20 : 0);
            }
            lane.pan = (m - 4) * 0.1f;
            lane.fadeOut = m == 1 ? 0.3f : 0.0f;
            bumpCounter (lane.restartCounter);
        }
        bumpCounter (sequencerCounter);
        publishSnapshot();
    }
};

class Host : public juce::AudioPlayHead
{
public:
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (124.0);
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        return info;
    }
};
} // namespace

static void BM_ProcessBlockNineLanes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    BenchProcessor processor;
    Host host;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.swing.store (0.4f);
    processor.setUpGroove();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        host.ppq += blockSize / rate * 124.0 / 60.0;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    processor.setPlayHead (nullptr);

    // Share of one core that real-time playback needs, in percent: time per block over the
    // block's duration.
    const double budgetSeconds = blockSize / rate;
    state.counters["percent_of_realtime"] = 100.0 * elapsed.count() / ((double) state.iterations() * budgetSeconds);
}
BENCHMARK (BM_ProcessBlockNineLanes)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
