// The render of a drag or a copy from the window. Goals: renderLoopsForDrag of one 8-bar loop at
// 124 BPM <= 150 ms; of nine channels <= 1 s (the drag waits for it).
#include "support/BenchWindow.h"
#include "ui/editor/ExportNames.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double bpm = 124.0, rate = 44100.0;
constexpr int bars = 8;

/** Nine 8-bar stereo loops at 124 BPM, every lane heard, and the editor that drags them. */
struct DragGroove : BenchWindow
{
    DragGroove()
    {
        const int frames = (int) std::lround (bars * 4 * 60.0 / bpm * rate);
        for (int lane = 0; lane < laneCount; ++lane)
        {
            VantrelAudioProcessor::PreparedSample sample;
            sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, frames);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                    sample.buffer->setSample (c, i, 0.5f * std::sin ((float) i * 0.02f * (float) (lane + 1)) * std::exp (-(float) (i % 10670) / 3000.0f));
            sample.isLoop = true;
            sample.bars = bars;
            sample.bpm = bpm;
            sample.fileName = "Bench Loop " + juce::String (lane) + ".wav";
            processor.installPreparedSampleForTesting (lane, sample);
        }
        processor.hostBpm = bpm;
        openEditor();
    }
};

void renderDrag (benchmark::State& state, int channel)
{
    DragGroove groove;
    for (auto _ : state)
    {
        const auto paths = groove.editor->exporter.renderLoopsForDrag (channel);
        state.PauseTiming();
        if (paths.isEmpty())
            state.SkipWithError ("nothing rendered");
        ExportNames::draggedLoopsFolder().deleteRecursively();   // every drag writes fresh names
        state.ResumeTiming();
    }
}
} // namespace

static void BM_RenderLoopsForDragOneChannel (benchmark::State& state) { renderDrag (state, 5); }
BENCHMARK (BM_RenderLoopsForDragOneChannel)->Unit (benchmark::kMillisecond)->Iterations (5);

static void BM_RenderLoopsForDragNineChannels (benchmark::State& state) { renderDrag (state, -1); }
BENCHMARK (BM_RenderLoopsForDragNineChannels)->Unit (benchmark::kMillisecond)->Iterations (5);
