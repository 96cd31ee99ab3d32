#pragma once

#include "engine/LaneState.h"
#include "library/LoopRenderFacts.h"
#include "library/PreparedSample.h"

#include <array>

/** One lane's pre-loaded next pick: the vetted sample, its render and the facts it was made for. */
struct PrefetchedPick
{
    juce::String path;
    SharedPreparedSample prepared;
    SharedAudioBuffer rendered;
    LoopRenderFacts renderedWith;
    double hostBpm = 0.0;
    bool hostTempoKnown = false;
    bool wantLoop = false;
    bool ready = false;
    int32_t categoryKey = -1;
    int32_t scopesVersion = -2;
    int32_t targetRoot = -2;
    int32_t semitones = 0;
    bool targetMinor = false;
    float swing = -1.0f;
};

/** One lane to pre-load: the drawn file and the lane facts it was drawn for. */
struct PrefetchJob
{
    int32_t lane = 0;
    juce::String path;
    int32_t categoryKey = -1;
    bool wantLoop = true;
    int32_t scopesVersion = 0;
};

/** The generator's nine pre-loading slots, one per lane. */
struct PrefetchSlots
{
    std::array<PrefetchedPick, laneCount> picks {};
};

/** The key a pick is collected for: lane type + 16 x wanted sub-type. */
int32_t pickCategoryKey (const LaneState& lane, int laneIndex) noexcept;
