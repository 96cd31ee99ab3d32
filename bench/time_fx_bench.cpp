// The time effects and the groove motion on the audio thread, as a share of one core (the time a
// block takes over the block's duration, in percent), at 44.1 kHz and 96 kHz with 512-sample
// blocks: DELAY, REVERB and the pump of one lane, the trigger curve of one source, nine lanes whose
// tails have ended against nine plain lanes, whole blocks with every lane stage on in all nine
// lanes (also at 192 kHz, and block by block at 96 kHz with 32-sample blocks) and with the groove
// GENERATE ALL makes from the demo pack, and preparing for playback.
#include "support/BenchHome.h"
#include "support/PlayingHost.h"
#include "demopack/DemoPackWriter.h"
#include "engine/SidechainPump.h"
#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 512;

/** The thread's own CPU time in seconds: waits for a core do not count in it. */
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Runs one block per iteration and reports the share of one core that real time needs: over
    the whole run ("percent_of_core"), and the median block in wall time and in the thread's own
    CPU time, which a few slow blocks (a page touched first, a core taken away) do not move. */
template <typename Block>
void measureBlocks (benchmark::State& state, double rate, Block&& block)
{
    std::vector<double> seconds, cpuSeconds;
    seconds.reserve ((size_t) state.max_iterations);
    cpuSeconds.reserve ((size_t) state.max_iterations);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        const double cpuStarted = threadCpuSeconds();
        const auto blockStarted = std::chrono::steady_clock::now();
        block();
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - blockStarted).count());
        cpuSeconds.push_back (threadCpuSeconds() - cpuStarted);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const double budget = blockSize / rate;
    state.counters["percent_of_core"] = 100.0 * elapsed.count() / ((double) state.iterations() * budget);
    const auto medianPercent = [budget] (std::vector<double>& times) {
        std::nth_element (times.begin(), times.begin() + (std::ptrdiff_t) (times.size() / 2), times.end());
        return 100.0 * times[times.size() / 2] / budget;
    };
    state.counters["median_percent"] = medianPercent (seconds);
    state.counters["cpu_median_percent"] = medianPercent (cpuSeconds);
}

struct NoiseBlock
{
    std::vector<float> left, right, sourceLeft, sourceRight;

    NoiseBlock() : left (blockSize), right (blockSize), sourceLeft (blockSize), sourceRight (blockSize)
    {
        juce::Random random (3);
        for (int i = 0; i < blockSize; ++i)
        {
            sourceLeft[(size_t) i] = random.nextFloat() - 0.5f;
            sourceRight[(size_t) i] = random.nextFloat() - 0.5f;
        }
    }

    void refill()
    {
        std::copy (sourceLeft.begin(), sourceLeft.end(), left.begin());
        std::copy (sourceRight.begin(), sourceRight.end(), right.begin());
    }
};

/** Runs a lane stage on one block of noise per iteration. */
template <typename Stage>
void measureLaneStage (benchmark::State& state, double rate, Stage&& stage)
{
    NoiseBlock audio;
    measureBlocks (state, rate, [&] {
        audio.refill();
        stage (audio.left.data(), audio.right.data());
        benchmark::DoNotOptimize (audio.left.data());
    });
}

FxSlot switchedOn (int module)
{
    auto slot = defaultFxSlot (module);
    slot.on = true;
    return slot;
}

class BenchProcessor : public VantrelAudioProcessor
{
public:
    /** Nine sounding lanes: loops on the melodic and top lanes, sequenced one-shots on the drums. */
    void setUpGroove (double rate)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            auto& lane = laneStore.lanes[(size_t) m];
            const bool loop = m >= 5;
            const int frames = loop ? (int) (rate * 4 * 60.0 / 124.0) : (int) (rate * 0.4);
            auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    buffer->setSample (c, i, 0.3f * (float) std::sin (0.01 * (m + 1) * i + c));
            lane.playBuffer = buffer;
            lane.isLoop = loop;
            lane.sampleRate = rate;
            lane.sequencerEnabled = ! loop;
            for (int s = 0; s < maxSteps; ++s)
                lane.steps[(size_t) s] = (uint8_t) (s % 4 == m % 4 ? 1 : 0);
            bumpCounter (lane.restartCounter);
        }
        bumpCounter (laneStore.sequencerCounter);
        publishSnapshot();
    }

    /** Every stage of a lane on: shaper with its clipper, all EQ bands, all six effect slots, pump. */
    void switchEveryStageOn()
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            auto& lane = laneStore.lanes[(size_t) m];
            lane.transientShaper.on = true;
            lane.transientShaper.clip = true;
            for (int k = 0; k < 4; ++k)
            {
                lane.transientShaper.a[k] = 0.3f;
                lane.transientShaper.s[k] = -0.2f;
            }
            lane.eqOn = true;
            for (auto& set : lane.eqBands)
                for (auto& band : set)
                {
                    band.on = true;
                    band.gainDb = 3.0f;
                }
            for (int module = 0; module < fxModuleCount; ++module)
                lane.fxSlots[(size_t) module] = switchedOn (module);
            lane.pump = PumpSettings { true, 0.6f, 0.5f, m % 8, m == 5 ? -1 : (m + 1) % 10 };
        }
        publishSnapshot();
    }

    /** DELAY and REVERB on, nothing else, and no lane sounding. */
    void silenceWithTimeEffects (bool effectsOn)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (auto& lane : laneStore.lanes)
        {
            lane.playBuffer = nullptr;
            lane.pump.on = false;
            lane.fxSlots[fxDelay].on = lane.fxSlots[fxReverb].on = effectsOn;
            bumpCounter (lane.restartCounter);
        }
        publishSnapshot();
    }

    void switchStereoOnThroughHostParameters()
    {
        for (int m = 0; m < laneCount; ++m)
            pushStereoSlotToHostParameters (m, switchedOn (fxStereo), false);
    }

    /** Prepared for a host, nine sounding lanes with every stage on. */
    void playEveryStage (ScriptedPlayHead& host, double rate, int block)
    {
        setPlayHead (&host);
        prepareToPlay (rate, block);
        setUpGroove (rate);
        switchEveryStageOn();
        switchStereoOnThroughHostParameters();
    }
};

/** What every benchmark that builds a processor needs first: a private HOME and the framework. */
struct ProcessorSetting
{
    const BenchHome& home = BenchHome::get();
    juce::ScopedJuceInitialiser_GUI juce;
};

/** Gives the calling thread first-in-first-out real-time scheduling, as hosts give their audio
    thread; false (the thread left as it was) where the system does not allow it. */
bool enterRealtimePriority()
{
    sched_param priority {};
    priority.sched_priority = 50;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
}

/** Plays blocks of a prepared processor against a running host. */
void measureProcessor (benchmark::State& state, VantrelAudioProcessor& processor, ScriptedPlayHead& host, double rate)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    measureBlocks (state, rate, [&] {
        processor.processBlock (buffer, midi);
        host.advance (blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
    processor.setPlayHead (nullptr);
}
} // namespace

static void BM_DelayOneLane (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    DelayStage delay;
    delay.prepare (rate);
    const auto slot = switchedOn (fxDelay);
    measureLaneStage (state, rate, [&] (float* left, float* right) { delay.process (left, right, blockSize, slot, 124.0); });
}
BENCHMARK (BM_DelayOneLane)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

static void BM_ReverbOneLane (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    ReverbStage reverb;
    reverb.prepare (rate);
    const auto slot = switchedOn (fxReverb);
    measureLaneStage (state, rate, [&] (float* left, float* right) { reverb.process (left, right, blockSize, slot); });
}
BENCHMARK (BM_ReverbOneLane)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

static void BM_PumpOneLane (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    std::vector<float> curve (blockSize);
    for (int i = 0; i < blockSize; ++i)
        curve[(size_t) i] = (float) (i % 200) / 400.0f;   // a trigger every 200 samples: always ducking
    float gain = 1.0f;
    const PumpSettings pump { true, 0.6f, 0.5f, 0, -1 };
    measureLaneStage (state, rate, [&] (float* left, float* right) {
        processLanePump (&gain, left, right, curve.data(), blockSize, pump, rate);
    });
}
BENCHMARK (BM_PumpOneLane)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

// One source in use: a loop lane's onsets (the dearest source: the detector runs on its audio).
static void BM_TriggerCurveOneSource (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    PumpTriggerCurves curves;
    curves.prepare (blockSize);
    EngineSnapshot snapshot;
    snapshot.lanes[5].pump = PumpSettings { true, 0.6f, 0.5f, 0, 6 };
    snapshot.lanes[6].isLoop = true;
    BlockVoiceResult voices;
    voices.length = blockSize;
    voices.bps = 124.0 / (rate * 60.0);
    voices.laneActive[6] = true;
    juce::AudioBuffer<float> work (2 * laneCount, blockSize);
    work.clear();
    juce::Random random (5);
    for (int i = 0; i < blockSize; ++i)
        work.setSample (12, i, random.nextFloat() * (i % 128 < 8 ? 1.0f : 0.01f));
    measureBlocks (state, rate, [&] {
        curves.build (snapshot, voices, work, true, 124.0, rate);
        voices.startBeat += blockSize * voices.bps;
        benchmark::DoNotOptimize (curves.curve (6));
    });
}
BENCHMARK (BM_TriggerCurveOneSource)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);

// Nine silent lanes with DELAY and REVERB on, long after their tails ended, against nine silent
// lanes without them: the tails must cost next to nothing once they have decayed.
static void BM_NineSilentLanes (benchmark::State& state)
{
    const ProcessorSetting setting;
    const double rate = 44100.0;
    BenchProcessor processor;
    PlayingHost host (rate);
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.silenceWithTimeEffects (state.range (0) != 0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int tailBlocks = (int) (35.0 * rate / blockSize);   // beyond the longest tail
    for (int b = 0; b < tailBlocks; ++b)
        processor.processBlock (buffer, midi);
    measureProcessor (state, processor, host, rate);
}
BENCHMARK (BM_NineSilentLanes)->ArgName ("timeEffects")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// Every lane stage there is (shaper, EQ bands, every effect slot, pump) on in all nine sounding lanes.
static void BM_EveryStageNineLanes (benchmark::State& state)
{
    const ProcessorSetting setting;
    const double rate = (double) state.range (0);
    BenchProcessor processor;
    PlayingHost host (rate);
    processor.playEveryStage (host, rate, blockSize);
    measureProcessor (state, processor, host, rate);
}
BENCHMARK (BM_EveryStageNineLanes)->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// A tracking setting: 96 kHz, 32-sample blocks, every stage on, one minute of blocks played as a
// host's audio thread plays them: each block due at its own time, on a thread of real-time
// priority when the system grants it ("realtime_priority" 1; 0 when it ran at normal priority).
// Played back to back, a real-time thread would be held off by the system's real-time throttling,
// which a host's thread, idle between blocks, never meets. Reports the median, 99th-percentile and
// longest block as a share of the block's real time, and how many blocks took longer than their
// real time; the same again ("cpu_") in the thread's own CPU time, which waits for a core do not
// inflate.
static void BM_EveryStageTracking96k32 (benchmark::State& state)
{
    const ProcessorSetting setting;
    constexpr double rate = 96000.0;
    constexpr int block = 32;
    BenchProcessor processor;
    PlayingHost host (rate);
    processor.playEveryStage (host, rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocks = (int) (60.0 * rate / block);
    std::vector<double> seconds ((size_t) blocks), cpuSeconds ((size_t) blocks);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (block / rate));
    const auto playBlocks = [&] {
        const auto first = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            std::this_thread::sleep_until (first + b * period);
            const double cpuStarted = threadCpuSeconds();
            const auto started = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            seconds[(size_t) b] = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            cpuSeconds[(size_t) b] = threadCpuSeconds() - cpuStarted;
            host.advance (block);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };
    bool realtime = false;
    for (auto _ : state)
    {
        std::thread audioThread ([&] {
            realtime = enterRealtimePriority();
            playBlocks();
        });
        audioThread.join();
    }
    processor.setPlayHead (nullptr);

    const double budget = block / rate;
    const auto report = [&state, budget] (std::vector<double>& times, const std::string& prefix) {
        const auto overruns = std::count_if (times.begin(), times.end(), [budget] (double s) { return s > budget; });
        std::sort (times.begin(), times.end());
        state.counters[prefix + "median_percent"] = 100.0 * times[times.size() / 2] / budget;
        state.counters[prefix + "p99_percent"] = 100.0 * times[times.size() * 99 / 100] / budget;
        state.counters[prefix + "max_percent"] = 100.0 * times.back() / budget;
        state.counters[prefix + "overruns"] = (double) overruns;
    };
    report (seconds, "");
    report (cpuSeconds, "cpu_");
    state.counters["realtime_priority"] = realtime ? 1.0 : 0.0;
}
BENCHMARK (BM_EveryStageTracking96k32)->Unit (benchmark::kMillisecond)->Iterations (1);

// The shipped defaults: the groove GENERATE ALL makes from the demo pack.
static void BM_DefaultGrooveAfterGenerateAll (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const ProcessorSetting setting;
    const auto pack = setting.home.folder.getChildFile ("demo");
    if (! pack.isDirectory())
        DemoPackWriter (124.0).write (pack);

    VantrelAudioProcessor processor;
    PlayingHost host (rate);
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.hostBpm = 124.0;
    processor.hostTempoKnown = true;
    processor.addPackIndexAndGenerate (pack);
    while (processor.generationProtocol.completedSerial() != processor.generationProtocol.requestSerial())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    measureProcessor (state, processor, host, rate);
}
BENCHMARK (BM_DefaultGrooveAfterGenerateAll)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond)->MinTime (1.0);

// The first call in a fresh process, as a host makes it after loading the plug-in: run this one
// alone (--benchmark_filter=FirstPrepare), or freed memory of earlier benchmarks hides its cost.
static void BM_FirstPrepareToPlay96k (benchmark::State& state)
{
    const ProcessorSetting setting;
    VantrelAudioProcessor processor;
    for (auto _ : state)
        processor.prepareToPlay (96000.0, blockSize);
}
BENCHMARK (BM_FirstPrepareToPlay96k)->Unit (benchmark::kMillisecond)->Iterations (1);

static void BM_PrepareToPlay48k (benchmark::State& state)
{
    const ProcessorSetting setting;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<VantrelAudioProcessor>();
        state.ResumeTiming();
        processor->prepareToPlay (48000.0, blockSize);
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PrepareToPlay48k)->Unit (benchmark::kMillisecond)->Iterations (10);
