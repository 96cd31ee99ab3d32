/*
 * Relates a loop's own tempo to the host's: which octave of it to read, whether a tempo can be
 * warped, and when an existing render is out of date. The warp test does not fold by itself, so a
 * caller that wants double or half time considered must pass the folded tempo in.
 */
#include "library/LoopTempoRules.h"

#include <climits>

#include <algorithm>
#include <cmath>

const LoopTempoSettings loopTempoSettings { 0.5, 2.0, 0.0003 };

namespace
{
constexpr int maxOctaves = 3;   // 8 x: far beyond any tempo a pack holds
} // namespace

LoopTempoReading foldLoopTempo (double fileBpm, int32_t fileBars, double hostBpm, bool hostTempoKnown)
{
    const LoopTempoReading own { fileBpm, fileBars };
    if (! hostTempoKnown || ! std::isfinite (fileBpm) || ! std::isfinite (hostBpm) || fileBpm <= 0.0 || hostBpm <= 0.0
        || fileBars < 1)
        return own;

    LoopTempoReading best = own;
    // Distance in octaves treats double and half time alike. A 4-bar loop at 70 against a host at
    // 140 starts at 1.0; the first fold gives 140 with 8 bars and distance 0.
    double bestDistance = std::abs (std::log2 (fileBpm / hostBpm));
    // Nearest first from the file's own reading, so a tie keeps the smaller change.
    for (int octaves = 1; octaves <= maxOctaves; ++octaves)
        for (const int sign : { 1, -1 })
        {
            const int32_t factor = 1 << octaves;
            if (sign < 0 && fileBars % factor != 0)
                continue;
            if (sign > 0 && fileBars > INT32_MAX / factor)
                continue;
            const LoopTempoReading folded { sign > 0 ? fileBpm * factor : fileBpm / factor,
                                            sign > 0 ? fileBars * factor : fileBars / factor };
            const double distance = std::abs (std::log2 (folded.bpm / hostBpm));
            if (distance < bestDistance)
            {
                best = folded;
                bestDistance = distance;
            }
        }
    return best;
}

int32_t playedLoopBars (int32_t fileBars, double fileBpm, double renderBpm)
{
    if (! (std::isfinite (renderBpm) && renderBpm > 0.0))
        return fileBars;
    return foldLoopTempo (fileBpm, fileBars, renderBpm, true).bars;
}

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
    // At a host tempo of 120 the tolerance is 0.036 BPM: a render at 120.03 stays, one at 120.05
    // is redone. hostBpm is above 0 here, since warpTargetBpm gave a target.
    return rendered <= 0.0 || std::abs (hostBpm - rendered) / hostBpm > loopTempoSettings.rerenderTolerance;
}
