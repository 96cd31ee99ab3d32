/*
 * Sets up the nine lanes and builds the snapshots that carry them to the audio thread. The
 * constructor fills in defaults without publishing, so the first snapshot comes from a later
 * publishSnapshot call.
 */
#include "engine/LaneStore.h"

LaneStore::LaneStore (GrooveSettings& settings)
    : grooveSettings (settings)
{
    for (int i = 0; i < laneCount; ++i)
    {
        lanes[(size_t) i].volume = defaultLaneVolume (i);
        lanes[(size_t) i].volumeTouched = false;
    }
    applyLaneDefaults();
}

void LaneStore::applyLaneDefaults()
{
    for (auto& lane : lanes)
    {
        lane.steps.fill (0);
        lane.patternLength = 16;
    }

    auto setSteps = [this] (int lane, std::initializer_list<int> steps)
    {
        for (int s : steps)
            lanes[(size_t) lane].steps[(size_t) s] = 1;
    };
    // Patterns are written across 32 steps although the length starts at 16: lane 1 plays 4 and 12
    // at first, and 20 and 28 join when the length becomes 32.
    setSteps (0, { 0, 4, 8, 12, 16, 20, 24, 28 });
    setSteps (1, { 4, 12, 20, 28 });
    setSteps (2, { 2, 6, 10, 14, 18, 22, 26, 30 });

    lanes[8].category = 9;

    for (int lane : { 5, 6, 7 })
    {
        lanes[(size_t) lane].targetRoot = 9;
        lanes[(size_t) lane].targetMinor = true;
    }

    const struct { int lane; bool on; float depth; } pumps[] = {
        { 5, true, 0.6f }, { 6, false, 0.45f }, { 7, false, 0.25f }, { 8, false, 0.3f }
    };
    for (const auto& p : pumps)
        lanes[(size_t) p.lane].pump = PumpSettings { p.on, p.depth, 0.5f, 0, -1 };
}

void LaneStore::publishSnapshot()
{
    auto snapshot = std::make_unique<EngineSnapshot>();
    snapshot->structureCounter = structureCounter;
    snapshot->sequencerCounter = sequencerCounter;
    for (int i = 0; i < laneCount; ++i)
    {
        snapshot->lanes[(size_t) i] = LaneView::fromLane (lanes[(size_t) i], i);
        // The pool holds each sample before the snapshot is handed over, so that the audio thread
        // is not left to free a replaced buffer.
        releasePool.keep (snapshot->lanes[(size_t) i].sample);
    }
    snapshots.publish (std::move (snapshot));
    releasePool.collect();
}
