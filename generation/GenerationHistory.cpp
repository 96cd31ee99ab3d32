/*
 * Captures the groove settings and lane states that a generation can replace, and keeps them as a
 * bounded list of steps. A lane is recorded by its sample path, pattern and tuning without any
 * audio, so a step stays small but the sample has to be found again by its path.
 */
#include "generation/GenerationHistory.h"

#include "generation/GrooveGenerator.h"
#include "generation/GenerationMemory.h"

GenerationLaneState captureGenerationLane (const LaneState& lane)
{
    GenerationLaneState s;
    s.samplePath = lane.samplePath;
    s.steps = lane.steps;
    s.stepVel = lane.stepVel;
    s.stepDelay = lane.stepDelay;
    s.patternLength = lane.patternLength;
    s.semitones = lane.semitones;
    s.targetRoot = lane.targetRoot;
    s.searchLoop = lane.searchLoop;
    s.unlocked = ! lane.hold;
    return s;
}

void pushGenerationStep (std::vector<GenerationSnapshot>& list, GenerationSnapshot step)
{
    list.push_back (std::move (step));
    // Steps are stored oldest first, so going one over the limit erases the single step at the
    // front.
    if (list.size() > generationHistoryLimit)
        list.erase (list.begin(), list.end() - (std::ptrdiff_t) generationHistoryLimit);
}

// Takes no lock itself; the caller holds the lane lock so that all lanes come from the same
// moment.
GenerationSnapshot GrooveGenerator::captureGenerationSnapshot() const
{
    GenerationSnapshot snapshot;
    snapshot.grooveStyle = grooveSettings.grooveStyle();
    snapshot.stepCount = grooveSettings.stepCount();
    snapshot.swing = grooveSettings.swing();
    snapshot.fills = grooveSettings.grooveFills();
    for (int i = 0; i < laneCount; ++i)
        snapshot.lanes[(size_t) i] = captureGenerationLane (laneStore.lanes[(size_t) i]);
    return snapshot;
}

bool GrooveGenerator::hasGenerationHistory (bool redo) const
{
    const juce::ScopedLock lock (laneStore.laneLock);
    return ! (redo ? memory.redo : memory.undo).empty();
}
