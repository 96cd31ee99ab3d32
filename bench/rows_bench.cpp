// The channel rows' costs on the message thread: refreshing all nine rows, a grouped VOL change,
// a row's GENERATE click, and LOAD of a four-bar loop from the chooser's answer until the row shows
// it (real time; the CPU time is the message thread's share, the decoding runs on the loader's thread).
#include "support/BenchHome.h"
#include "support/BenchLoops.h"
#include "demopack/DemoPackWriter.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
/** A processor with a sample in every lane and an open editor. */
struct RowsWindow
{
    RowsWindow()
    {
        BenchHome::get();
        installBenchLoops (processor);
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
        editor->showingProvider = [] { return true; };
    }

    ~RowsWindow()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
};

void refreshAllRows (benchmark::State& state)
{
    RowsWindow window;
    for (auto _ : state)
        window.editor->refreshAllRows();
}
BENCHMARK (refreshAllRows)->Unit (benchmark::kMicrosecond);

void groupedVolumeChange (benchmark::State& state)
{
    RowsWindow window;
    auto& editor = *window.editor;
    editor.selectChannel (0);
    for (int row : { 2, 4, 6, 8 })
        editor.rowSelected[(size_t) row] = true;
    auto& dial = editor.rows[4].volDial;
    dial.onDragStart();
    bool up = true;
    for (auto _ : state)
    {
        dial.setValue (up ? 0.7 : 0.6, juce::sendNotificationSync);
        up = ! up;
    }
}
BENCHMARK (groupedVolumeChange)->Unit (benchmark::kMicrosecond);

void generateClick (benchmark::State& state)
{
    RowsWindow window;
    for (auto _ : state)
        window.editor->generateRow (3);
}
BENCHMARK (generateClick)->Unit (benchmark::kMicrosecond);

/** A four-bar loop of the demo pack copied under a new name for every load, so none is cached. */
void loadFourBarLoop (benchmark::State& state)
{
    RowsWindow window;
    const auto folder = BenchHome::get().folder.getChildFile ("Rows Pack");
    DemoPackWriter pack;
    juce::File loop;
    const auto written = pack.write (folder);
    const auto entries = pack.entries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].isLoop && entries[i].bars == 4 && entries[i].sound == DemoPackWriter::Sound::fullDrums)
            loop = written[i];
    if (! loop.existsAsFile())
    {
        state.SkipWithError ("the demo pack has no four-bar drum loop");
        return;
    }

    auto& editor = *window.editor;
    int n = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const auto copy = folder.getChildFile ("Copy " + juce::String (++n) + " " + loop.getFileName());
        loop.copyFileTo (copy);
        state.ResumeTiming();
        editor.sampleFileChosen (0, copy);
        while (editor.sampleLoader.isBusy())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}
BENCHMARK (loadFourBarLoop)->Unit (benchmark::kMillisecond)->Iterations (20);
} // namespace
