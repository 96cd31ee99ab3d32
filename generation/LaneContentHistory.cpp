#include "generation/LaneContentHistory.h"

namespace
{
std::vector<EditUndoEntry> newestSteps (const std::vector<EditUndoEntry>& steps)
{
    const auto keep = std::min (steps.size(), laneContentEditStepsKept);
    return { steps.end() - (std::ptrdiff_t) keep, steps.end() };
}
} // namespace

LaneContentSnapshot captureLaneContent (const LaneState& lane)
{
    LaneContentSnapshot s;
    s.playBuffer = lane.playBuffer;
    s.sourceBuffer = lane.sourceBuffer;
    s.prepared = lane.prepared;
    s.flipSource = lane.flipSource;
    s.flipResult = lane.flipResult;
    s.clipboard.makeCopyOf (lane.clipboard);
    s.editUndo = newestSteps (lane.editUndo);
    s.editRedo = newestSteps (lane.editRedo);
    s.editOps = lane.editOps;
    s.activeOps = lane.activeOps;
    s.clipCount = lane.clipCount;
    s.flipSrc = lane.flipSrc;
    s.clipA = lane.clipA;
    s.clipB = lane.clipB;
    s.cuts = lane.cuts;
    s.slip = lane.slip;
    s.sampleRate = lane.sampleRate;
    s.fadeIn = lane.fadeIn;
    s.fadeOut = lane.fadeOut;
    s.trimStart = lane.trimStart;
    s.trimEnd = lane.trimEnd;
    s.overviewMin = lane.overviewMin;
    s.overviewMax = lane.overviewMax;
    s.isLoop = lane.isLoop;
    s.keyKnown = lane.keyKnown;
    s.centsKnown = lane.centsKnown;
    s.detectedMinor = lane.detectedMinor;
    s.loopBars = lane.loopBars;
    s.detectedRoot = lane.detectedRoot;
    s.fileBpm = lane.fileBpm;
    s.detectedCents = lane.detectedCents;
    s.renderSemitones = lane.renderSemitones;
    s.renderBpm = lane.renderBpm;
    s.renderSwing = lane.renderSwing;
    s.name = lane.name;
    s.samplePath = lane.samplePath;
    return s;
}

void pushLaneContentHistory (LaneState& lane)
{
    if (lane.contentUndo.size() >= laneContentHistoryLimit)
        lane.contentUndo.erase (lane.contentUndo.begin(),
                                lane.contentUndo.end() - (std::ptrdiff_t) laneContentHistoryLimit + 1);
    lane.contentUndo.push_back (captureLaneContent (lane));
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
    lane.slipInGesture = 0.0f;
    lane.slipNoWrap = false;
}
