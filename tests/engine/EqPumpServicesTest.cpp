/*
 * Drives the processor's per-lane EQ and pump setters with bad lane numbers and with non-finite or
 * oversized fields. Results are read back two ways, through the getters and through the published
 * snapshot, because the stored settings and the lane view must agree. A bad lane has to leave the
 * snapshot pointer unchanged, while a good lane with hostile values has to publish values inside
 * the limits tested here. The stored band is finally passed to designEqBand to show that it gives
 * finite filter coefficients.
 */
#include "RenderHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr float infinite = std::numeric_limits<float>::infinity();
const float qnan = std::numeric_limits<float>::quiet_NaN();

// A NaN in freq, gainDb or q fails here without an isfinite test, since comparisons with NaN are
// false; the upper and lower limits reject the infinities.
bool bandInRange (const EqBand& b)
{
    return b.freq >= 20.0f && b.freq <= 20000.0f && b.gainDb >= -60.0f && b.gainDb <= 24.0f && b.q >= 0.2f && b.q <= 10.0f
        && b.type >= eqLowCut && b.type <= eqHighCut && b.slope >= 0 && b.slope <= 2 && b.reserved >= 0 && b.reserved <= 4;
}
} // namespace

TEST (EqPumpServices, badLanesChangeNothingAndReadDefaults)
{
    RenderTestProcessor p;
    const auto* snapshot = p.getPublishedSnapshot();
    const std::function<void (int)> setters[] = {
        [&p] (int l) { p.setLaneEqEnabled (l, true); },
        [&p] (int l) { p.setLaneEqBand (l, 2, EqBand { 500.0f, 6.0f, 1.0f, eqBell, 0, 0, true }, 0); },
        [&p] (int l) { p.resetLaneEq (l); },
        [&p] (int l) { p.setLaneEqOutput (l, 6.0f, true); },
        [&p] (int l) { p.setLanePump (l, PumpSettings { true, 0.5f, 0.5f, 3, 2 }); },
    };
    // -1 and 9 lie just outside the lanes, and the two int extremes would expose index arithmetic
    // done before a range check.
    for (int bad : { -1, 9, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (bad);
        for (const auto& set : setters)
            set (bad);
        EXPECT_FALSE (p.isLaneEqEnabled (bad));
        // Both outputs start at values that differ from the expected 0 and false, so a getter that
        // returned without writing them would be caught.
        float gain = 3.0f;
        bool adaptive = true;
        p.getLaneEqOutput (bad, gain, adaptive);
        EXPECT_EQ (gain, 0.0f);
        EXPECT_FALSE (adaptive);
        const auto set = p.getLaneEqBandSet (bad, 0);
        const auto defaults = defaultEqBandSet();
        for (size_t i = 0; i < set.size(); ++i)
            EXPECT_EQ (set[i].freq, defaults[i].freq);
        EXPECT_FALSE (p.getLanePump (bad).on);
        std::array<float, 2048> scope {};
        EXPECT_FALSE (p.copyLaneScope (bad, scope.data()));
    }
    EXPECT_EQ (p.getPublishedSnapshot(), snapshot) << "a bad lane published a snapshot";
}

TEST (EqPumpServices, hostileFieldsAreStoredFiniteAndInRangeAndReachTheLaneView)
{
    // The last row is finite but far out of range, and its 3 and 5 are one past the limits of 2
    // and 4 in bandInRange.
    const EqBand hostileBands[] = {
        { qnan, qnan, qnan, eqBell, 0, 0, true },
        { infinite, infinite, infinite, INT_MAX, INT_MAX, INT_MAX, true },
        { -infinite, -infinite, -infinite, INT_MIN, INT_MIN, INT_MIN, true },
        { 1.0e30f, -1.0e30f, 1.0e-30f, -1, 3, 5, true },
    };
    const PumpSettings hostilePumps[] = {
        { true, qnan, qnan, INT_MAX, INT_MIN },
        { true, infinite, infinite, INT_MIN, INT_MAX },
        { true, -infinite, -infinite, -1, -2 },
        { true, 1.0e30f, -1.0e30f, 8, 10 },
    };
    for (size_t k = 0; k < std::size (hostileBands); ++k)
    {
        SCOPED_TRACE (k);
        RenderTestProcessor p;
        const int lane = 4, set = 7;   // a set past the last is the last
        // Copied by value before the setters run, so it can be compared with the counter in the
        // snapshot published afterwards.
        const auto counter = p.getPublishedSnapshot()->lanes[lane].eqCounter;
        p.setLaneEqBand (lane, 5, hostileBands[k], set);
        p.setLaneEqOutput (lane, k % 2 == 0 ? qnan : infinite, true);
        p.setLanePump (lane, hostilePumps[k]);

        // Fetched after the three setters, because a reference taken earlier would show the lane
        // as it was before them.
        const auto& view = p.getPublishedSnapshot()->lanes[lane];
        EXPECT_NE (view.eqCounter, counter);
        const auto& stored = view.eqBands[eqSetSide][5];
        EXPECT_TRUE (bandInRange (stored));
        const auto read = p.getLaneEqBandSet (lane, set)[5];
        EXPECT_TRUE (read.freq == stored.freq && read.gainDb == stored.gainDb && read.q == stored.q && read.type == stored.type)
            << "the getter reads what the audio thread was given";
        EXPECT_TRUE (std::isfinite (view.eqOutDb) && std::abs (view.eqOutDb) <= 15.0f);
        const auto& pump = view.pump;
        EXPECT_TRUE (pump.depth >= 0.0f && pump.depth <= 0.95f) << pump.depth;
        EXPECT_TRUE (pump.release >= 0.1f && pump.release <= 1.0f) << pump.release;
        EXPECT_TRUE (pump.shape >= 0 && pump.shape <= 7);
        EXPECT_TRUE (pump.source >= -1 && pump.source <= 9);
        const auto filter = designEqBand (stored, 44100.0, true);
        // One sum covers the five coefficients: a NaN or an infinity in any of them leaves the sum
        // non-finite.
        for (const auto& s : filter.sections)
            EXPECT_TRUE (std::isfinite (s.b0 + s.b1 + s.b2 + s.a1 + s.a2));
    }
}
