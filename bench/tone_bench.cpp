// Lane tone stages at 44.1 kHz in 512-sample blocks: the transient shaper, the EQ with eight bells
// and with all 40 bands (48 dB cuts, mid and side sets), a full EQ reconfiguration, and nine
// sounding lanes through processBlock with both stages on and off. "percent_of_realtime" is the
// share of one core that real-time playback needs.
#include "engine/LaneEq.h"
#include "engine/TransientShaper.h"
#include "engine/VantrelAudioProcessor.h"
#include "support/BenchHome.h"
#include "support/BenchLoops.h"
#include "support/PlayingHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int signalBlocks = 64;

/** Drum-like test signal: decaying low hits over soft noise, different in each channel. */
std::vector<float> drumSignal (int channel)
{
    std::vector<float> v ((size_t) (blockSize * signalBlocks));
    juce::Random random (channel + 1);
    for (size_t i = 0; i < v.size(); ++i)
    {
        const double t = (double) (i % 11025) / rate;
        v[i] = (float) (0.7 * std::exp (-t / 0.05) * std::sin (6.2831853 * 70.0 * t) + 0.05 * (random.nextDouble() - 0.5));
    }
    return v;
}

/** Runs a stage over the test signal block by block and reports its share of real time. */
template <typename Stage>
void measureStage (benchmark::State& state, Stage&& processBlock)
{
    auto left = drumSignal (0), right = drumSignal (1);
    auto workLeft = left, workRight = right;
    int block = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const size_t offset = (size_t) (block * blockSize);
        if (block == 0)
        {
            workLeft = left;
            workRight = right;
        }
        processBlock (workLeft.data() + offset, workRight.data() + offset);
        benchmark::DoNotOptimize (workLeft[offset]);
        block = (block + 1) % signalBlocks;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    state.counters["percent_of_realtime"] = 100.0 * elapsed.count() / ((double) state.iterations() * blockSize / rate);
}

TransientShaperSettings busyShaper()
{
    TransientShaperSettings s;
    s.on = true;
    s.clip = true;
    s.out = 3.0f;
    for (int k = 0; k < 4; ++k)
    {
        s.a[k] = 0.7f - 0.4f * (float) k;
        s.s[k] = -0.6f + 0.3f * (float) k;
    }
    return s;
}

EqBandSets eightBells()
{
    auto sets = defaultEqBandSets();
    for (auto& set : sets)
        for (auto& b : set)
            b.on = false;
    for (int b = 0; b < eqBandsPerSet; ++b)
        sets[eqSetStereo][(size_t) b] = EqBand { 80.0f * std::pow (2.0f, (float) b), b % 2 == 0 ? 4.0f : -3.0f, 1.2f, eqBell, 0, 0, true };
    return sets;
}

EqBandSets everyBand()
{
    auto sets = defaultEqBandSets();
    for (auto& set : sets)
    {
        for (size_t b = 1; b + 1 < set.size(); ++b)
            set[b].gainDb = b % 2 == 0 ? 3.0f : -2.5f;
        set.front().on = true;   // the default 48 dB low cut
        set.back() = EqBand { 16000.0f, 0.0f, 0.707f, eqHighCut, 2, 0, true };
    }
    return sets;
}

class ToneBenchProcessor : public VantrelAudioProcessor
{
public:
    /** Nine sounding loops, each lane with both tone stages on or off. */
    void setUpLanes (bool toneOn)
    {
        installWaveLoops (*this, rate, [] (int m, int c, int i) {
            return 0.2f * (float) std::sin (0.013 * (m + 2) * i + c) * (i % 5512 < 600 ? 3.0f : 1.0f);
        });
        const juce::ScopedLock lock (laneStore.laneLock);
        for (auto& lane : laneStore.lanes)
        {
            lane.transientShaper = busyShaper();
            lane.transientShaper.on = toneOn;
            bumpCounter (lane.shaperCounter);
            lane.eqOn = toneOn;
            lane.eqBands = everyBand();
            lane.eqOutDb = 1.5f;
            bumpCounter (lane.eqCounter);
        }
        publishSnapshot();
    }
};

} // namespace

static void BM_ShaperOneLane (benchmark::State& state)
{
    TransientShaper shaper;
    shaper.configure (busyShaper(), 1, rate);
    measureStage (state, [&] (float* l, float* r) { shaper.process (l, r, blockSize); });
}
BENCHMARK (BM_ShaperOneLane)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

static void BM_EqEightBellsOneLane (benchmark::State& state)
{
    LaneEq eq;
    eq.prepare();
    eq.configure (eightBells(), false, 0.0f, 1, rate);
    measureStage (state, [&] (float* l, float* r) { eq.process (l, r, blockSize); });
}
BENCHMARK (BM_EqEightBellsOneLane)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

static void BM_EqAllFortyBandsOneLane (benchmark::State& state)
{
    LaneEq eq;
    eq.prepare();
    eq.configure (everyBand(), true, 1.0f, 1, rate);
    measureStage (state, [&] (float* l, float* r) { eq.process (l, r, blockSize); });
}
BENCHMARK (BM_EqAllFortyBandsOneLane)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

static void BM_EqFullReconfigure (benchmark::State& state)
{
    LaneEq eq;
    eq.prepare();
    const auto sets = everyBand();
    int32_t counter = 0;
    for (auto _ : state)
    {
        eq.configure (sets, true, 1.0f, ++counter, rate);   // a new counter redesigns all 40 bands
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_EqFullReconfigure)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

static void BM_NineLanes (benchmark::State& state, bool toneStagesOn)
{
    BenchHome::get();
    juce::ScopedJuceInitialiser_GUI juce;
    ToneBenchProcessor processor;
    PlayingHost host (rate);
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.setUpLanes (toneStagesOn);

    measureProcessBlocks (state, processor, host, rate, blockSize);
    processor.setPlayHead (nullptr);
}
BENCHMARK_CAPTURE (BM_NineLanes, toneStagesOn, true)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_NineLanes, toneStagesOff, false)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
