#pragma once

#include "library/PreparedSample.h"

#include <juce_core/juce_core.h>

/** The thresholds a loop must meet before it may enter a lane. */
struct LoopVetSettings
{
    double minSeconds;
    double minHostBpm, maxHostBpm, fallbackHostBpm;   // the host tempo the tempo rule compares with
    double maxTempoDeviation;                         // relative, strict only
    int minStrongHits;                                // drum and top lanes
    double featureSeconds;                            // measured from the start
    double hatMaxLowMidShare, hatMinHighShare, hatMinHighFrames;
    double clapMaxLowShare, percMaxLowShare;
    double kickMaxHighFrames;
    double bassMinKeyConfidence, bassMaxHighFrames, bassMinLowMidShare, bassMaxAirShare;
    double topMinHighFrames;
};

extern const LoopVetSettings loopVetSettings;

/** Whether a prepared sample may enter a lane of the given type (the lane's category, or its
    index when it has none) and sub-type. The strict rules, used for the first picks of a
    generation, add the host tempo, the names and the sound of the lane's category; `file` gives
    the names. Under a known host tempo, both refuse a loop that no double- or half-time reading
    brings within warping range. */
bool vetPreparedLoop (const PreparedSample& prepared, const juce::File& file,
                      int laneType, int subtype, double hostBpm, bool hostTempoKnown, bool strict);
