#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/* Two coarse measures of a loop's first 8 seconds in 10 ms frames of its mid signal, used to
   tell drum loops from other material. Both give 0 for too little audio (fewer than 8 frames),
   a buffer without channels, or a sample rate that is not a finite positive number; non-finite
   samples count as silence. */

/** Share of the sounding frames whose energy above 2.5 kHz is more than a quarter of that
    below 250 Hz: near 1 for hats and noise, near 0 for basses and kicks. */
double highBandFrameRatio (const juce::AudioBuffer<float>& buffer, double sampleRate);

/** Number of sudden jumps in frame energy, at least 70 ms apart. */
int32_t countStrongHits (const juce::AudioBuffer<float>& buffer, double sampleRate);
