#pragma once

#include <vector>

/** The overlap search the time stretch places its frames with (findBestOverlap in
    library/TimeStretch.h is its public face). */
namespace OverlapSearch
{
// Working buffers of the search, reused from frame to frame by one stretch.
struct OverlapScratch
{
    std::vector<float> gathered, gatheredRef, cross, fineRef, fineGathered;
    std::vector<double> prefixEnergy;
};

// Where a frame should start. Leaving it costs 0.2 x (distance / 32)² in score, counted from the
// edge of a free zone around it.
struct Placement
{
    int expected;
    double freeZone;
};

/** Takes every second sample of the reference block into the scratch; returns its free zone. */
double prepareReference (const float* signal, int refIndex, int count, OverlapScratch& scratch);

/** The best start in lo..hi; needs prepareReference for the same reference first. */
int searchBestOverlap (const float* signal, int lo, int hi, int refIndex, Placement placement, int count,
                       OverlapScratch& scratch);
} // namespace OverlapSearch
