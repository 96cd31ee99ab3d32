#pragma once

#include "engine/LaneState.h"

/** Every tone stage of a lane on and doing work: the shaper with all amounts and the clipper,
    the EQ with all 40 bands active (48 dB cuts at both ends of every set). */
inline void enableEveryToneStage (LaneState& lane)
{
    auto& s = lane.transientShaper;
    s.on = true;
    s.clip = true;
    for (int k = 0; k < 4; ++k)
    {
        s.a[k] = 0.6f - 0.3f * (float) k;
        s.s[k] = -0.4f + 0.25f * (float) k;
    }
    bumpCounter (lane.shaperCounter);

    lane.eqOn = true;
    lane.eqOutDb = 2.0f;
    for (auto& set : lane.eqBands)
    {
        for (size_t b = 0; b < set.size(); ++b)
        {
            set[b].on = true;
            set[b].gainDb = b % 2 == 0 ? 3.0f : -4.0f;
        }
        set.front().slope = 2;
        set.back() = EqBand { 15000.0f, 0.0f, 0.707f, eqHighCut, 2, 0, true };
    }
    bumpCounter (lane.eqCounter);
}
