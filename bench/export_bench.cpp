// Offline render, transform, pitch and MIDI export costs. Goals: nine-lane mix of 16 beats at
// 120 BPM <= 150 ms; 256 beats at 40 BPM (16.9 M frames) <= 10 s and <= 600 MB extra memory;
// 1024-point fftInPlace <= 25 us; estimatePitchYin <= 200 us; nine-lane MIDI export of 16 beats
// at 120 BPM <= 2 s.
#include "engine/VantrelAudioProcessor.h"
#include "generation/OfflineRenderer.h"
#include "generation/PitchEstimation.h"
#include "support/BenchHome.h"
#include "support/LaneSetUp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>

namespace
{
constexpr double rate = 44100.0;

SharedAudioBuffer toneBuffer (int frames, double hz, int channels)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer->setSample (c, i, 0.3f * (float) (std::sin (6.283185307 * hz * i / rate) * std::exp (-2.0 * i / frames)));
    return buffer;
}

/** Drum one-shots with busy patterns on lanes 0..4 and loops of loopBars on 5..8; with
    everyStage, every lane has its shaper, EQ, insert effects, delay, reverb and pump on. */
template <typename Lane>
void fillGroove (Lane& lane, int m, int loopBars, bool everyStage)
{
    const bool loop = m >= 5;
    lane.isLoop = loop;
    lane.loopBars = loopBars;
    lane.sampleRate = rate;
    lane.sequencerEnabled = ! loop;
    lane.patternLength = 16;
    for (int s = 0; s < maxSteps; ++s)
    {
        lane.steps[(size_t) s] = (uint8_t) (s % (m + 1) == 0 || s % 4 == 2 ? 1 : 0);
        lane.stepVel[(size_t) s] = (uint8_t) (80 + 7 * (s % 5));
    }
    lane.pan = (m - 4) * 0.1f;
    if (! everyStage)
        return;
    lane.eqOn = true;
    lane.transientShaper.on = true;
    lane.transientShaper.a[0] = 0.5f;
    for (auto& slot : lane.fxSlots)
        slot.on = true;
    lane.pump = { true, 0.5f, 0.5f, 1, -1 };
}

OfflineRenderInput grooveInput (int loopBars, double bpm, bool everyStage)
{
    OfflineRenderInput input;
    input.bpm = bpm;
    input.swing = 0.3f;
    for (int m = 0; m < laneCount; ++m)
    {
        auto& v = input.lanes[(size_t) m];
        fillGroove (v, m, loopBars, everyStage);
        v.sample = toneBuffer (v.isLoop ? (int) std::lround (loopBars * 4 * 60.0 / bpm * rate) : (int) (0.4 * rate),
                               55.0 * (m + 1), v.isLoop ? 2 : 1);
        v.frames = v.sample->getNumSamples();
        v.effectiveCategory = m;
    }
    return input;
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

/** The groove of fillGroove with tone buffers, put into a processor's lanes. */
void fillLane (LaneState& lane, int m)
{
    fillGroove (lane, m, 4, false);
    lane.playBuffer = toneBuffer (lane.isLoop ? (int) (8 * rate) : (int) (0.4 * rate), 55.0 * (m + 1), lane.isLoop ? 2 : 1);
}
} // namespace

static void BM_RenderMixWorstCase (benchmark::State& state)
{
    const auto input = grooveInput (64, 40.0, state.range (0) != 0);   // 256 beats at 40 BPM
    const double before = peakResidentMegabytes();
    for (auto _ : state)
    {
        juce::AudioBuffer<float> out;
        renderOfflineLanes (input, -1, false, out, nullptr);
        benchmark::DoNotOptimize (out.getReadPointer (0));
        state.counters["frames"] = out.getNumSamples();
    }
    state.counters["extra_peak_MB"] = peakResidentMegabytes() - before;
}
BENCHMARK (BM_RenderMixWorstCase)->Arg (0)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_RenderMixSixteenBeats (benchmark::State& state)
{
    const auto input = grooveInput (4, 120.0, state.range (0) != 0);
    for (auto _ : state)
    {
        juce::AudioBuffer<float> out;
        renderOfflineLanes (input, -1, false, out, nullptr);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
}
// Argument 1: every stage of every lane on, the cost of the DSP stages themselves.
BENCHMARK (BM_RenderMixSixteenBeats)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void BM_FftInPlace1024 (benchmark::State& state)
{
    std::vector<std::complex<float>> x (1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = { (float) std::sin (0.1 * (double) i), 0.0f };
    const auto input = x;
    for (auto _ : state)
    {
        x = input;
        fftInPlace (x);
        benchmark::DoNotOptimize (x.data());
    }
}
BENCHMARK (BM_FftInPlace1024)->Unit (benchmark::kMicrosecond);

static void BM_EstimatePitchYin (benchmark::State& state)
{
    std::vector<float> x (11025);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (6.283185307 * 110.0 * (double) i / 11025.0);
    for (auto _ : state)
        benchmark::DoNotOptimize (estimatePitchYin (x, 11025.0, 2000));
}
BENCHMARK (BM_EstimatePitchYin)->Unit (benchmark::kMicrosecond);

static void BM_ExportMidiNineLanes (benchmark::State& state)
{
    BenchHome::get();
    juce::ScopedJuceInitialiser_GUI juce;
    LaneSetUpProcessor processor;
    processor.hostBpm.store (120.0);
    processor.setUpLanes (fillLane);
    const auto target = BenchHome::get().folder.getChildFile ("groove.mid");
    for (auto _ : state)
    {
        int notes = 0;
        benchmark::DoNotOptimize (processor.exportMidi (target, -1, &notes));
        state.counters["notes"] = notes;
    }
}
BENCHMARK (BM_ExportMidiNineLanes)->Unit (benchmark::kMillisecond)->Iterations (3);
