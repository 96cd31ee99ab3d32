// One processBlock of 512 samples at 44.1 kHz with all nine lanes sounding: stereo loops on the
// melodic and top lanes, sequenced one-shots with swing, velocities and micro-delays on the drums.
#include "engine/VantrelAudioProcessor.h"
#include "support/LaneSetUp.h"
#include "support/PlayingHost.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** Stereo loops on lanes 5..8, sequenced one-shots with swing, velocities and micro-delays on 0..4. */
void fillLane (LaneState& lane, int m)
{
    const bool loop = m >= 5;
    const int frames = loop ? (int) (rate * 4 * 60.0 / 124.0) * (m == 6 ? 2 : 1) : (int) (rate * 0.4);
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (loop ? 2 : 1, frames);
    for (int c = 0; c < buffer->getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            buffer->setSample (c, i, 0.3f * (float) std::sin (0.01 * (m + 1) * i + c));
    lane.playBuffer = buffer;
    lane.isLoop = loop;
    lane.loopBars = m == 6 ? 2 : 1;
    lane.sampleRate = m == 3 ? 48000.0 : rate;
    lane.semitones = m == 4 ? 3 : 0;
    lane.sequencerEnabled = ! loop;
    lane.patternLength = 16;
    for (int s = 0; s < maxSteps; ++s)
    {
        lane.steps[(size_t) s] = (uint8_t) (s % (m + 1) == 0 || s % 4 == 2 ? 1 : 0);
        lane.stepVel[(size_t) s] = (uint8_t) (80 + 7 * (s % 5));
        lane.stepDelay[(size_t) s] = (uint8_t) (m == 2 ? 20 : 0);
    }
    lane.pan = (m - 4) * 0.1f;
    lane.fadeOut = m == 1 ? 0.3f : 0.0f;
}
} // namespace

static void BM_ProcessBlockNineLanes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    LaneSetUpProcessor processor;
    PlayingHost host (rate);
    processor.setPlayHead (&host);
    processor.prepareToPlay (rate, blockSize);
    processor.grooveSettings.setSwing (0.4f);
    processor.setUpLanes (fillLane);

    measureProcessBlocks (state, processor, host, rate, blockSize);
    processor.setPlayHead (nullptr);
}
BENCHMARK (BM_ProcessBlockNineLanes)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
