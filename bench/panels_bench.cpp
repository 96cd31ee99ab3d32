// The channel panels' costs: the EQ's spectrum update, a full EQ paint at its design size and at the
// largest window, the FX panel (COMPRESSOR with its graph, STEREO, DELAY), the compressor graph alone
// and the transient panel painted, an unchanged refresh of all the panels, and whether a long handle
// drag or STEREO dial drag with the host playing leaves more buffers or snapshots held for the audio
// thread than it found.
#include "support/BenchHome.h"
#include "tests/ui/UiTestSupport.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/VantrelEqPanel.h"
#include "ui/controls/VantrelFxPanel.h"
#include "ui/controls/VantrelFxStrip.h"
#include "ui/controls/VantrelPumpPanel.h"
#include "ui/controls/VantrelTransientPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 735;   // one 60 Hz frame

struct Panels
{
    // Leaves every panel sized, refreshed and backed by a processor that has already rendered
    // audio, so a benchmark can start measuring straight after construction.
    Panels()
    {
        BenchHome::get();
        processor.prepareToPlay (rate, blockSize);
        VantrelAudioProcessor::PreparedSample sample;
        sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 88200);
        // Two sines, at about 491 Hz and 6.3 kHz at this rate, give the analyser a strong low
        // partial and a weaker high one. Their sum stays within 0.7, below full scale.
        for (int i = 0; i < 88200; ++i)
            for (int c = 0; c < 2; ++c)
                sample.buffer->setSample (c, i, 0.5f * std::sin ((float) i * 0.07f) + 0.2f * std::sin ((float) i * 0.9f));
        sample.isLoop = true;
        sample.bars = 2;
        sample.bpm = 120.0;
        processor.installPreparedSampleForTesting (channel, sample);
        processor.hostPlaying = true;
        // Gains cycle through -3, 0 and +3 dB, so the curve is not flat. Each band is read first
        // and only its gain changed, which keeps its other settings.
        for (int b = 0; b < 8; ++b)
        {
            auto band = processor.getLaneEqBandSet (channel, 0)[(size_t) b];
            band.gainDb = (float) (b % 3) * 3.0f - 3.0f;
            processor.setLaneEqBand (channel, b, band, 0);
        }
        processor.setLaneEqEnabled (channel, true);
        // The panel is never placed in a window here, so this answers for it.
        eq.isOnScreen = [] { return true; };
        eq.setSize (474, 228);
        pump.setSize (212, 212);
        // Eight blocks are 5880 samples, about 0.13 s of audio, rendered before the first refresh
        // so that the panels read a processor that has run.
        render (8);
        eq.refresh();
        pump.refresh();
        setUpEffectPanels();
    }

    /** The COMPRESSOR and STEREO on with moving meters, the shaper on with its clipper, and full
        histories in the compressor graph and the shaper's trace. */
    void setUpEffectPanels()
    {
        for (int module : { fxCompressor, fxStereo })
        {
            auto slot = processor.getLaneFxSlot (channel, module);
            slot.on = true;
            processor.setLaneFxSlot (channel, module, slot);
        }
        auto shaper = processor.getLaneTransientShaper (channel);
        shaper.on = shaper.clip = true;
        processor.setLaneTransientShaper (channel, shaper);
        fx.setSize (214, 372);
        fx.setVisible (true);
        fx.showModule (fxCompressor);
        transient.setSize (400, 228);
        strip.setSize (200, 230);
        // One block is rendered before each push, so every history entry comes from a newly
        // processed block instead of one reading repeated.
        for (int t = 0; t < VantrelCompGraph::historyLength; ++t)
        {
            render (1);
            fx.graph.pushMeters();
        }
        for (int t = 0; t < VantrelTransientPanel::historyLength; ++t)
        {
            // The meter is written directly with values cycling from 0 to 6, so the trace varies
            // whatever the clipper does. Clearing lastPushMs before each refresh keeps the fill
            // independent of how much real time has passed since the last push.
            processor.meters.shaperClipMeter[(size_t) channel] = (float) (t % 7);
            transient.lastPushMs = 0;
            transient.refresh();
        }
        strip.refresh();
    }

    // Clears the buffer before every block, because processBlock works in place and would
    // otherwise get its own last output as input.
    void render (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    juce::MouseEvent eventAt (juce::Point<float> p) { return mouseEventAt (eq, p); }

    // Member order matters: the GUI initialiser and the processor come before the panels, which
    // keep a pointer to the processor, so they are destroyed after them. The panels' callbacks
    // also capture this, so a Panels must stay where it was built.
    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    int channel = 5;
    VantrelEqPanel eq { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
    VantrelPumpPanel pump { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
    VantrelFxPanel fx { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
    VantrelTransientPanel transient { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
    VantrelFxStrip strip { &processor, [this] { return channel; } };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

void eqUpdateSpectrum (benchmark::State& state)
{
    Panels p;
    for (auto _ : state)
        p.eq.updateSpectrum();
}
BENCHMARK (eqUpdateSpectrum)->Unit (benchmark::kMicrosecond);

void eqFullPaint (benchmark::State& state)
{
    Panels p;
    // The design size and the panel at the largest window (5120 x 2880).
    if (state.range (0) == 1)
        p.eq.setSize (1385, 666);
    // Runs after the resize and outside the timed loop, so the paint has a spectrum for the final
    // size but its computation is not counted.
    p.eq.updateSpectrum();
    juce::Image canvas (juce::Image::ARGB, p.eq.getWidth(), p.eq.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        p.eq.paintEntireComponent (g, true);
    }
}
// Argument 0 keeps the 474 x 228 set by the fixture; argument 1 has about 8.5 times as many
// pixels.
BENCHMARK (eqFullPaint)->Arg (0)->Arg (1)->ArgName ("largestWindow")->Unit (benchmark::kMillisecond);

void unchangedPanelRefresh (benchmark::State& state)
{
    Panels p;
    p.eq.fftOn = false;   // the refresh's own cost; the analyser is measured above
    for (auto _ : state)
    {
        p.eq.refresh();
        p.transient.refresh();
        p.pump.refresh();
        p.fx.refresh();
        p.strip.refresh();
    }
}
BENCHMARK (unchangedPanelRefresh)->Unit (benchmark::kMicrosecond);

void handleDragForTenSeconds (benchmark::State& state)
{
    Panels p;
    const auto g = p.eq.graphArea;
    for (auto _ : state)
    {
        const auto heldBefore = p.processor.heldForAudioThread();
        // The handle's position is worked out anew in each iteration, since the previous drag left
        // band 3 elsewhere. The refresh that ends an iteration comes before this lookup.
        p.eq.mouseDown (p.eventAt (p.eq.mapping().handlePosition (p.eq.bands[3])));
        for (int frame = 0; frame < 600; ++frame)
        {
            // t runs from 0 to just under 1, so the pointer crosses the graph once from left to
            // right while swinging 40 pixels above and below its centre, a little over three
            // times. Frequency and gain both keep changing.
            const float t = (float) frame / 600.0f;
            p.eq.mouseDrag (p.eventAt ({ g.getX() + g.getWidth() * t, g.getCentreY() + 40.0f * std::sin (t * 20.0f) }));
            // One block of 735 samples per drag step makes 441000 samples, or ten seconds of
            // audio, and lets the processor take up each edit before the next arrives.
            p.render (1);
        }
        p.eq.mouseUp (p.eventAt (g.getCentre()));
        // Two more blocks run after the release, so the count below is taken once the processor
        // has rendered past the last edit.
        p.render (2);
        p.eq.refresh();
        // Each iteration overwrites both counters, so the report shows the last drag. A heldAfter
        // above heldBefore means the drag left something behind.
        state.counters["heldBefore"] = (double) heldBefore;
        state.counters["heldAfter"] = (double) p.processor.heldForAudioThread();
    }
}
BENCHMARK (handleDragForTenSeconds)->Unit (benchmark::kMillisecond)->Iterations (3);

// Paints the component with its children in its present state; nothing is refreshed between
// frames. The component must already have a size, as the canvas is made from it.
void paintInto (benchmark::State& state, juce::Component& c)
{
    juce::Image canvas (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        c.paintEntireComponent (g, false);
    }
}

void fxPanelPaint (benchmark::State& state)
{
    Panels p;
    p.fx.showModule ((int) state.range (0));
    paintInto (state, p.fx);
}
BENCHMARK (fxPanelPaint)->Arg (fxCompressor)->Arg (fxStereo)->Arg (fxDelay)->ArgName ("module")->Unit (benchmark::kMicrosecond);

void compressorGraphPaint (benchmark::State& state)
{
    Panels p;
    // The fixture leaves the COMPRESSOR module showing and the graph's history full, so this
    // paints the graph with all its points.
    paintInto (state, p.fx.graph);
}
BENCHMARK (compressorGraphPaint)->Unit (benchmark::kMicrosecond);

void transientPanelPaint (benchmark::State& state)
{
    Panels p;
    paintInto (state, p.transient);
}
BENCHMARK (transientPanelPaint)->Unit (benchmark::kMicrosecond);

void stereoDialDragForTenSeconds (benchmark::State& state)
{
    Panels p;
    p.fx.showModule (fxStereo);
    auto& open = p.fx.dials[6];
    for (auto _ : state)
    {
        const auto heldBefore = p.processor.heldForAudioThread();
        // The drag callbacks are called directly around the value changes, so the dial goes
        // through the start, change and end of a gesture without mouse events.
        open.onDragStart();
        for (int frame = 0; frame < 600; ++frame)
        {
            // The value swings between 10 and 90 around 50. The synchronous notification makes the
            // change reach the processor before the next block is rendered; an asynchronous one
            // would wait for a message loop that does not run here.
            open.setValue (50.0 + 40.0 * std::sin ((double) frame * 0.05), juce::sendNotificationSync);
            p.render (1);
        }
        open.onDragEnd();
        p.render (2);
        p.fx.refresh();
        state.counters["heldBefore"] = (double) heldBefore;
        state.counters["heldAfter"] = (double) p.processor.heldForAudioThread();
    }
}
BENCHMARK (stereoDialDragForTenSeconds)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
