#pragma once

/** When a loop follows the host tempo, and when its render is out of date. */
struct LoopTempoSettings
{
    double minRatio, maxRatio;        // file tempo / host tempo that a loop is warped across
    double rerenderTolerance;         // relative tempo change that calls for a new render
};

extern const LoopTempoSettings loopTempoSettings;

/** The tempo to warp a loop to: the host's when it is known and within a factor of two of the
    loop's own; otherwise 0, meaning the loop keeps its tempo. Non-finite tempos count as missing. */
double warpTargetBpm (double fileBpm, double hostBpm, bool hostTempoKnown);

/** True when a loop rendered at renderBpm (0: not warped) no longer fits the host tempo. */
bool loopNeedsRerender (double fileBpm, double hostBpm, bool hostTempoKnown, double renderBpm);
