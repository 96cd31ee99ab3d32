// The mixer page's costs: a full paint at the opening window's mixer size and at the largest, and
// one 40 Hz meter step.
#include "ui/controls/VantrelMixer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** A mixer whose callbacks answer like a playing groove. */
void fill (VantrelMixer& mixer)
{
    // Strip indices run from 0 to 9, nine lanes and then the master, so the levels climb evenly
    // from 0.1 to 0.82 and no two strips show the same one.
    mixer.getLevel = [] (int s) { return 0.1f + 0.08f * (float) s; };
    mixer.getVolume = [] (int s) { return 0.5f + 0.04f * (float) s; };
    mixer.isMuted = [] (int s) { return s == 2; };
    mixer.isSoloed = [] (int s) { return s == 4; };
    mixer.getName = [] (int s) { return s < 9 ? juce::String ("PERC ") + juce::String (s) : juce::String ("MASTER"); };
    mixer.getColour = [] (int s) { return juce::Colour::fromHSV ((float) s / 10.0f, 0.8f, 0.9f, 1.0f); };
    // The last strip's peak comes to 0.2 + 0.9 = 1.1, the only one above 1.0.
    mixer.getPeak = [] (int s) { return 0.2f + 0.1f * (float) s; };
    mixer.isHeld = [] (int s) { return s == 6; };
    mixer.isOn = [] (int s) { return s != 7; };
    mixer.isSelected = [] (int s) { return s == 1; };
    mixer.getPan = [] (int s) { return std::sin ((float) s); };
}

void mixerPaint (benchmark::State& state)
{
    // Declared before the mixer so that it is destroyed after it: a component needs JUCE's GUI set
    // up for its whole life.
    const juce::ScopedJuceInitialiser_GUI gui;
    VantrelMixer mixer;
    fill (mixer);
    mixer.setSize ((int) state.range (0), (int) state.range (1));
    // Stepped once before the loop, so the paint's time holds no meter step.
    mixer.advanceMeters();
    juce::Image image (juce::Image::ARGB, mixer.getWidth(), mixer.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        mixer.paintEntireComponent (g, false);
    }
}
BENCHMARK (mixerPaint)->Args ({ 1322, 443 })->Args ({ 4406, 1478 })->Unit (benchmark::kMillisecond);

void mixerMeterStep (benchmark::State& state)
{
    VantrelMixer mixer;
    fill (mixer);
    for (auto _ : state)
    {
        mixer.advanceMeters();
        benchmark::DoNotOptimize (mixer.meterLevel[9]);
    }
}
BENCHMARK (mixerMeterStep)->Unit (benchmark::kMicrosecond);
} // namespace
