/*
 * Exercises the effect-slot and transient-shaper setters, resets and getters through a
 * ProcessorProbe. Calls with a bad lane or module must leave lane 4 as it was, which is checked by
 * comparing copies taken before and after, and must read back as switched off. Calls with a good
 * lane but hostile numbers must store values that the two helper predicates accept, both from the
 * getter and in the published snapshot.
 */
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();

// Parameters at or beyond the module's fxParamCount have no range of their own and must be exactly
// 0, so a slot filled with one value has to come back with its spare entries cleared.
bool allFiniteAndInRange (int module, const FxSlot& slot)
{
    for (int i = 0; i < fxParamsPerSlot; ++i)
    {
        const float v = slot.p[(size_t) i];
        if (! std::isfinite (v))
            return false;
        if (i < fxParamCount (module) && (v < fxParamSpec (module, i).minValue || v > fxParamSpec (module, i).maxValue))
            return false;
        if (i >= fxParamCount (module) && v != 0.0f)
            return false;
    }
    return true;
}

// Checks 17 numbers for finiteness, but limits only sens, len, out and ceil to a range; mix, shape
// and the x, a and s arrays need only be finite.
bool shaperFinite (const TransientShaperSettings& s)
{
    for (float v : { s.x[0], s.x[1], s.x[2], s.a[0], s.a[1], s.a[2], s.a[3], s.s[0], s.s[1], s.s[2], s.s[3], s.sens,
                     s.len, s.mix, s.out, s.shape, s.ceil })
        if (! std::isfinite (v))
            return false;
    return s.sens >= 0 && s.sens <= 1 && s.len >= 2 && s.len <= 60 && s.out >= -12 && s.out <= 12 && s.ceil >= -12 && s.ceil <= 0;
}
} // namespace

TEST (FxAndShaperServices, badLanesChangeNothingAndReadZeroSlotsOrDefaults)
{
    ProcessorProbe p;
    const auto before = p.laneCopy (4);
    FxSlot loud;
    loud.on = true;
    loud.p.fill (1.0e30f);
    TransientShaperSettings shaper;
    shaper.on = true;
    // 9 is inside the accepted -12 to 12, so if it reached a lane it would be stored as it is and
    // differ from the 0 expected below.
    shaper.out = 9.0f;

    for (int lane : { -1, 9, INT_MIN, INT_MAX })
    {
        for (int module = 0; module < fxModuleCount; ++module)
        {
            p.setLaneFxSlot (lane, module, loud);
            p.resetLaneFxSlot (lane, module);
            const auto slot = p.getLaneFxSlot (lane, module);
            EXPECT_FALSE (slot.on) << lane;
            // A bad lane reads as a slot of zeros, not as the module's default parameters.
            EXPECT_EQ (slot.p, (std::array<float, fxParamsPerSlot> {})) << lane;
        }
        // No result is checked for these calls; they only have to return for good and bad indices
        // alike.
        for (int index : { 0, 4, 8, INT_MIN, INT_MAX })
            p.setStereoParameterGesture (lane, index, true);
        p.setLaneTransientShaper (lane, shaper);
        p.resetLaneTransientShaper (lane);
        const auto read = p.getLaneTransientShaper (lane);
        EXPECT_FALSE (read.on);
        EXPECT_EQ (read.out, 0.0f);
    }
    // Here the lane is valid and only the module is bad, so a stray write would land in lane 4 and
    // show up in the comparison below.
    for (int module : { -1, 6, INT_MIN, INT_MAX })
    {
        p.setLaneFxSlot (4, module, loud);
        p.resetLaneFxSlot (4, module);
        EXPECT_FALSE (p.getLaneFxSlot (4, module).on);
    }

    const auto after = p.laneCopy (4);
    for (int m = 0; m < fxModuleCount; ++m)
        EXPECT_EQ (after.fxSlots[(size_t) m].p, before.fxSlots[(size_t) m].p);
    EXPECT_EQ (after.transientShaper.on, before.transientShaper.on);
    EXPECT_EQ (after.transientShaper.out, before.transientShaper.out);
}

TEST (FxAndShaperServices, hostileFieldsAreStoredFiniteAndInRangeAndPublished)
{
    ProcessorProbe p;
    const float hostile[] = { std::nanf (""), inf, -inf, 1.0e30f, -1.0e30f };
    for (float v : hostile)
    {
        for (int module = 0; module < fxModuleCount; ++module)
        {
            FxSlot slot;
            slot.on = true;
            slot.p.fill (v);
            p.setLaneFxSlot (2, module, slot);
            const auto stored = p.getLaneFxSlot (2, module);
            EXPECT_TRUE (stored.on) << module << " " << v;
            EXPECT_TRUE (allFiniteAndInRange (module, stored)) << module << " " << v;
            EXPECT_TRUE (allFiniteAndInRange (module, p.getPublishedSnapshot()->lanes[2].fxSlots[(size_t) module]))
                << module << " " << v;
        }

        TransientShaperSettings s;
        s.on = true;
        // The entries not listed keep their defaults, yet shaperFinite still checks them after the
        // store.
        for (float* field : { &s.x[0], &s.x[1], &s.x[2], &s.a[0], &s.s[3], &s.sens, &s.len, &s.mix, &s.out, &s.shape, &s.ceil })
            *field = v;
        p.setLaneTransientShaper (2, s);
        EXPECT_TRUE (shaperFinite (p.getLaneTransientShaper (2))) << v;
        EXPECT_TRUE (shaperFinite (p.getPublishedSnapshot()->lanes[2].transientShaper)) << v;
    }
}
