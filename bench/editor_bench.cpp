// The editor window's costs: construction, the artwork caches at the opening size and at the size
// limit, one refresh tick with nine loaded lanes playing while a pack indexes (median and p99), a
// full paint at the opening size and one row strip's repaint.
#include "support/BenchHome.h"
#include "support/BenchLoops.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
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
        processor.pendingLibraryJobs = 2;
        processor.libraryVersion.fetch_add (1);   // indexing adds rows all the time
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
    const auto area = state.range (0) == 0 ? canvas.getBounds() : editor->rowRepaintArea (editor->selectedRow, true);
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
