#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

/** Audio shared by reference count between lane records, snapshots, caches and workers. */
using SharedAudioBuffer = std::shared_ptr<juce::AudioBuffer<float>>;
