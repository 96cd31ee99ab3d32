// The editor window's costs: construction, the artwork caches at the opening size and at the size
// limit, one refresh tick with nine loaded lanes playing while a pack indexes (median and p99), a
// full paint at the opening size and one row strip's repaint; and, with the window on screen (a
// private Xvfb display when there is none) while the groove plays in real time on an audio
// thread, the message thread's share of one core and the audio blocks' cost beside the same
// playback with no window.
#include "display/VirtualDisplay.h"
#include "support/BenchHome.h"
#include "support/BenchLoops.h"
#include "support/PlayingHost.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <time.h>

namespace
{
/** The screen of the on-screen benchmarks: it must exist before anything connects to a display. */
const bool onScreen = [] {
    static VirtualDisplay display;
    if (display.isReady())
        VirtualDisplay::ignoreXErrors();
    return display.isReady();
}();

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** A processor with a looped sine burst in every lane, the host playing and the meters moving. */
struct PlayingGroove
{
    PlayingGroove()
    {
        BenchHome::get();
        installBenchLoops (processor);
        processor.hostPlaying = true;
    }

    void moveMeters (int frame)
    {
        for (size_t lane = 0; lane < (size_t) laneCount; ++lane)
        {
            const float level = 0.2f + 0.1f * (float) ((frame + (int) lane) % 5);
            processor.meters.laneLevel[lane] = level;
            processor.meters.lanePeak[lane] = level * 1.4f;
            processor.meters.laneRms[lane] = level;
            processor.playPosition[lane] = (float) (frame % 60) / 60.0f;
        }
        processor.meters.outputPeak[0] = 0.7f;
        processor.meters.outputRms[1] = 0.4f;
        processor.beatPhase = (float) (frame % 15) / 15.0f;
        processor.sampleLibrary.simulateIndexingForTesting (2);   // indexing adds rows all the time
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
};

std::unique_ptr<VantrelAudioProcessorEditor> openEditor (VantrelAudioProcessor& processor)
{
    std::unique_ptr<VantrelAudioProcessorEditor> editor (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    editor->showingProvider = [] { return true; };
    return editor;
}

void closeEditor (VantrelAudioProcessor& processor, std::unique_ptr<VantrelAudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void editorConstruction (benchmark::State& state)
{
    PlayingGroove groove;
    for (auto _ : state)
    {
        auto editor = openEditor (groove.processor);
        closeEditor (groove.processor, editor);
    }
}
BENCHMARK (editorConstruction)->Unit (benchmark::kMillisecond);

void backgroundCaches (benchmark::State& state)
{
    PlayingGroove groove;
    auto editor = openEditor (groove.processor);
    if (state.range (0) == 1)
        editor->setSize (WindowScale::maxWidth, WindowScale::maxHeight);
    for (auto _ : state)
    {
        editor->scaledBackground = juce::Image();
        editor->rebuildScaledBackground();
        benchmark::DoNotOptimize (editor->dimmedBackground.getWidth());
    }
    closeEditor (groove.processor, editor);
}
BENCHMARK (backgroundCaches)->Arg (0)->Arg (1)->ArgName ("atSizeLimit")->Unit (benchmark::kMillisecond);

void refreshTick (benchmark::State& state)
{
    PlayingGroove groove;
    auto editor = openEditor (groove.processor);
    std::vector<double> times;
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        groove.moveMeters (++frame);
        state.ResumeTiming();
        const auto start = juce::Time::getHighResolutionTicks();
        editor->tick();
        times.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
    }
    std::sort (times.begin(), times.end());
    if (! times.empty())
    {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min (times.size() - 1, times.size() * 99 / 100)];
    }
    closeEditor (groove.processor, editor);
}
BENCHMARK (refreshTick)->Unit (benchmark::kMicrosecond);

void paintEditor (benchmark::State& state)
{
    PlayingGroove groove;
    auto editor = openEditor (groove.processor);
    groove.moveMeters (1);
    editor->tick();
    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    const auto area = state.range (0) == 0 ? juce::RectangleList<int> (canvas.getBounds())
                                           : editor->rowRepaintArea (editor->selectedRow, 0.5f);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (area);
        editor->paintEntireComponent (g, true);
    }
    closeEditor (groove.processor, editor);
}
BENCHMARK (paintEditor)->Arg (0)->Arg (1)->ArgName ("rowStripOnly")->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** Plays the processor in real time on a thread of its own, as a host's audio thread does, and
    keeps the time each block took. */
class RealtimeAudio
{
public:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    explicit RealtimeAudio (VantrelAudioProcessor& p) : processor (p)
    {
        processor.setPlayHead (&host);
        processor.prepareToPlay (rate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~RealtimeAudio()
    {
        stopping = true;
        thread.join();
        processor.setPlayHead (nullptr);
    }

    /** Mean processBlock time in microseconds since the last call. */
    double takeMeanBlockMicros()
    {
        const double total = microsTotal.exchange (0.0);
        const int blocks = blockCount.exchange (0);
        return blocks > 0 ? total / blocks : 0.0;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / rate);
        auto due = std::chrono::steady_clock::now();
        while (! stopping)
        {
            const auto started = std::chrono::steady_clock::now();
            processor.processBlock (buffer, midi);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - started;
            host.advance (blockSize);
            microsTotal = microsTotal.load() + took.count();
            ++blockCount;
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
        }
    }

    VantrelAudioProcessor& processor;
    PlayingHost host { rate };
    std::atomic<bool> stopping { false };
    std::atomic<double> microsTotal { 0.0 };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};

void putOnScreen (VantrelAudioProcessorEditor& editor)
{
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.showingProvider = [&editor] { return editor.isShowing(); };
}

/** The message thread's share of one core, in percent, while the open window follows the groove
    playing in real time: the refresh ticks, the repaints and the window system's work. */
void messageThreadLoad (benchmark::State& state)
{
    if (! onScreen)
    {
        state.SkipWithError ("no display and no Xvfb");
        return;
    }
    PlayingGroove groove;
    auto editor = openEditor (groove.processor);
    if (state.range (0) == 1)
        editor->setSize (WindowScale::maxWidth, WindowScale::maxHeight);
    putOnScreen (*editor);
    RealtimeAudio audio (groove.processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const int ticksBefore = editor->refreshTicks;
    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpuBefore = threadCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        cpu += threadCpuSeconds() - cpuBefore;
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now() - wallBefore).count();
    }
    state.counters["percent_of_core"] = 100.0 * cpu / wall;
    state.counters["ticks_per_second"] = (editor->refreshTicks - ticksBefore) / wall;
    closeEditor (groove.processor, editor);
}
BENCHMARK (messageThreadLoad)->Arg (0)->Arg (1)->ArgName ("atSizeLimit")->Iterations (4)->Unit (benchmark::kMillisecond);

/** processBlock's mean time in microseconds while the groove plays in real time, with the window
    open on screen (1) or no window at all (0). */
void processBlockBesideTheWindow (benchmark::State& state)
{
    if (state.range (0) == 1 && ! onScreen)
    {
        state.SkipWithError ("no display and no Xvfb");
        return;
    }
    PlayingGroove groove;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
    if (state.range (0) == 1)
    {
        editor = openEditor (groove.processor);
        putOnScreen (*editor);
    }
    RealtimeAudio audio (groove.processor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    audio.takeMeanBlockMicros();
    double sum = 0.0;
    for (auto _ : state)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        sum += audio.takeMeanBlockMicros();
    }
    state.counters["block_us"] = sum / (double) state.iterations();
    if (editor != nullptr)
        closeEditor (groove.processor, editor);
}
BENCHMARK (processBlockBesideTheWindow)->Arg (0)->Arg (1)->ArgName ("windowOpen")->Iterations (5)->Unit (benchmark::kMillisecond);
} // namespace
