// The insert effects at 44.1 kHz in 512-sample blocks: each stage alone on one lane, and whole
// processBlock calls with nine sounding loop lanes, once with FILTER, SATURATOR, COMPRESSOR and
// STEREO on in every lane and once with every slot off.
#include "engine/CompressorStage.h"
#include "engine/FilterStage.h"
#include "engine/SaturatorStage.h"
#include "engine/StereoStage.h"
#include "engine/VantrelAudioProcessor.h"
#include "support/BenchHome.h"
#include "support/BenchLoops.h"
#include "tests/support/FxSlotFixtures.h"
#include "tests/support/ScriptedPlayHead.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
// Times the insert effects in two ways: runStage drives a single stage on a fixed block of noisy
// sine, and runNineLanes drives a whole processor with loops in its lanes. Both create a
// RealtimeShare right before the benchmark loop and let it go out of scope right after, so set-up
// stays out of its figures. Its destructor turns the elapsed times into shares of the audio's
// duration, using the rate and block size that the processing also uses.
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

// Counts the calling thread only, so work done on other threads does not show up. Only the
// difference between two readings has a meaning.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Times a benchmark loop and reports the share of one core that real-time playback needs, in
    percent, by the wall clock and by the thread's CPU time (steadier on a busy machine). */
struct RealtimeShare
{
    benchmark::State& state;
    // Both clocks start when the object is made from { state }, so it must be declared as the last
    // thing before the loop.
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    double cpuStart = threadCpuSeconds();

    ~RealtimeShare()
    {
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        // One iteration is one block, 512 / 44100 = 11.61 ms of audio. With 1,000 iterations that
        // is 11.61 s, so a loop that took 0.116 s reports 1 percent.
        const double audioSeconds = (double) state.iterations() * blockSize / rate;
        state.counters["percent_of_realtime"] = 100.0 * wall.count() / audioSeconds;
        state.counters["percent_cpu"] = 100.0 * (threadCpuSeconds() - cpuStart) / audioSeconds;
    }
};

// Stage needs prepare (rate) and an in-place process (left, right, count, slot).
template <typename Stage>
void runStage (benchmark::State& state, const FxSlot& slot)
{
    Stage stage;
    stage.prepare (rate);
    juce::Random random (3);
    std::vector<float> sourceL (blockSize), sourceR (blockSize), left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // The right channel has a phase offset of 0.3 and its own noise, so the two sides differ
        // and a stereo stage has something to work on. The fixed seed gives the same input on
        // every run.
        sourceL[(size_t) i] = 0.5f * (float) std::sin (0.05 * i) + 0.1f * (random.nextFloat() - 0.5f);
        sourceR[(size_t) i] = 0.5f * (float) std::sin (0.05 * i + 0.3) + 0.1f * (random.nextFloat() - 0.5f);
    }

    const RealtimeShare share { state };
    for (auto _ : state)
    {
        // The stage overwrites its buffers, so the input is restored on each pass; otherwise the
        // effect would be applied to its own output again and again. The copy is part of the
        // measured time.
        std::copy (sourceL.begin(), sourceL.end(), left.begin());
        std::copy (sourceR.begin(), sourceR.end(), right.begin());
        stage.process (left.data(), right.data(), blockSize, slot);
        benchmark::DoNotOptimize (left.data());
    }
}

void runNineLanes (benchmark::State& state, bool insertsOn)
{
    BenchHome::get();
    juce::ScopedJuceInitialiser_GUI juce;
    VantrelAudioProcessor processor;
    ScriptedPlayHead host;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    // Each lane gets its own pitch: at 44.1 kHz lane 0 is a sine of about 70 Hz and lane 8 one of
    // about 632 Hz. The channel number shifts the phase by one radian.
    installWaveLoops (processor, rate, [] (int lane, int c, int i) { return 0.3f * (float) std::sin (0.01 * (lane + 1) * i + c); });
    if (insertsOn)
        for (int lane = 0; lane < laneCount; ++lane)
            for (int module : { fxSaturator, fxCompressor, fxFilter, fxStereo })
                processor.setLaneFxSlot (lane, module, slotWith (module, {}));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    {
        // The inner block ends the measurement here, before the play head is cleared and the peak
        // is stored.
        const RealtimeShare share { state };
        for (auto _ : state)
        {
            processor.processBlock (buffer, midi);
            // The host moves on by exactly the samples just processed, so successive blocks
            // continue the timeline.
            host.advance (blockSize);
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }
    }
    // The host was declared after the processor and is destroyed before it, so the pointer must be
    // cleared first.
    processor.setPlayHead (nullptr);
    state.counters["output_peak"] = peak;   // proof that the lanes sound
}
} // namespace

static void BM_Saturator (benchmark::State& state) { runStage<SaturatorStage> (state, slotWith (fxSaturator, {})); }
static void BM_Compressor (benchmark::State& state) { runStage<CompressorStage> (state, slotWith (fxCompressor, { { 0, -30.0f } })); }
static void BM_FilterLp24 (benchmark::State& state) { runStage<FilterStage> (state, slotWith (fxFilter, { { 0, 1.0f }, { 1, 2000.0f } })); }
static void BM_StereoAutoFix (benchmark::State& state) { runStage<StereoStage> (state, slotWith (fxStereo, {})); }
// Parameter 5 at zero is the only difference from BM_StereoAutoFix, so the gap between the two
// results is the cost of what it switches.
static void BM_StereoNoAutoFix (benchmark::State& state) { runStage<StereoStage> (state, slotWith (fxStereo, { { 5, 0.0f } })); }
static void BM_NineLanesAllInsertsOn (benchmark::State& state) { runNineLanes (state, true); }
// The baseline for the case above: the same loops and blocks with no slot set, so the difference
// is what the inserts add.
static void BM_NineLanesAllSlotsOff (benchmark::State& state) { runNineLanes (state, false); }

BENCHMARK (BM_Saturator)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_Compressor)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_FilterLp24)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_StereoAutoFix)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_StereoNoAutoFix)->Unit (benchmark::kMicrosecond)->MinTime (1.0);
BENCHMARK (BM_NineLanesAllInsertsOn)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_NineLanesAllSlotsOff)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
