#pragma once

#include "host/HostOptions.h"
#include "host/HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Prints what a host sees of the plug-in and checks it against the --expect options. */
void describePlugin (const juce::PluginDescription& description, juce::AudioPluginInstance& instance,
                     const Options& options, Failures& failures);
