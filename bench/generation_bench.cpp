// GENERATE ALL over a library of 500 loops at 124 BPM in a 128 BPM host, from the request to the
// published groove: cold (no pre-loaded picks, empty sample cache) and with the picks the worker
// pre-loaded after the last one.
#include "support/BenchHome.h"
#include "demopack/DemoPackWriter.h"
#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int libraryLoops = 500;

/** The demo pack's loops, linked under numbered names until the pack holds 500 loops. */
juce::File fiveHundredLoopPack()
{
    const auto& home = BenchHome::get();
    const auto pack = home.folder.getChildFile ("Big Pack");
    if (pack.isDirectory())
        return pack;

    const auto source = home.folder.getChildFile ("demo");
    const DemoPackWriter writer (124.0);
    writer.write (source);

    juce::Array<juce::File> loops;
    for (const auto& entry : writer.entries())
        if (entry.isLoop)
            loops.add (source.getChildFile (entry.relativePath));

    for (int i = 0; i < libraryLoops; ++i)
    {
        const auto& original = loops.getReference (i % loops.size());
        const auto copy = pack.getChildFile (original.getRelativePathFrom (source))
                              .getSiblingFile (original.getFileNameWithoutExtension() + " v" + juce::String (i)
                                               + original.getFileExtension());
        copy.getParentDirectory().createDirectory();
        // Hard links: the same audio under many names, without 500 copies on disk.
        if (::link (original.getFullPathName().toRawUTF8(), copy.getFullPathName().toRawUTF8()) != 0)
            original.copyFileTo (copy);
    }
    return pack;
}

template <typename Condition>
void waitFor (Condition condition)
{
    while (! condition())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

/** A processor with the big pack indexed and a host at 124 BPM. */
std::unique_ptr<VantrelAudioProcessor> processorWithLibrary()
{
    auto processor = std::make_unique<VantrelAudioProcessor>();
    processor->hostBpm = 128.0;   // the 124 BPM loops are warped, as in a real session
    processor->hostTempoKnown = true;
    processor->addPack (fiveHundredLoopPack(), true);
    waitFor ([&p = *processor] {
        return p.sampleLibrary.getPendingJobs() == 0 && std::strcmp (p.sampleLibrary.getStage(), "waiting for work") == 0;
    });
    return processor;
}

void generateAndWaitForPublish (VantrelAudioProcessor& processor)
{
    processor.requestGenerateAll();
    waitFor ([&processor] { return processor.generationProtocol.completedSerial() == processor.generationProtocol.requestSerial(); });
}

void waitUntilWorkerIdle (VantrelAudioProcessor& processor)
{
    waitFor ([&processor] {
        return ! processor.generationProtocol.rerenderPending() && std::strcmp (processor.generationProtocol.stage(), "idle") == 0;
    });
}

void generateAllCold (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = processorWithLibrary();
        state.ResumeTiming();

        generateAndWaitForPublish (*processor);

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["loops"] = libraryLoops;
}

void generateAllPreloaded (benchmark::State& state)
{
    auto processor = processorWithLibrary();
    generateAndWaitForPublish (*processor);
    for (auto _ : state)
    {
        state.PauseTiming();
        waitUntilWorkerIdle (*processor);
        state.ResumeTiming();

        generateAndWaitForPublish (*processor);
    }
    state.counters["loops"] = libraryLoops;
}
} // namespace

BENCHMARK (generateAllCold)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (generateAllPreloaded)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
