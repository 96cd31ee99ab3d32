#pragma once

#include "host/HostOptions.h"
#include "host/HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The window's load while the groove plays: the first open's time, the message thread's share
    of one core and the refresh ticks per second, beside the machine's load average. */
void reportWindowLoad (juce::AudioPluginInstance& instance, const Options& options, Failures& failures);
