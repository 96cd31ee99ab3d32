#pragma once

#include "engine/LaneView.h"

/** One segment of a block, as the voices see it. */
struct SegmentContext
{
    double blockStartBeat = 0.0;
    int32_t start = 0;          // first sample of the segment within the block
    int32_t length = 0;
    double bps = 0.0;           // beats per sample
    bool hostPlaying = false;
    double sampleRate = 44100.0;
    int32_t stepCount = 32;
    bool audible = true;        // mute and solo allow the lane
    bool stereoOutput = true;   // energy counts both channels

    double beatAt (int32_t sampleInSegment) const noexcept
    {
        return blockStartBeat + (double) (start + sampleInSegment) * bps;
    }
};

/** What one lane's voice produced in a block. */
struct LaneVoiceOutput
{
    bool active = false;   // wrote at least one sample
    double energy = 0.0;   // sum of the written samples' power
};

/**
    Renders one lane's voice for one segment into its two work channels (indexed by block sample):
    loop auto-play and REPEAT at the segment start, delayed hits, beat-locked loops, one-shots,
    trims, fades, seam smoothing, the pending-generation fade and the crossfade from old content.
*/
void renderVoiceSegment (LaneVoice& voice, const LaneView& snapshotView, const SegmentContext& segment,
                         float* left, float* right, LaneVoiceOutput& output) noexcept;
