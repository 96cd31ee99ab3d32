// Offline render, transform, pitch and MIDI export costs. Goals: nine-lane mix of 16 beats at
// 120 BPM <= 150 ms; 256 beats at 40 BPM (16.9 M frames) <= 10 s and <= 600 MB extra memory;
// 1024-point fftInPlace <= 25 us; estimatePitchYin <= 200 us; nine-lane MIDI export of 16 beats
// at 120 BPM <= 2 s, of 8 bars <= 1 s; note extraction of one 8-bar lane reported.
#include "engine/VantrelAudioProcessor.h"
#include "generation/NoteExtraction.h"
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

/** The groove of fillGroove with tone buffers of the given bars at 120 BPM, put into a processor's lanes. */
void fillLane (LaneState& lane, int m, int bars)
{
    fillGroove (lane, m, bars, false);
    lane.playBuffer = toneBuffer (lane.isLoop ? (int) (bars * 2 * rate) : (int) (0.4 * rate), 55.0 * (m + 1), lane.isLoop ? 2 : 1);
}

/** Eight bars at 124 BPM of what a lane plays: a saw bass line in sixteenths at 70 % length
    (BASS), held three-note saw chords of a bar each (SYNTH), or a noise-and-sine drum loop in
    sixteenths (TOP LOOP). */
std::vector<float> eightBarLane (int32_t laneType)
{
    const double sixteenth = 15.0 / 124.0;
    std::vector<float> x ((size_t) (128 * sixteenth * rate), 0.0f);
    uint32_t noise = 1;
    const auto saw = [] (double hz, int64_t k) { const double p = hz * (double) k / rate; return 2.0 * (p - std::floor (p)) - 1.0; };
    for (int step = 0; step < 128; ++step)
    {
        const auto start = (int64_t) (step * sixteenth * rate);
        if (laneType == 5)
        {
            const double hz = 55.0 * std::pow (2.0, (double) ((step * 5) % 12) / 12.0);
            for (int64_t k = 0; k < (int64_t) (0.7 * sixteenth * rate); ++k)
                x[(size_t) (start + k)] += (float) (0.4 * saw (hz, k));
        }
        else if (laneType == 6 && step % 16 == 0)
        {
            for (int note : { 0, 4, 7 })
                for (int64_t k = 0; k < (int64_t) (15.5 * sixteenth * rate); ++k)
                    x[(size_t) (start + k)] += (float) (0.15 * saw (261.63 * std::pow (2.0, (note + step / 16 % 3) / 12.0), k));
        }
        else if (laneType == 9)
            for (int64_t k = 0; k < (int64_t) (0.1 * rate) && start + k < (int64_t) x.size(); ++k)
            {
                noise = noise * 1664525u + 1013904223u;
                const double white = (double) (noise >> 8) / (double) (1u << 23) - 1.0;
                const double body = step % 4 == 0 ? std::sin (6.283185307 * 55.0 * (double) k / rate) : 0.0;
                x[(size_t) (start + k)] += (float) (std::exp (-(double) k / (0.02 * rate)) * (0.6 * body + 0.3 * white));
            }
    }
    return x;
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
    const auto bars = (int) state.range (0);
    processor.setUpLanes ([bars] (LaneState& lane, int m) { fillLane (lane, m, bars); });
    const auto target = BenchHome::get().folder.getChildFile ("groove.mid");
    for (auto _ : state)
    {
        int notes = 0;
        benchmark::DoNotOptimize (processor.exportMidi (target, -1, &notes));
        state.counters["notes"] = notes;
    }
}
// Argument: the bars of the loop lanes (4: 16 beats at 120 BPM; 8: eight bars).
BENCHMARK (BM_ExportMidiNineLanes)->Arg (4)->Arg (8)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_ExtractNotesEightBars (benchmark::State& state)
{
    const auto laneType = (int32_t) state.range (0);
    const auto x = eightBarLane (laneType);
    for (auto _ : state)
    {
        const auto notes = extractNotes (x, rate, laneType, {}, 124.0, nullptr);
        state.counters["notes"] = (double) notes.size();
    }
}
// Argument: the lane type (5 BASS line, 6 SYNTH chords, 9 TOP LOOP).
BENCHMARK (BM_ExtractNotesEightBars)->Arg (5)->Arg (6)->Arg (9)->Unit (benchmark::kMillisecond);
