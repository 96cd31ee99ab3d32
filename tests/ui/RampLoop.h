#pragma once

// The clip the waveform editing tests work on: a ramp whose every frame tells where it came from.
#include "generation/ClipEditTestSupport.h"
#include "support/PackSample.h"

constexpr int frames = 4096;

/** Frame i of channel 0 holds (i + 1) / 8192: every frame tells where it came from. */
inline SharedAudioBuffer rampBuffer (int n = frames)
{
    return clipfixtures::bufferOf (2, n, [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * (float) (i + 1) / 8192.0f; });
}

inline VantrelAudioProcessor::PreparedSample loopOf (SharedAudioBuffer buffer, int bars = 1)
{
    auto s = packSample (std::move (buffer), true, bars);
    s.fileName = "Ramp Loop.wav";
    return s;
}
