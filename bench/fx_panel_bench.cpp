// The FX and transient panels' costs: a full paint of the FX panel on the COMPRESSOR (with its
// graph and readout) and on STEREO at the design size, the compressor graph alone with full
// histories, a transient panel paint, and one unchanged refresh of the FX panel, the FX strip and
// the transient panel together, as the editor's tick runs it.
#include "support/BenchHome.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/VantrelFxPanel.h"
#include "ui/controls/VantrelFxStrip.h"
#include "ui/controls/VantrelTransientPanel.h"

#include <benchmark/benchmark.h>

namespace
{
// Builds one processor with the two panels and the strip wired to it, switches on the modules to
// be drawn and fills the meter histories before anything is timed. All the benchmarks share this
// one object through panels(), so the module the FX panel shows carries over from one to the next,
// and those that use the panel or its graph call showModule first. Paint cases go through
// paintInto, which draws into an offscreen image. The refresh case calls the three components in
// turn.
struct Panels
{
    Panels()
    {
        BenchHome::get();
        for (int module : { fxCompressor, fxStereo })
        {
            // The slot is read, switched on and written back whole, so its other parameters keep
            // their values.
            auto slot = processor.getLaneFxSlot (channel, module);
            slot.on = true;
            processor.setLaneFxSlot (channel, module, slot);
        }
        auto shaper = processor.getLaneTransientShaper (channel);
        shaper.on = shaper.clip = true;
        processor.setLaneTransientShaper (channel, shaper);
        processor.meters.compressorReduction[(size_t) channel] = -7.5f;
        processor.meters.compressorLevel[(size_t) channel] = -12.0f;
        processor.meters.stereoMeters[(size_t) channel][0] = 0.6f;

        fxPanel.setSize (214, 372);
        fxPanel.setVisible (true);
        transientPanel.setSize (400, 228);
        transientPanel.setVisible (true);
        strip.setSize (200, 230);
        for (int t = 0; t < VantrelCompGraph::historyLength; ++t)
        {
            // The level is a ramp of 20 points: t = 0 gives -30, t = 10 gives -17.5, t = 19 gives
            // -6.25, and t = 20 starts again at -30. The reduction stays at -7.5 throughout.
            processor.meters.compressorLevel[(size_t) channel] = -30.0f + 25.0f * (float) (t % 20) / 20.0f;
            fxPanel.graph.pushMeters();
        }
        for (int t = 0; t < VantrelTransientPanel::historyLength; ++t)
        {
            processor.meters.shaperClipMeter[(size_t) channel] = (float) (t % 7);
            // These calls follow one another at once, so the time of the last push is cleared to
            // keep it from holding back the next point.
            transientPanel.lastPushMs = 0;
            transientPanel.refresh();
        }
    }

    // Members are built in this order and destroyed in reverse: JUCE must be up before the
    // processor and components and outlive them, and the panels hold a pointer to the processor.
    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    int channel = 4;
    VantrelFxPanel fxPanel { &processor, [this] { return channel; }, [] { return juce::String ("PERC 2"); } };
    VantrelTransientPanel transientPanel { &processor, [this] { return channel; }, [] { return juce::String ("PERC 2"); } };
    VantrelFxStrip strip { &processor, [this] { return channel; } };
};

Panels& panels()
{
    // Built on the first call, which the benchmarks make before their loops, so the set-up is not
    // timed.
    static Panels p;
    return p;
}

void paintInto (benchmark::State& state, juce::Component& c)
{
    // The image takes the component's size, so setSize must come first. It is cleared once only;
    // later passes paint over earlier ones.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

void fxPanelPaint (benchmark::State& state)
{
    auto& p = panels();
    p.fxPanel.showModule ((int) state.range (0));
    paintInto (state, p.fxPanel);
}
BENCHMARK (fxPanelPaint)->Arg (fxCompressor)->Arg (fxStereo)->Arg (fxDelay)->Unit (benchmark::kMicrosecond);

void compressorGraphPaint (benchmark::State& state)
{
    auto& p = panels();
    p.fxPanel.showModule (fxCompressor);
    paintInto (state, p.fxPanel.graph);
}
BENCHMARK (compressorGraphPaint)->Unit (benchmark::kMicrosecond);

void transientPanelPaint (benchmark::State& state)
{
    paintInto (state, panels().transientPanel);
}
BENCHMARK (transientPanelPaint)->Unit (benchmark::kMicrosecond);

void unchangedRefreshOfTheEffectPanels (benchmark::State& state)
{
    auto& p = panels();
    // The switch of module happens before the loop, and nothing in the loop changes a slot or a
    // meter.
    p.fxPanel.showModule (fxStereo);
    for (auto _ : state)
    {
        p.transientPanel.refresh();
        p.fxPanel.refresh();
        p.strip.refresh();
    }
}
BENCHMARK (unchangedRefreshOfTheEffectPanels)->Unit (benchmark::kMicrosecond);
} // namespace
