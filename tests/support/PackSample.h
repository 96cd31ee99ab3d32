#pragma once

#include "engine/VantrelAudioProcessor.h"

/** A sample over the given audio as a 124 BPM pack file loads at 44.1 kHz: a loop of `bars` bars,
    or a one-shot. */
inline VantrelAudioProcessor::PreparedSample packSample (SharedAudioBuffer buffer, bool isLoop, int bars = 1)
{
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::move (buffer);
    s.isLoop = isLoop;
    s.bars = bars;
    s.sampleRate = 44100.0;
    s.bpm = 124.0;
    return s;
}
