/*
 * Writes step patterns into lanes, either generated from the lane's type, density and the groove
 * settings or fixed by the kick rule. The free functions work on a lane they are handed; the
 * GrooveGenerator methods check the index, look the lane up in the store and supply style and
 * fills. Groove settings must be in place before a pattern is drawn, as they are read at that
 * moment.
 */
#include "generation/LanePattern.h"

#include "generation/GrooveGenerator.h"
#include "generation/StepPattern.h"
#include "generation/StepPatternTables.h"

#include <algorithm>

namespace
{
constexpr int32_t kickType = 0;
constexpr int32_t openHatSubtype = 11;

bool isFourOnTheFloor (const LaneState& lane) noexcept
{
    if (lane.patternLength != kickRule.length)
        return false;
    for (int i = 0; i < maxSteps; ++i)
        if ((lane.steps[(size_t) i] != 0) != (i < kickRule.length && i % kickRule.everyNthStep == 0))
            return false;
    return true;
}
} // namespace

int32_t patternTypeOfLane (const LaneState& lane, int laneIndex) noexcept
{
    // A lane without a category goes by its position, so lane 0 with category -1 counts as a kick.
    return lane.category >= 0 ? lane.category : laneIndex;
}

void writeGeneratedPattern (LaneState& lane, int laneIndex, int style, bool fills, juce::Random& random)
{
    StepPatternRequest request;
    request.type = patternTypeOfLane (lane, laneIndex);
    request.style = style;
    request.density = std::clamp (lane.density, 0.0f, 1.0f);   // NaN passes; the generator reads it as 0
    request.fills = fills;

    auto pattern = generateStepPattern (request, random);
    if (lane.subtype == openHatSubtype)
        applyOpenHatRule (pattern, lane.density, random);

    lane.patternLength = pattern.length;
    // Clears the whole arrays first, since the pattern may be shorter: raising the length later
    // then uncovers silent steps, not hits of the previous pattern.
    lane.steps.fill (0);
    lane.stepVel.fill (100);
    lane.stepDelay.fill (0);
    for (size_t i = 0; i < (size_t) pattern.length; ++i)
    {
        lane.steps[i] = pattern.steps[i] ? 1 : 0;
        lane.stepVel[i] = pattern.stepVel[i];
        lane.stepDelay[i] = pattern.stepDelay[i];
    }
}

// Returns true only when the lane was rewritten; velocities and delays are then replaced along
// with the steps.
bool applyKickRule (LaneState& lane, int laneIndex) noexcept
{
    if (patternTypeOfLane (lane, laneIndex) != kickType || isFourOnTheFloor (lane))
        return false;

    // Steps past the length are written too, so the beat holds if the length is raised later.
    lane.patternLength = kickRule.length;
    for (int i = 0; i < maxSteps; ++i)
        lane.steps[(size_t) i] = i % kickRule.everyNthStep == 0 ? 1 : 0;
    lane.stepVel.fill ((uint8_t) kickRule.velocity);
    lane.stepDelay.fill (0);
    return true;
}

void GrooveGenerator::generateLanePattern (int lane, juce::Random& random)
{
    if (isValidLane (lane))
        writeGeneratedPattern (laneStore.lanes[(size_t) lane], lane, grooveSettings.grooveStyle(), grooveSettings.grooveFills(), random);
}

void GrooveGenerator::enforceKickPattern (int lane)
{
    if (isValidLane (lane))
        applyKickRule (laneStore.lanes[(size_t) lane], lane);
}

void GrooveGenerator::generateLanePattern (int lane)
{
    // The pattern is drawn from a local fork, which the overload above can use as a plain
    // juce::Random.
    auto random = generationRandom.fork();
    generateLanePattern (lane, random);
}
