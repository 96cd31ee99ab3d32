#include "generation/LaneContentHistory.h"

#include "engine/LaneFields.h"

namespace
{
void dropOldestSteps (std::vector<EditUndoEntry>& steps)
{
    if (steps.size() > laneContentEditStepsKept)
        steps.erase (steps.begin(), steps.end() - (std::ptrdiff_t) laneContentEditStepsKept);
}

/** Calls fn (lane field, snapshot field) for every field a content snapshot holds. */
template <typename Lane, typename Fn>
void forEachContentField (Lane& lane, LaneContentSnapshot& s, Fn&& fn)
{
    forEachLaneField ([&] (const auto& field) {
        if constexpr (std::decay_t<decltype (field)>::content)
            fn (field.access (lane), field.access (s));
    });
}
} // namespace

LaneContentSnapshot captureLaneContent (const LaneState& lane)
{
    LaneContentSnapshot s;
    forEachContentField (lane, s, [] (const auto& from, auto& to) { to = from; });
    dropOldestSteps (s.editUndo);
    dropOldestSteps (s.editRedo);
    return s;
}

void swapLaneContent (LaneState& lane, LaneContentSnapshot& content) noexcept
{
    forEachContentField (lane, content, [] (auto& a, auto& b) { std::swap (a, b); });
}

void pushLaneContentHistory (LaneState& lane)
{
    pushReplacedLaneContent (lane, captureLaneContent (lane));
}

void pushReplacedLaneContent (LaneState& lane, LaneContentSnapshot&& replaced)
{
    dropOldestSteps (replaced.editUndo);
    dropOldestSteps (replaced.editRedo);
    if (lane.contentUndo.size() >= laneContentHistoryLimit)
        lane.contentUndo.erase (lane.contentUndo.begin(),
                                lane.contentUndo.end() - (std::ptrdiff_t) laneContentHistoryLimit + 1);
    lane.contentUndo.push_back (std::move (replaced));
    lane.contentRedo.clear();
}

void markNewLaneContent (LaneState& lane) noexcept
{
    bumpCounter (lane.sampleCounter);
    lane.switchAtBoundary = lane.playbackEnabled;
    bumpCounter (lane.restartCounter);
    bumpCounter (lane.switchCounter);
}

void clearLaneEditState (LaneState& lane)
{
    lane.clipboard.setSize (0, 0);
    lane.cuts.clear();
    lane.editUndo.clear();
    lane.editRedo.clear();
    lane.editOps.clear();
    lane.activeOps = 0;
    lane.clipCount = -1;
    lane.flipSource.reset();
    lane.flipResult.reset();
    lane.flipSrc = -1;
    lane.slip = 0.0f;
    lane.slipBase.reset();
    lane.moveBase.reset();
    lane.slipInGesture = 0.0f;
    lane.slipNoWrap = false;
}
