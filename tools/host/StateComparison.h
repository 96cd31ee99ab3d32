#pragma once

#include "host/HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A value on the parameter's own grid that differs from its default, so a restore is visible. */
float variedValue (const juce::AudioProcessorParameter& parameter, int index);

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b);

void compareParameters (juce::AudioPluginInstance& saved, juce::AudioPluginInstance& restored, Failures& failures);
