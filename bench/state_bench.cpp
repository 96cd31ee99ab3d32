// Plug-in state costs. Goals: a save with no audio blocks <= 10 ms and <= 100 KB; nine edited
// 8-bar loops: save <= 2 s with the lane lock held <= 50 ms, restore <= 1 s without sample loads;
// a restore that loads nine cold 4-bar loops <= 2 s; getLaneWaveform <= 20 us with the lock free.
#include "demopack/DemoPackWriter.h"
#include "engine/VantrelAudioProcessor.h"
#include "engine/EditOp.h"
#include "library/WaveOverview.h"
#include "support/BenchHome.h"
#include "support/LaneSetUp.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr double rate = 44100.0;
constexpr double bpm = 124.0;

// Counts four beats to a bar and rounds to the nearest frame: 8 bars at 124 BPM are 32 beats,
// about 15.48 s, which gives 682839 frames.
int framesOfBars (int bars)
{
    return (int) std::lround (bars * 4 * 60.0 / bpm * rate);
}

// Stereo noise between -0.25 and 0.25. The same seed gives the same samples, so runs are
// comparable, and different seeds give unrelated audio.
SharedAudioBuffer noiseBuffer (int frames, juce::int64 seed)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            buffer->setSample (c, i, 0.5f * random.nextFloat() - 0.25f);
    return buffer;
}

class StateProcessor : public LaneSetUpProcessor
{
public:
    /** Every lane an 8-bar loop whose played audio differs from its source, with a two-op log. */
    void editNineLoops()
    {
        // The source seeds 0 to 8 and the played seeds 100 to 108 never meet, so no two of the
        // eighteen buffers are alike.
        setUpLanes ([] (LaneState& lane, int m) {
            lane.isLoop = true;
            lane.loopBars = 8;
            lane.sourceBuffer = noiseBuffer (framesOfBars (8), m);
            lane.playBuffer = noiseBuffer (framesOfBars (8), 100 + m);
            // Taken from the played buffer, not the source, so the overview matches what the lane
            // sounds like.
            computeWaveOverview (*lane.playBuffer, lane.overviewMin, lane.overviewMax);
            // The log is written straight into the lane and no edit is run; playBuffer keeps its
            // own noise. activeOps equals the log's length, so both entries count as applied.
            EditOp reverse;
            reverse.type = editOpReverse;
            reverse.a = 0.25;
            reverse.b = 0.5;
            lane.editOps = { reverse, reverse };
            lane.activeOps = 2;
        });
    }

    /** The longest the lane lock was held while work ran on this thread, seen by a thread that
        keeps taking it. */
    template <typename Work>
    double longestLockWaitMs (Work&& work)
    {
        // The result is an estimate from outside the lock. A hold that starts while the watcher
        // sleeps is seen short by up to that sleep, and a very brief one can be missed. Delays in
        // scheduling the watcher count as waiting.
        std::atomic<bool> done { false };
        std::atomic<double> longest { 0.0 };
        std::thread watcher ([&] {
            while (! done.load())
            {
                const auto asked = std::chrono::steady_clock::now();
                {
                    // The lock is released at once, so the watcher hardly holds up the work it
                    // observes.
                    const juce::ScopedLock lock (laneStore.laneLock);
                }
                const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - asked;
                // Only the watcher writes longest, so a separate load and store cannot lose an
                // update.
                if (waited.count() > longest.load())
                    longest = waited.count();
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });
        work();
        done = true;
        // Joining before the read lets the watcher finish its last wait and record it.
        watcher.join();
        return longest.load();
    }
};

juce::MemoryBlock stateOf (VantrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** Nine 4-bar loops named as packs name them, one per lane, written once; with a state naming them. */
const juce::MemoryBlock& coldLoopsState()
{
    // A static initialiser runs once, so later calls reuse the same files and state. The first
    // call renders and writes all nine loops and belongs outside timed code.
    static const juce::MemoryBlock state = [] {
        using Sound = DemoPackWriter::Sound;
        // The position in the table is the lane index. Root 9 goes with the names that carry Am,
        // and -1 with those that name no key.
        const struct { const char* name; Sound sound; int root; } loops[laneCount] = {
            { "Bench_124_Kick_Loop", Sound::kick, -1 },           { "Bench_124_Clap_Loop", Sound::clap, -1 },
            { "Bench_124_Hat_Loop", Sound::closedHat, -1 },       { "Bench_124_Perc_Loop", Sound::perc, -1 },
            { "Bench_124_Shaker_Loop", Sound::shaker, -1 },       { "Bench_124_Am_Bass_Loop", Sound::bassLine, 9 },
            { "Bench_124_Am_Synth_Loop", Sound::synthChords, 9 }, { "Bench_124_Am_Vocal_Loop", Sound::vocal, 9 },
            { "Bench_124_Top_Loop", Sound::fullDrums, -1 },
        };
        const auto folder = BenchHome::get().folder.getChildFile ("Cold Loops").getChildFile ("Loops");
        folder.createDirectory();
        const DemoPackWriter writer (bpm, rate);
        juce::XmlElement root ("VANTREL_LIBRARY");
        root.setAttribute ("stateVersion", 14);
        for (int m = 0; m < laneCount; ++m)
        {
            const DemoPackWriter::Entry entry { "", loops[m].sound, true, 4, loops[m].root, true };
            const auto audio = writer.render (entry);
            const auto file = folder.getChildFile (juce::String (loops[m].name) + ".wav");
            // The writer takes ownership of the stream. Both are destroyed at the end of each
            // pass, which completes the WAV header and closes the file before a restore reads it.
            std::unique_ptr<juce::AudioFormatWriter> wav (juce::WavAudioFormat().createWriterFor (
                new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
            wav->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
            // Each lane gets only its channel and file path, with no audio, so a restore has to
            // read the file.
            auto* tune = root.createNewChildElement ("TUNE");
            tune->setAttribute ("channel", m);
            tune->setAttribute ("samplePath", file.getFullPathName());
        }
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }();
    return state;
}

/** Tells a processor the host tempo, as a playing host does before a project loads. */
void hearTempo (VantrelAudioProcessor& processor)
{
    processor.hostBpm = bpm;
    processor.hostTempoKnown = true;
}
} // namespace

static void BM_SaveWithoutAudio (benchmark::State& state)
{
    BenchHome::get();
    StateProcessor processor;
    size_t bytes = 0;
    for (auto _ : state)
        bytes = stateOf (processor).getSize();
    state.counters["KB"] = (double) bytes / 1024.0;
}
BENCHMARK (BM_SaveWithoutAudio)->Unit (benchmark::kMillisecond);

static void BM_SaveNineEditedLoops (benchmark::State& state)
{
    BenchHome::get();
    StateProcessor processor;
    processor.editNineLoops();
    double lockMs = 0.0;
    size_t bytes = 0;
    // Keeps the worst wait of all iterations, while bytes holds the last save's size. The measured
    // time also includes starting and joining the watcher thread.
    for (auto _ : state)
        lockMs = std::max (lockMs, processor.longestLockWaitMs ([&] { bytes = stateOf (processor).getSize(); }));
    state.counters["lock_held_ms"] = lockMs;
    state.counters["MB"] = (double) bytes / 1048576.0;
}
BENCHMARK (BM_SaveNineEditedLoops)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_RestoreNineEditedLoops (benchmark::State& state)
{
    BenchHome::get();
    StateProcessor source;
    source.editNineLoops();
    // Saved once before the loop from a separate processor, so only the restore is timed. The
    // second and third restores replace lanes that the first one filled.
    const auto blob = stateOf (source);
    StateProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
}
BENCHMARK (BM_RestoreNineEditedLoops)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_RestoreNineColdLoops (benchmark::State& state)
{
    BenchHome::get();
    const auto& blob = coldLoopsState();
    for (auto _ : state)
    {
        state.PauseTiming();
        // A new processor for each iteration starts with empty lanes. Building and destroying it
        // happen while the timer is paused.
        auto processor = std::make_unique<VantrelAudioProcessor>();
        // The tempo has to be set before the restore starts, so that it is already known when the
        // loops load.
        hearTempo (*processor);
        state.ResumeTiming();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        state.PauseTiming();
        // Checks the last lane as a sample of the nine; without this, a restore that loaded
        // nothing would pass as a very fast one.
        if (! processor->getLaneInfo (8).isLoop)
            state.SkipWithError ("the loops did not load");
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_RestoreNineColdLoops)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_GetLaneWaveform (benchmark::State& state)
{
    BenchHome::get();
    StateProcessor processor;
    processor.editNineLoops();
    // No other thread takes the lane lock here, so this is the cost without waiting.
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getLaneWaveform (4));
}
BENCHMARK (BM_GetLaneWaveform)->Unit (benchmark::kMicrosecond);
