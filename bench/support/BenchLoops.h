#pragma once

#include "engine/VantrelAudioProcessor.h"

#include <cmath>

/** Puts a two-bar looped sine burst, with its overview, into every lane of the processor. */
inline void installBenchLoops (VantrelAudioProcessor& processor)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        VantrelAudioProcessor::PreparedSample sample;
        sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 88200);
        for (int i = 0; i < 88200; ++i)
            for (int c = 0; c < 2; ++c)
                sample.buffer->setSample (c, i, 0.8f * std::sin ((float) i * 0.03f * (float) (lane + 1)) * std::exp (-(float) (i % 11025) / 3000.0f));
        for (size_t k = 0; k < sample.overviewMax.size(); ++k)
        {
            sample.overviewMax[k] = 0.8f * std::exp (-(float) (k % 64) / 18.0f);
            sample.overviewMin[k] = -sample.overviewMax[k];
        }
        sample.isLoop = true;
        sample.bars = 2;
        sample.bpm = 124.0;
        sample.fileName = "Bench Loop " + juce::String (lane) + ".wav";
        processor.installPreparedSampleForTesting (lane, sample);
    }
}

/** Puts a two-second stereo loop at `rate` into every lane, its samples from wave (lane, channel, frame). */
template <typename Wave>
void installWaveLoops (VantrelAudioProcessor& processor, double rate, Wave&& wave)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        VantrelAudioProcessor::PreparedSample loop;
        loop.buffer = std::make_shared<juce::AudioBuffer<float>> (2, (int) rate * 2);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < loop.buffer->getNumSamples(); ++i)
                loop.buffer->setSample (c, i, wave (lane, c, i));
        loop.sampleRate = rate;
        loop.isLoop = true;
        processor.installPreparedSampleForTesting (lane, loop);
    }
}
