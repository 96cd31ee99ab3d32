/*
 * Walks the steps once, left to right, with odds drawn for the whole call, and keeps a running
 * count of lit steps so that thinning stops at two.
 */
#include "generation/PatternFlip.h"

#include <algorithm>

bool flipStepPattern (LaneState& lane, int laneIndex, int globalStepCount, juce::Random& random)
{
    const int category = lane.category >= 0 ? lane.category : laneIndex;
    if (category == 0)
        return false;

    const int count = std::clamp (globalStepCount, 8, maxSteps);
    lane.patternLength = globalStepCount;
    int on = (int) std::count_if (lane.steps.begin(), lane.steps.begin() + count, [] (uint8_t s) { return s != 0; });

    // Between 0.7 and 2.3: at 2, a lit step goes off with 60 %, a dark even one comes on with 32
    // %, an odd one with 20 %.
    const float f = 1.6f * random.nextFloat() + 0.7f;
    const float g = random.nextFloat();
    for (int j = 0; j < count; ++j)
    {
        const auto s = (size_t) j;
        // g is drawn once per call: from 0.25 up every beat step stays, below it each one after
        // step 0 may change with 40 %.
        if (j % 4 == 0 && ! (g < 0.25f && j >= 4 && random.nextFloat() < 0.4f))
            continue;
        if (lane.steps[s] != 0)
        {
            if (on >= 3 && random.nextFloat() < 0.3f * f)
            {
                lane.steps[s] = 0;
                --on;
            }
        }
        else if (random.nextFloat() < f * (j % 2 == 0 ? 0.16f : 0.1f))
        {
            lane.steps[s] = 1;
            lane.stepVel[s] = (uint8_t) (62 + random.nextInt (44));
            lane.stepDelay[s] = 0;
            ++on;
        }
    }
    return true;
}
