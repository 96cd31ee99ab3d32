/*
 * Drives the EQ and transient shaper setters of a processor and checks each result in two places:
 * through the matching getter and in the published snapshot. The per-lane counters in that
 * snapshot must change when a setting really changes and stay put when a call is refused or has no
 * effect. Out-of-range values are pulled into range, while a bad lane or band index is ignored on
 * writing and reads as defaults.
 */
#include "engine/RenderHarness.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace
{
// The reference points into the snapshot that is current at the time of the call, and a setter may
// replace that snapshot. Callers therefore copy the counter into an int before they call a setter,
// and call this again afterwards.
const LaneView& published (const VantrelAudioProcessor& p, int lane)
{
    return p.getPublishedSnapshot()->lanes[(size_t) lane];
}

// Compares the floats exactly. A NaN never equals anything, itself included, so a NaN that slipped
// into storage would fail the comparison.
bool sameBand (const EqBand& a, const EqBand& b)
{
    return a.freq == b.freq && a.gainDb == b.gainDb && a.q == b.q && a.type == b.type && a.slope == b.slope
           && a.reserved == b.reserved && a.on == b.on;
}
} // namespace

TEST (LaneEqAccessors, bandsAreClampedIntoTheirSetAndPublished)
{
    RenderTestProcessor p;
    struct Case
    {
        EqBand in;
        int set;
        EqBand stored;
        int storedSet;
    };
    // Each row gives a band and set as passed in, then as they must be stored. NaN ends at the
    // lower limit of its field (20 Hz, -60 dB, 0.2), while an infinite gain ends at the upper one,
    // 24 dB. The two integers after the type are held to 0..2 and 0..4. The set index is clamped
    // as well: 7 becomes the side set and -2 the stereo set.
    const Case cases[] = {
        { { 5.0f, -100.0f, 0.0f, 9, -1, 7, false }, 7, { 20.0f, -60.0f, 0.2f, eqHighCut, 0, 4, false }, eqSetSide },
        { { NAN, NAN, NAN, INT_MIN, INT_MAX, -3, true }, -2, { 20.0f, -60.0f, 0.2f, eqLowCut, 2, 0, true }, eqSetStereo },
        { { 1.0e30f, INFINITY, 1.0e30f, 3, 1, 2, true }, 2, { 20000.0f, 24.0f, 10.0f, eqNotch, 1, 2, true }, eqSetRight },
        { { 440.0f, -3.0f, 2.0f, eqBell, 0, 0, true }, eqSetMid, { 440.0f, -3.0f, 2.0f, eqBell, 0, 0, true }, eqSetMid },
    };
    for (const auto& c : cases)
    {
        const int counter = published (p, 2).eqCounter;
        p.setLaneEqBand (2, 5, c.in, c.set);
        const auto set = p.getLaneEqBandSet (2, c.storedSet);
        EXPECT_TRUE (sameBand (set[5], c.stored)) << c.set;
        EXPECT_TRUE (sameBand (published (p, 2).eqBands[(size_t) c.storedSet][5], c.stored));
        EXPECT_NE (published (p, 2).eqCounter, counter);
    }

    // Depends on the third row above, which left a notch in band 5 of the right set. This setter
    // replaces frequency, gain and Q, here clamped from 3 to 20 and from 99 to 24, and must keep
    // the type, the switch and the other fields.
    p.setLaneEqBandValues (2, 5, 3.0f, 99.0f, 0.5f, eqSetRight);
    EXPECT_TRUE (sameBand (p.getLaneEqBandSet (2, eqSetRight)[5], { 20.0f, 24.0f, 0.5f, eqNotch, 1, 2, true }));
    p.setLaneEqBand (2, 1, { 700.0f, 5.0f, 1.0f, eqBell, 0, 0, true }, eqSetStereo);
    EXPECT_EQ (p.getLaneEqBand (2, 1).freq, 700.0f);
}

TEST (LaneEqAccessors, switchesOutputAndResetBehaveAsTheEditorExpects)
{
    RenderTestProcessor p;
    int counter = published (p, 4).eqCounter;
    p.setLaneEqEnabled (4, false);   // already off: nothing to hear
    EXPECT_EQ (published (p, 4).eqCounter, counter);
    p.setLaneEqEnabled (4, true);
    EXPECT_TRUE (p.isLaneEqEnabled (4));
    EXPECT_TRUE (published (p, 4).eqOn);
    EXPECT_NE (published (p, 4).eqCounter, counter);

    struct Case
    {
        float in, stored;
    };
    // A non-finite output gain becomes 0 dB, unlike a band's NaN, which goes to the lower limit. A
    // finite 20 dB is cut to 15.
    for (const auto c : { Case { 20.0f, 15.0f }, Case { -7.5f, -7.5f }, Case { NAN, 0.0f }, Case { INFINITY, 0.0f },
                          Case { -INFINITY, 0.0f } })
    {
        p.setLaneEqOutput (4, c.in, true);
        float db = -99.0f;
        bool aq = false;
        p.getLaneEqOutput (4, db, aq);
        EXPECT_EQ (db, c.stored) << c.in;
        EXPECT_TRUE (aq);
        EXPECT_EQ (published (p, 4).eqOutDb, c.stored);
    }

    p.setLaneEqOutput (4, 6.0f, true);
    p.setLaneEqBand (4, 0, { 90.0f, 0.0f, 0.707f, eqLowCut, 1, 0, true }, eqSetMid);
    counter = published (p, 4).eqCounter;
    p.resetLaneEq (4);
    // Both variables start with values that differ from the expected ones, so a getter that wrote
    // nothing would be caught. The reset clears the output settings and the bands but leaves the
    // EQ switched on.
    float db = -1.0f;
    bool aq = true;
    p.getLaneEqOutput (4, db, aq);
    EXPECT_EQ (db, 0.0f);
    EXPECT_FALSE (aq);
    EXPECT_TRUE (p.isLaneEqEnabled (4));
    EXPECT_TRUE (sameBand (p.getLaneEqBandSet (4, eqSetMid)[0], defaultEqBandSet()[0]));
    EXPECT_NE (published (p, 4).eqCounter, counter);
}

TEST (LaneEqAccessors, badLaneBandOrSetGivesTheDefaults)
{
    RenderTestProcessor p;
    // This valid write comes before the counter is read, so the bad calls in the loop must leave
    // lane 0's counter exactly where it is now. It also supplies the 5000 Hz that the last check
    // looks for.
    p.setLaneEqBand (0, 3, { 5000.0f, 9.0f, 3.0f, eqBell, 0, 0, true }, eqSetStereo);
    const auto before = published (p, 0).eqCounter;
    for (int bad : { -1, 9, INT_MIN, INT_MAX })
    {
        p.setLaneEqEnabled (bad, true);
        p.setLaneEqBand (bad, 3, {}, 0);
        p.setLaneEqBand (0, bad, {}, 0);
        p.setLaneEqBandValues (0, bad, 100.0f, 1.0f, 1.0f, 0);
        p.setLaneEqOutput (bad, 3.0f, true);
        p.resetLaneEq (bad);
        EXPECT_FALSE (p.isLaneEqEnabled (bad));
        EXPECT_TRUE (sameBand (p.getLaneEqBand (bad, 3), initEqBand()));
        EXPECT_TRUE (sameBand (p.getLaneEqBand (0, bad), initEqBand()));
        const auto set = p.getLaneEqBandSet (bad, 0);
        for (size_t b = 0; b < set.size(); ++b)
            EXPECT_TRUE (sameBand (set[b], defaultEqBandSet()[b]));
        float db = 5.0f;
        bool aq = true;
        p.getLaneEqOutput (bad, db, aq);
        EXPECT_EQ (db, 0.0f);
        EXPECT_FALSE (aq);
    }
    EXPECT_EQ (published (p, 0).eqCounter, before);
    EXPECT_EQ (p.getLaneEqBandSet (0, 7)[3].freq, defaultEqBandSet()[3].freq);   // set 7 reads the side set
    EXPECT_EQ (p.getLaneEqBandSet (0, -5)[3].freq, 5000.0f);                     // a negative set reads stereo
}

TEST (LaneShaperAccessors, settingsAreSanitisedPublishedAndResetKeepsTheSwitch)
{
    RenderTestProcessor p;
    // The test never sets x[1], yet it must read 10000 once x[0] has been limited from 9000 to
    // 8000. The NaN in a[2] becomes -1, which differs from the 0 that a reset gives.
    TransientShaperSettings s;
    s.on = true;
    s.x[0] = 9000.0f;
    s.a[2] = NAN;
    s.out = 40.0f;
    const int counter = published (p, 5).shaperCounter;
    p.setLaneTransientShaper (5, s);
    const auto stored = p.getLaneTransientShaper (5);
    EXPECT_EQ (stored.x[0], 8000.0f);
    EXPECT_EQ (stored.x[1], 10000.0f);
    EXPECT_EQ (stored.a[2], -1.0f);
    EXPECT_EQ (stored.out, 12.0f);
    EXPECT_EQ (published (p, 5).transientShaper.out, 12.0f);
    EXPECT_NE (published (p, 5).shaperCounter, counter);

    p.resetLaneTransientShaper (5);
    const auto reset = p.getLaneTransientShaper (5);
    EXPECT_TRUE (reset.on);
    EXPECT_EQ (reset.x[0], 150.0f);
    EXPECT_EQ (reset.a[2], 0.0f);
    EXPECT_EQ (reset.out, 0.0f);
    EXPECT_EQ (reset.ceil, -0.3f);

    // The settings in s still have the switch on, so a default read with the switch off shows that
    // the bad lane stored nothing.
    for (int bad : { -1, 9 })
    {
        p.setLaneTransientShaper (bad, s);
        p.resetLaneTransientShaper (bad);
        const auto d = p.getLaneTransientShaper (bad);
        EXPECT_FALSE (d.on);
        EXPECT_EQ (d.x[2], 5000.0f);
        EXPECT_EQ (d.sens, 0.5f);
        EXPECT_EQ (d.len, 15.0f);
        EXPECT_EQ (d.shape, 0.1f);
    }
}
