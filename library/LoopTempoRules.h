#pragma once

#include <cstdint>

/** When a loop follows the host tempo, and when its render is out of date. */
struct LoopTempoSettings
{
    double minRatio, maxRatio;        // file tempo / host tempo that a loop is warped across
    double rerenderTolerance;         // relative tempo change that calls for a new render
};

extern const LoopTempoSettings loopTempoSettings;

/** How a loop is read against the host: its tempo and bar count, or those of double or half time. */
struct LoopTempoReading
{
    double bpm = 0.0;
    int32_t bars = 0;
};

/** The reading of a loop nearest the host tempo, by octaves: double time doubles the bars, half
    time halves them and needs an even count, so the render stays a whole number of bars. The
    file's own reading when the host tempo is unknown, missing, or the loop has no tempo. Whether
    the reading is close enough to warp is warpTargetBpm's answer. */
LoopTempoReading foldLoopTempo (double fileBpm, int32_t fileBars, double hostBpm, bool hostTempoKnown);

/** The bars a lane's loop plays over: its own, or those of the reading its render was made for. */
int32_t playedLoopBars (int32_t fileBars, double fileBpm, double renderBpm);

/** The tempo to warp a loop to: the host's when it is known and within a factor of two of the
    loop's own; otherwise 0, meaning the loop keeps its tempo. Non-finite tempos count as missing. */
double warpTargetBpm (double fileBpm, double hostBpm, bool hostTempoKnown);

/** True when a loop rendered at renderBpm (0: not warped) no longer fits the host tempo. */
bool loopNeedsRerender (double fileBpm, double hostBpm, bool hostTempoKnown, double renderBpm);
