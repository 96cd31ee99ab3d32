#pragma once

#include "host/HostOptions.h"
#include "host/HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

juce::String decibels (double gain);

/** Plays the instance for the requested time and checks its output and its MIDI pass-through. */
void render (juce::AudioPluginInstance& instance, const Options& options, Failures& failures);

/** Plays the instance from bar one for a span at the host tempo; the output's channels. */
juce::AudioBuffer<float> renderSpan (juce::AudioPluginInstance& instance, const Options& options, int64_t totalSamples);
