// The pack browser and the step editor: filtering 2,000 packs in the picker as the user types
// (goal 5 ms), ordering them by name, and one step-editor refresh tick while the host plays and
// the pattern changes (goal 1 ms).
#include "support/BenchHome.h"
#include "ui/editor/PackPicker.h"
#include "ui/editor/PackSelection.h"
#include "ui/editor/StepEditorWindow.h"

#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Measures the pack list's filtering and ordering and the step matrix's refresh. The two pack
// benchmarks share the names made here, whose fixed random seed gives them the same list on each
// run. Set-up stays outside the timed loops, and the tick benchmark also pauses the clock while it
// changes the processor.
juce::StringArray packNames (int count)
{
    const char* const words[] = { "Drum", "Bass", "Vocal", "Tech", "House", "Loops", "Vol", "Deep", "Kit", "Tops" };
    juce::Random random (7);
    juce::StringArray names;
    // Two words and a number below 100 allow 10,000 combinations, so names can repeat within the
    // list.
    for (int i = 0; i < count; ++i)
        names.add (juce::String (words[random.nextInt (10)]) + " " + words[random.nextInt (10)] + " "
                   + juce::String (random.nextInt (100)) + " Collection");
    return names;
}

void filterTwoThousandPacks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto names = packNames (2000);
    PackPicker picker (names, PackSelection::displayOrder (names), {}, {}, {}, {});
    const char* const queries[] = { "drum", "vol 1", "", "   house  " };
    int q = 0;
    for (auto _ : state)
    {
        // The queries take turns, so the reported time is a mean over all four, including setting
        // the text.
        picker.search.setText (queries[q++ % 4], false);
        picker.refilter();
        benchmark::DoNotOptimize (picker.shownPacks().data());
    }
}
BENCHMARK (filterTwoThousandPacks)->Unit (benchmark::kMillisecond);

void orderTwoThousandPacks (benchmark::State& state)
{
    const auto names = packNames (2000);
    // names is const, so each pass orders the same unsorted list.
    for (auto _ : state)
        benchmark::DoNotOptimize (PackSelection::displayOrder (names).data());
}
BENCHMARK (orderTwoThousandPacks)->Unit (benchmark::kMillisecond);

void stepEditorTick (benchmark::State& state)
{
    BenchHome::get();
    const juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    processor.hostPlaying = true;
    StepMatrix matrix (processor);
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.currentStep = frame % maxSteps;
        // The factor 7 makes the edited step jump about instead of following currentStep: frame 3
        // edits step 21 modulo maxSteps and, being odd, passes false.
        processor.setLaneStep (frame % laneCount, (frame * 7) % maxSteps, frame % 2 == 0);
        ++frame;
        state.ResumeTiming();
        matrix.tick();
    }
}
BENCHMARK (stepEditorTick)->Unit (benchmark::kMillisecond);
} // namespace
