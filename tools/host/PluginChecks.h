#pragma once

#include "host/HostReport.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The folder of a VST3 bundle that holds this machine's shared object. */
#if defined(__x86_64__)
inline constexpr const char* bundleArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
inline constexpr const char* bundleArchitecture = "aarch64-linux";
#elif defined(__i386__)
inline constexpr const char* bundleArchitecture = "i386-linux";
#else
inline constexpr const char* bundleArchitecture = "unknown-linux";
#endif

/** Opens the bundle's shared object directly and looks up the entry points a host calls. */
void checkModuleExports (const juce::File& bundle, Failures& failures);

/** The buses of one direction as "Name:channels,..." or "none". */
juce::String describeBuses (juce::AudioProcessor& processor, bool isInput);

/** The plug-in's own parameters: the VST3 wrapper adds a bypass switch that hosts list apart. */
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance);

void printParameters (juce::AudioPluginInstance& instance);

/** Restores a saved state or groove file into the instance before it plays. */
void restoreStateFile (juce::AudioPluginInstance& instance, const juce::File& file, Failures& failures);

/** Whether a picture shows more than a blank window: enough different colours on a coarse grid. */
bool showsSomething (const juce::Image& image);

/** Saves what the window on screen shows, the plug-in's own embedded window included. */
void saveWindowPicture (juce::Component& window, const juce::File& file, Failures& failures);
