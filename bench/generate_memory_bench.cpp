// Resident memory of one instance while a user auditions grooves from a pack of long loops: a pack of
// 50 stereo loops of 40 s (and the demo pack's one-shots) is written to a private HOME, indexed, and
// GENERATE ALL is pressed 30 times, a second of audio played after each, with the host at the pack's
// tempo (the loops play as they are) or at another (every loop is stretched). Reports the resident
// set before the first press, after the last, and the largest it reached before the first press
// (indexing and the first groove) and in all (in MB), and the mean time of a press with its second
// of audio (the price of the bound on the work in flight; it follows the machine's load). Run one
// case alone (--benchmark_filter=GenerateAllMemory/hostBpm:124, or :120) so no other
// case's heap is counted.
#include "support/BenchHome.h"
#include "support/PlayingHost.h"
#include "demopack/DemoPackWriter.h"
#include "engine/VantrelAudioProcessor.h"
#include "generation/GrooveGenerator.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>

namespace
{
constexpr double packBpm = 120.0;
constexpr int longLoopBars = 20;   // 40 s at 120 BPM
constexpr int longLoopCount = 50;

/** The demo pack's loops, each made 40 s long in as many variants as it takes to reach 50 files,
    and its one-shots as they are. */
void writeLongLoopPack (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    const auto write = [&] (const juce::File& file, const juce::AudioBuffer<float>& audio) {
        file.getParentDirectory().createDirectory();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
            return;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 44100.0, (unsigned) audio.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return;
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    };

    int written = 0;
    for (int variant = 1; written < longLoopCount; ++variant)
    {
        const DemoPackWriter pack (packBpm, 44100.0, 7 + variant);
        for (auto entry : pack.entries())
        {
            if (! entry.isLoop)
            {
                if (variant == 1)
                    write (folder.getChildFile (entry.relativePath), pack.render (entry));
                continue;
            }
            if (written == longLoopCount)
                break;
            entry.bars = longLoopBars;
            entry.relativePath = entry.relativePath.replace ("_01.wav", "_" + juce::String (variant * 2 - 1).paddedLeft ('0', 2) + ".wav")
                                                   .replace ("_02.wav", "_" + juce::String (variant * 2).paddedLeft ('0', 2) + ".wav");
            write (folder.getChildFile (entry.relativePath), pack.render (entry));
            ++written;
        }
    }
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / 1.0e6;
}

double peakResidentMegabytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1.0e3;   // kilobytes on Linux
}

/** What holds the audio: each buffer counted once, under the first holder that has it. */
struct HeldAudio : VantrelAudioProcessor
{
    void report (benchmark::State& state)
    {
        while (std::strcmp (generationProtocol.stage(), "idle") != 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        std::set<const juce::AudioBuffer<float>*> seen;
        double megabytes = 0.0;
        const auto add = [&] (const juce::AudioBuffer<float>* buffer) {
            if (buffer != nullptr && seen.insert (buffer).second)
                megabytes += (double) buffer->getNumChannels() * buffer->getNumSamples() * sizeof (float) / 1.0e6;
        };
        const auto held = [&] (const char* name, auto&& visit) {
            megabytes = 0.0;
            visit();
            state.counters[name] = megabytes;
        };

        const juce::ScopedLock lock (laneStore.laneLock);
        held ("lanes_mb", [&] {
            for (const auto& lane : laneStore.lanes)
                for (const auto* buffer : { &lane.playBuffer, &lane.sourceBuffer, &lane.prepared })
                    add (buffer->get());
        });
        held ("history_mb", [&] {
            for (const auto& lane : laneStore.lanes)
                for (const auto& entry : lane.contentUndo)
                    for (const auto* buffer : { &entry.playBuffer, &entry.sourceBuffer, &entry.prepared })
                        add (buffer->get());
        });
        held ("cache_mb", [&] {
            sampleLibrary.preparedSamples.forEach ([&] (const SharedPreparedSample& sample) { add (sample->buffer.get()); });
        });
        held ("prefetched_mb", [&] {
            for (const auto& pick : grooveGenerator().memory.prefetched.picks)
            {
                add (pick.rendered.get());
                if (pick.prepared != nullptr)
                    add (pick.prepared->buffer.get());
            }
        });
    }
};
} // namespace

static void BM_GenerateAllMemory (benchmark::State& state)
{
    const auto& home = BenchHome::get();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto pack = home.folder.getChildFile ("long-loops");
    writeLongLoopPack (pack);
    // The pack stands for files already on disk: the heap the writer freed is not the instance's.
    malloc_trim (0);

    constexpr double rate = 44100.0;
    constexpr int block = 512;
    const auto hostBpm = (double) state.range (0);
    HeldAudio processor;
    PlayingHost host (rate);
    host.bpm = hostBpm;
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, block);
    processor.hostBpm = hostBpm;
    processor.hostTempoKnown = true;

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto settle = [&] {
        while (processor.generationProtocol.completedSerial() != processor.generationProtocol.requestSerial())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        for (int b = 0; b < (int) rate / block; ++b)
        {
            processor.processBlock (buffer, midi);
            host.advance (block);
        }
    };

    processor.addPackIndexAndGenerate (pack);
    settle();
    const double before = residentMegabytes();
    const double peakBefore = peakResidentMegabytes();
    double pressSeconds = 0.0;
    for (auto _ : state)
    {
        for (int press = 0; press < 30; ++press)
        {
            const auto pressed = std::chrono::steady_clock::now();
            processor.requestGenerateAll();
            settle();
            pressSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - pressed).count();
        }
    }
    processor.setPlayHead (nullptr);
    processor.report (state);
    state.counters["rss_before_mb"] = before;
    state.counters["rss_peak_before_mb"] = peakBefore;   // indexing and the first groove
    state.counters["rss_after_mb"] = residentMegabytes();
    state.counters["rss_peak_mb"] = peakResidentMegabytes();
    // From the press to the second of audio after the new groove (time, unlike the rest: the load matters).
    state.counters["press_ms"] = 1000.0 * pressSeconds / 30.0;
}
BENCHMARK (BM_GenerateAllMemory)->ArgName ("hostBpm")->Arg ((int) packBpm)->Arg (124)->Unit (benchmark::kSecond)->Iterations (1);
