#pragma once

#include "host/HostOptions.h"
#include "host/HostReport.h"
#include "host/Watchdog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Saves the state, restores it into a fresh instance, saves again, and compares both. */
void checkStateRoundTrip (juce::AudioPluginInstance& instance, const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& createInstance,
                          const Options& options, Failures& failures, Watchdog& watchdog);
