/*
 * Checks the numbers behind the EQ graph without building a panel: analyser levels, band response,
 * handle positions, type choices and label texts. Hand-made samples and bands go into the model,
 * and the results are compared with known values. Each test builds its own data, so the tests can
 * run in any order.
 */
#include "ui/controls/EqPanelModel.h"
#include "ui/controls/EqAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace EqPanelModel;

namespace
{
// Members are filled by position, so this order must follow EqBand's declaration. The sixth stays
// 0 in every band built here.
EqBand band (float freq, float gain, float q, int32_t type, int32_t slope = 0, bool on = true)
{
    return { freq, gain, q, type, slope, 0, on };
}
} // namespace

TEST (EqAnalyser, ASineInTheScopePeaksInItsBinAndBrokenSamplesLeaveNoNaN)
{
    std::vector<float> scope (EqAnalyser::size);
    for (size_t i = 0; i < scope.size(); ++i)
        scope[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 44100.0);

    EqAnalyser spectrum;
    spectrum.analyse (scope.data());
    // The checks after the later analyses read db without calling levels() again, so they count on
    // a reference to the analyser's current levels.
    const auto& db = spectrum.levels();
    const auto peak = std::max_element (db.begin(), db.end()) - db.begin();
    EXPECT_EQ (peak, (long) std::lround (1000.0 * EqAnalyser::size / 44100.0));
    EXPECT_NEAR (db[(size_t) peak], 20.0 * std::log10 (0.5), 1.5) << "full scale reads 0 dB, less the window's scalloping";

    // Silence falls slowly; broken and huge samples never leave a level that is not a number.
    const float broken[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f };
    for (size_t i = 0; i < scope.size(); ++i)
        scope[i] = broken[i % 4];
    spectrum.analyse (scope.data());
    for (int round = 0; round < 3; ++round)
    {
        std::fill (scope.begin(), scope.end(), 0.0f);
        spectrum.analyse (scope.data());
    }
    for (float level : db)
        ASSERT_TRUE (std::isfinite (level) && level >= EqAnalyser::floorDb && level <= EqAnalyser::ceilingDb);
    EXPECT_LT (db[(size_t) peak], EqAnalyser::ceilingDb) << "a huge block does not stick at the ceiling";
}

TEST (EqGraph, ResponseUsesTheAudioDesignAndHandlesTieToTheLowerBand)
{
    EXPECT_NEAR (eqBandResponseDb (band (1000, 6, 1, eqBell), 1000.0, 44100.0, false), 6.0, 0.01);
    EXPECT_NEAR (eqBandResponseDb (band (1000, 6, 1, eqBell), 1000.0, 48000.0, true), 6.0, 0.01);
    // A gain of 0.005 dB counts as flat and a switched-off band adds nothing, so both must give
    // exactly 0.
    EXPECT_EQ (eqBandResponseDb (band (1000, 0.005f, 1, eqBell), 1000.0, 44100.0, false), 0.0);
    EXPECT_EQ (eqBandResponseDb (band (1000, 6, 1, eqBell, 0, false), 1000.0, 44100.0, false), 0.0);

    // The area spans y 31 to 167, so 0 dB lies at 31 + 136 / 2 = 99 and each dB takes 68 / 15,
    // about 4.5 pixels. A level of 40 dB is past the 15 dB scale and stops at the top edge, while
    // NaN falls back to the centre line.
    GraphMapping m { { 10, 31, 344, 136 }, 15.0f, 44100.0, false };
    EXPECT_FLOAT_EQ (m.xOf (20.0), 10.0f);
    EXPECT_FLOAT_EQ (m.xOf (20000.0), 354.0f);
    EXPECT_FLOAT_EQ (m.yOf (0.0), 99.0f);
    EXPECT_FLOAT_EQ (m.yOf (40.0), 31.0f);
    EXPECT_FLOAT_EQ (m.yOf (std::numeric_limits<double>::quiet_NaN()), 99.0f);
    EXPECT_NEAR (m.handlePosition (band (1000, 0, 0.707f, eqHighCut)).y, m.yOf (-3.0), 0.2f) << "a cut sits on its own level";
    EXPECT_EQ (m.handlePosition (band (1000, 9, 1, eqNotch)).y, m.yOf (0.0));

    EqBandSet bands = defaultEqBandSet();
    // Two equal bands share one handle position, and the lower index wins. The pick radius lies
    // between 13.9 and 14.05.
    bands[4] = bands[5] = band (2500, 9, 1, eqBell);
    const auto p = m.handlePosition (bands[4]);
    EXPECT_EQ (m.bandAt (bands, p), 4);
    EXPECT_EQ (m.bandAt (bands, p + juce::Point<float> (0, 13.9f)), 4);
    EXPECT_EQ (m.bandAt (bands, p + juce::Point<float> (0, 14.05f)), -1);

    EXPECT_EQ (graphSampleRate (0.0), 44100.0);
    EXPECT_EQ (graphSampleRate (std::numeric_limits<double>::infinity()), 44100.0);
    EXPECT_EQ (graphSampleRate (4000.0), 8000.0);
    EXPECT_EQ (graphSampleRate (384000.0), 384000.0);
}

TEST (EqGraph, TypeChoicesMoveCutsToTheirSide)
{
    struct Case
    {
        EqBand before;
        int item;
        EqBand after;
    };
    // A new cut takes Q 0.707 but moves only when its frequency is far on the wrong side: a low
    // cut goes from 4000 to 80 Hz, yet stays at 1500. Going back to a bell keeps frequency, Q and
    // slope. Item 8 is out of range and changes nothing.
    const Case cases[] = {
        { band (4000, 2, 3, eqBell, 1), 1, band (80, 2, 0.707f, eqLowCut, 0) },
        { band (150, 2, 3, eqBell, 1), 7, band (12000, 2, 0.707f, eqHighCut, 2) },
        { band (150, 2, 3, eqLowCut, 1), 3, band (150, 2, 3, eqBell, 1) },
        { band (1500, 2, 3, eqBell, 1), 0, band (1500, 2, 0.707f, eqLowCut, 2) },
        { band (150, 2, 3, eqBell, 1), 8, band (150, 2, 3, eqBell, 1) },
    };
    for (const auto& c : cases)
    {
        const auto b = chooseType (c.before, c.item);
        EXPECT_TRUE (sameBand (b, c.after)) << "item " << c.item << ": " << b.freq << " Hz type " << b.type << " slope " << b.slope << " q " << b.q;
        EXPECT_EQ (glyphIndex (b), c.item >= 0 && c.item < 8 ? c.item : glyphIndex (c.before));
    }
}

TEST (EqGraph, SetInUseAndTexts)
{
    auto set = defaultEqBandSet();
    EXPECT_FALSE (setInUse (set));
    // Being on is not enough for band 0: it counts only after leaving its default 30 Hz. For band
    // 3 the gain decides, and only while the band is on.
    set[0].on = true;
    EXPECT_FALSE (setInUse (set)) << "the default low cut switched on";
    set[0].freq = 40.0f;
    EXPECT_TRUE (setInUse (set));
    set = defaultEqBandSet();
    set[3].gainDb = 0.005f;
    EXPECT_FALSE (setInUse (set));
    set[3].gainDb = 0.01f;
    EXPECT_TRUE (setInUse (set));
    set[3].on = false;
    EXPECT_FALSE (setInUse (set));

    EXPECT_EQ (frequencyText (1000.0f), "1.00 kHz");
    // The fraction is cut off, not rounded, so 999.9 does not read as 1000 Hz.
    EXPECT_EQ (frequencyText (999.9f), "999 Hz");
    EXPECT_EQ (gainText (0.0f), "0.0");
    EXPECT_EQ (gainText (6.04f), "+6.0");
    EXPECT_EQ (gainText (-3.0f), "-3.0");
    EXPECT_EQ (qText (0.707f), "0.71");
}
