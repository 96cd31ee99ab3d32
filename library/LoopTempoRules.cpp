#include "library/LoopTempoRules.h"

#include <cmath>

const LoopTempoSettings loopTempoSettings { 0.5, 2.0, 0.0003 };

double warpTargetBpm (double fileBpm, double hostBpm, bool hostTempoKnown)
{
    if (! hostTempoKnown || ! std::isfinite (fileBpm) || ! std::isfinite (hostBpm) || fileBpm <= 0.0 || hostBpm <= 0.0)
        return 0.0;
    const double ratio = fileBpm / hostBpm;
    return ratio >= loopTempoSettings.minRatio && ratio <= loopTempoSettings.maxRatio ? hostBpm : 0.0;
}

bool loopNeedsRerender (double fileBpm, double hostBpm, bool hostTempoKnown, double renderBpm)
{
    // A render tempo read from hostile state that is not a number counts as no render.
    const double rendered = std::isfinite (renderBpm) ? renderBpm : 0.0;
    if (warpTargetBpm (fileBpm, hostBpm, hostTempoKnown) <= 0.0)
        return rendered > 0.0;
    return rendered <= 0.0 || std::abs (hostBpm - rendered) / hostBpm > loopTempoSettings.rerenderTolerance;
}
