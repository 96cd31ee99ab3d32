// The channel panels' costs: the EQ's spectrum update, a full EQ paint at its design size and at the
// largest window, an unchanged refresh of the panels, and whether a long handle drag with the host
// playing leaves more buffers or snapshots held for the audio thread than it found.
#include "support/BenchHome.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/VantrelEqPanel.h"
#include "ui/controls/VantrelPumpPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 735;   // one 60 Hz frame

struct Panels
{
    Panels()
    {
        BenchHome::get();
        processor.prepareToPlay (rate, blockSize);
        VantrelAudioProcessor::PreparedSample sample;
        sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 88200);
        for (int i = 0; i < 88200; ++i)
            for (int c = 0; c < 2; ++c)
                sample.buffer->setSample (c, i, 0.5f * std::sin ((float) i * 0.07f) + 0.2f * std::sin ((float) i * 0.9f));
        sample.isLoop = true;
        sample.bars = 2;
        sample.bpm = 120.0;
        processor.installPreparedSampleForTesting (channel, sample);
        processor.hostPlaying = true;
        for (int b = 0; b < 8; ++b)
        {
            auto band = processor.getLaneEqBandSet (channel, 0)[(size_t) b];
            band.gainDb = (float) (b % 3) * 3.0f - 3.0f;
            processor.setLaneEqBand (channel, b, band, 0);
        }
        processor.setLaneEqEnabled (channel, true);
        eq.isOnScreen = [] { return true; };
        eq.setSize (474, 228);
        pump.setSize (212, 212);
        render (8);
        eq.refresh();
        pump.refresh();
    }

    void render (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }

    juce::MouseEvent eventAt (juce::Point<float> p)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &eq, &eq,
                 juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false };
    }

    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    int channel = 5;
    VantrelEqPanel eq { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
    VantrelPumpPanel pump { &processor, [this] { return channel; }, [] { return juce::String ("BASS"); } };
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
    p.eq.updateSpectrum();
    juce::Image canvas (juce::Image::ARGB, p.eq.getWidth(), p.eq.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        p.eq.paintEntireComponent (g, true);
    }
}
BENCHMARK (eqFullPaint)->Arg (0)->Arg (1)->ArgName ("largestWindow")->Unit (benchmark::kMillisecond);

void unchangedPanelRefresh (benchmark::State& state)
{
    Panels p;
    p.eq.fftOn = false;   // the refresh's own cost; the analyser is measured above
    for (auto _ : state)
    {
        p.eq.refresh();
        p.pump.refresh();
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
        p.eq.mouseDown (p.eventAt (p.eq.mapping().handlePosition (p.eq.bands[3])));
        for (int frame = 0; frame < 600; ++frame)
        {
            const float t = (float) frame / 600.0f;
            p.eq.mouseDrag (p.eventAt ({ g.getX() + g.getWidth() * t, g.getCentreY() + 40.0f * std::sin (t * 20.0f) }));
            p.render (1);
        }
        p.eq.mouseUp (p.eventAt (g.getCentre()));
        p.render (2);
        p.eq.refresh();
        state.counters["heldBefore"] = (double) heldBefore;
        state.counters["heldAfter"] = (double) p.processor.heldForAudioThread();
    }
}
BENCHMARK (handleDragForTenSeconds)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
