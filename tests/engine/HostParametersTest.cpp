/*
 * Checks the stereo insert slot of each lane as the host sees it: an on switch and five further
 * values are host parameters, the rest of the slot stays at its defaults. A slot is rebuilt from
 * those parameters, and writing one back tells the host just about the values that differ. A
 * listener counts these messages, and its totals run on through a test, so the order of the pushes
 * matters. One more test covers the clamping that slots of the insert modules go through.
 */
#include "engine/VantrelAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One automatable value of the stereo slot, listed in the order of the host parameters. Limits and
// default are in real units, such as 120 Hz, not in the host's 0 to 1.
struct ParameterRow
{
    const char* suffix;
    const char* nameSuffix;
    float minValue, maxValue, defaultValue;
    const char* label;
    int choices;   // 0 for float and bool parameters
};

const ParameterRow expectedRows[] = {
    { "on", "On", 0, 1, 0, "", 0 },
    { "char", "character", 0, 4, 0, "", 5 },
    { "bassHz", "bass hz", 20, 500, 120, "Hz", 0 },
    { "mix", "mix", 0, 100, 100, "%", 0 },
    { "open", "open", 0, 100, 70, "%", 0 },
    { "bassOn", "bass mono", 0, 1, 0, "", 2 },
};

const char* const laneNames[laneCount] = { "Kick", "Clap", "Hat", "Perc 1", "Perc 2", "Bass", "Synth", "Vocal", "Top Loop" };

/** Counts what the host would be told. */
struct HostListener : juce::AudioProcessorListener
{
    int valueChanges = 0, gestureBegins = 0, gestureEnds = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++valueChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
};
} // namespace

TEST (HostParameters, fiftyFourParametersLaneByLane)
{
    VantrelAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 54);

    // Runs on through both loops: lane 1 starts at 6, and 9 lanes of 6 rows end at 54.
    int index = 0;
    for (int lane = 0; lane < laneCount; ++lane)
    {
        for (const auto& row : expectedRows)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[index++]);
            ASSERT_NE (p, nullptr);
            const auto where = juce::String ("st") + juce::String (lane) + "_" + row.suffix;
            EXPECT_EQ (p->getParameterID(), where);
            EXPECT_EQ (p->getName (100), juce::String (laneNames[lane]) + " Stereo " + row.nameSuffix) << where;
            EXPECT_EQ (p->getLabel(), row.label) << where;
            EXPECT_FLOAT_EQ (p->getNormalisableRange().start, row.minValue) << where;
            EXPECT_FLOAT_EQ (p->getNormalisableRange().end, row.maxValue) << where;
            EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue) << where;
            if (row.choices > 0)
            {
                EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p)->choices.size(), row.choices) << where;
            }
        }
    }

    // Parameter 0 is the on switch, so parameter n belongs to p[n - 1] and 4 is the bass
    // frequency. The skew puts 150 Hz in the middle: 20 + 480 * 0.5^(1 / 0.5306) is about 150,
    // where an even range would give 260.
    auto* bassHz = processor.getStereoParameter (0, 4);
    EXPECT_NEAR (bassHz->convertFrom0to1 (0.5f), 150.0f, 0.01f);
    EXPECT_NEAR (bassHz->getNormalisableRange().skew, 0.5306f, 1e-4f);
}

TEST (HostParameters, stereoSlotIsRebuiltFromTheHostValues)
{
    VantrelAudioProcessor processor;
    processor.getStereoParameter (3, 5)->setValueNotifyingHost (0.5f);   // MIX
    processor.getStereoParameter (3, 0)->setValueNotifyingHost (1.0f);   // on

    const auto slot = processor.stereoSlotFromHostParameters (3);
    EXPECT_TRUE (slot.on);
    EXPECT_FLOAT_EQ (slot.p[4], 50.0f);
    const auto defaults = defaultFxSlot (fxStereo);
    for (int row : { 1, 2, 5 })
        EXPECT_FLOAT_EQ (slot.p[(size_t) row], defaults.p[(size_t) row]) << "row " << row << " is never automatable";

    // One below and one above the valid lanes 0 to 8; both get the default slot, switched off.
    for (int lane : { -1, 9 })
    {
        const auto outside = processor.stereoSlotFromHostParameters (lane);
        EXPECT_FALSE (outside.on);
        EXPECT_EQ (outside.p, defaults.p);
    }
}

TEST (HostParameters, pushingTellsTheHostOnlyWhatChangedInOneGesture)
{
    VantrelAudioProcessor processor;
    HostListener host;
    // The processor keeps a pointer to the listener, which is declared later and so destroyed
    // first; it has to be removed before the test ends.
    processor.addListener (&host);

    // Pushing back exactly what was read differs in nothing, so the host hears nothing.
    processor.pushStereoSlotToHostParameters (2, processor.stereoSlotFromHostParameters (2), true);
    EXPECT_EQ (host.valueChanges, 0);

    auto slot = processor.stereoSlotFromHostParameters (2);
    slot.p[6] = 35.0f;
    slot.p[1] = 150.0f;   // WIDTH has no host parameter
    processor.pushStereoSlotToHostParameters (2, slot, true);
    EXPECT_EQ (host.valueChanges, 1);
    EXPECT_EQ (host.gestureBegins, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    EXPECT_FLOAT_EQ (processor.stereoSlotFromHostParameters (2).p[6], 35.0f);

    // The gesture is opened by hand, which makes the second begin. Both pushes run inside it
    // without opening another, so they add two value changes, 3 in all, and the closing call adds
    // the second end.
    processor.setStereoParameterGesture (2, 7, true);
    slot.p[6] = 10.0f;
    processor.pushStereoSlotToHostParameters (2, slot, true);
    slot.p[6] = 20.0f;
    processor.pushStereoSlotToHostParameters (2, slot, true);
    processor.setStereoParameterGesture (2, 7, false);
    EXPECT_EQ (host.gestureBegins, 2) << "an open gesture is not opened twice";
    EXPECT_EQ (host.gestureEnds, 2);
    EXPECT_EQ (host.valueChanges, 3);

    // Both values do move, p[4] from 100 to 0 and p[3] from 120 to its limit of 500. The last
    // argument is false, so the listener's count stays while the slot reads back the new values.
    slot.p[4] = 0.0f;
    slot.p[3] = 1e9f;   // clamped to the row's range
    processor.pushStereoSlotToHostParameters (2, slot, false);
    EXPECT_EQ (host.valueChanges, 3) << "a silent push is not reported";
    EXPECT_FLOAT_EQ (processor.stereoSlotFromHostParameters (2).p[4], 0.0f);
    EXPECT_FLOAT_EQ (processor.stereoSlotFromHostParameters (2).p[3], 500.0f);

    processor.removeListener (&host);
}

TEST (FxParams, sanitizingClampsReplacesNonFiniteAndZeroesUnusedParameters)
{
    FxSlot slot;
    slot.on = true;
    // NaN becomes the default 0, 99 drops to 30, -500 rises to -100 and 50 is in range. The
    // saturator uses five parameters, so the 7s behind them turn into 0.
    slot.p = { std::numeric_limits<float>::quiet_NaN(), 99.0f, -500.0f, 50.0f, 1.0f, 7.0f, 7.0f, 7.0f };
    const auto s = sanitizeFxSlot (fxSaturator, slot);
    EXPECT_TRUE (s.on);
    EXPECT_FLOAT_EQ (s.p[0], 0.0f);
    EXPECT_FLOAT_EQ (s.p[1], 30.0f);
    EXPECT_FLOAT_EQ (s.p[2], -100.0f);
    EXPECT_FLOAT_EQ (s.p[3], 50.0f);
    EXPECT_FLOAT_EQ (s.p[5], 0.0f);
    EXPECT_FLOAT_EQ (s.p[7], 0.0f);

    const int counts[fxModuleCount] = { 5, 8, 5, 7, 7, 8 };
    for (int m = 0; m < fxModuleCount; ++m)
    {
        EXPECT_EQ (fxParamCount (m), counts[m]);
        EXPECT_FALSE (defaultFxSlot (m).on);
    }
}

TEST (HostParameters, stereoSlotAccessorsGoThroughTheHostParameters)
{
    VantrelAudioProcessor processor;
    HostListener host;
    processor.addListener (&host);

    auto slot = processor.getLaneFxSlot (5, fxStereo);
    slot.on = true;
    slot.p[4] = 40.0f;    // MIX
    slot.p[1] = 150.0f;   // WIDTH is not automatable and keeps its default
    processor.setLaneFxSlot (5, fxStereo, slot);
    EXPECT_EQ (host.valueChanges, 2);
    EXPECT_EQ (host.gestureBegins, 2);

    const auto read = processor.getLaneFxSlot (5, fxStereo);
    EXPECT_TRUE (read.on);
    EXPECT_FLOAT_EQ (read.p[4], 40.0f);
    EXPECT_FLOAT_EQ (read.p[1], 100.0f);

    processor.setLaneFxSlot (5, fxStereo, read);
    EXPECT_EQ (host.valueChanges, 2) << "an unchanged slot sends nothing";

    // Of the host parameters just MIX moves, from 40 back to 100, which makes the third change.
    processor.resetLaneFxSlot (5, fxStereo);
    EXPECT_EQ (host.valueChanges, 3);
    const auto reset = processor.getLaneFxSlot (5, fxStereo);
    EXPECT_TRUE (reset.on) << "reset keeps the on switch";
    EXPECT_EQ (reset.p, defaultFxSlot (fxStereo).p);

    processor.removeListener (&host);
}
