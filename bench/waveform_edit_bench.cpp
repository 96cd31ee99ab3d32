// Waveform editing on a 32 s stereo clip (16 bars at 120 BPM) in the window at its design size: one
// step of a selection move and of a clip slide as a 60 Hz drag delivers them (goal 16 ms each), one
// wheel zoom with the lane repainted (goal 5 ms), and a keyboard command, R reversing half the clip
// (goal 10 ms).
#include "support/BenchHome.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int clipFrames = 32 * 44100;

/** The editor on a processor with the clip on row 0, and mouse events made for it. */
struct EditingWindow
{
    EditingWindow()
    {
        BenchHome::get();
        VantrelAudioProcessor::PreparedSample sample;
        sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, clipFrames);
        juce::Random random (5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < clipFrames; ++i)
                sample.buffer->setSample (c, i, (random.nextFloat() - 0.5f) * (i % 22050 < 3000 ? 1.0f : 0.1f));
        sample.isLoop = true;
        sample.bars = 16;
        sample.bpm = 120.0;
        processor.installPreparedSampleForTesting (0, sample);
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
        editor->setSize (1752, 898);
        editor->selectChannel (0);
    }

    ~EditingWindow()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** A left-button event at clip position p of row 0's lane; in the top of the lane when `top`. */
    juce::MouseEvent at (float p, bool top = false) const
    {
        return mouseEventAt (*editor, { 362.0f + p * 824.0f, top ? 152.0f : 186.0f }, 1,
                             juce::ModifierKeys::leftButtonModifier, true);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
};

/** Drag steps that alternate between two grid positions, so every step renders the clip again. */
void dragSteps (benchmark::State& state, bool slide)
{
    EditingWindow window;
    auto& editor = *window.editor;
    if (! slide)
    {
        editor.laneEditing.selectionStart = 0.25f;
        editor.laneEditing.selectionEnd = 0.5f;
    }
    editor.mouseDown (window.at (0.375f, slide));
    int i = 0;
    for (auto _ : state)
        editor.mouseDrag (window.at ((++i & 1) != 0 ? 0.5f : 0.45f, slide));
    editor.mouseUp (window.at (0.45f, slide));
}

void BM_moveDragStep (benchmark::State& state) { dragSteps (state, false); }
void BM_slideDragStep (benchmark::State& state) { dragSteps (state, true); }
BENCHMARK (BM_moveDragStep)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_slideDragStep)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_wheelZoomWithLaneRepaint (benchmark::State& state)
{
    EditingWindow window;
    auto& editor = *window.editor;
    const auto lane = editor.frame().enclosing (362.0f, 149.0f, 824.0f, 48.0f).expanded (2);
    juce::MouseWheelDetails wheel { 0.0f, 0.25f, false, false, false };
    int i = 0;
    for (auto _ : state)
    {
        wheel.deltaY = (++i % 8) < 4 ? 0.25f : -0.25f;
        editor.mouseWheelMove (window.at (0.3f), wheel);
        benchmark::DoNotOptimize (editor.createComponentSnapshot (lane, true, 1.0f));
    }
}
BENCHMARK (BM_wheelZoomWithLaneRepaint)->Unit (benchmark::kMillisecond)->MinTime (2.0);

void BM_keyboardCommand (benchmark::State& state)
{
    EditingWindow window;
    auto& editor = *window.editor;
    for (auto _ : state)
    {
        editor.laneEditing.selectionStart = 0.25f;
        editor.laneEditing.selectionEnd = 0.75f;
        editor.keyPressed (juce::KeyPress ('r'), &editor);
    }
}
BENCHMARK (BM_keyboardCommand)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
