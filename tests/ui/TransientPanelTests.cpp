// The transient panel: what a dial writes, the CEIL switch, the mean of four bands, RESET, the
// meter trace's clock, and the channel guard.
#include "UiTestSupport.h"
#include "support/ProcessorProbe.h"
#include "ui/controls/VantrelTransientPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A panel on channel 6 with a clock the tests move by hand. The channel is read through a
// callback, so assigning it is enough to switch, and the panel finds out when it next asks.
struct TransientFixture
{
    ProcessorProbe processor;
    int channel = 6;
    juce::uint32 now = 1000;
    VantrelTransientPanel panel { &processor, [this] { return channel; }, [] { return juce::String ("SYNTH"); } };

    TransientFixture()
    {
        // The clock is replaced before the first refresh, so the trace's timing starts from 1000
        // and never mixes with real time.
        panel.clockMs = [this] { return now; };
        panel.setSize (400, 228);
        panel.setVisible (true);
        panel.refresh();
    }

    // Reads the record of whichever channel is current, so after a channel change it no longer
    // returns the old one.
    TransientShaperSettings stored() { return processor.getLaneTransientShaper (channel); }
};
} // namespace

TEST (TransientPanel, AnyDialSwitchesABypassedShaperOnAndWritesTheWholeRecord)
{
    TransientFixture f;
    ASSERT_FALSE (f.panel.powerButton.getToggleState());
    f.panel.lengthDial.setValue (30.0, juce::sendNotificationSync);
    const auto s = f.stored();
    EXPECT_TRUE (s.on);
    EXPECT_TRUE (f.panel.powerButton.getToggleState());
    EXPECT_EQ (s.len, 30.0f);
    // Sensitivity and crossovers were never touched. They must come through unchanged because a
    // dial writes the complete record, not its own field.
    EXPECT_EQ (s.sens, 0.5f);
    EXPECT_EQ (s.x[1], 1200.0f) << "the crossovers are carried along";

    // triggerClick posts its click as a message, so nothing happens until the loop has run.
    // Switching off must leave the length of 30 in place.
    f.panel.powerButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (f.stored().on);
    EXPECT_EQ (f.stored().len, 30.0f);
}

TEST (TransientPanel, CeilingAtTheTopSwitchesTheClipperOffAndKeepsTheStoredCeiling)
{
    TransientFixture f;
    EXPECT_EQ (f.panel.ceilDial.getTextFromValue (0.0), "OFF");
    // Values a hair below zero still count as the top, so a small rounding error doesn't show up
    // as a level.
    EXPECT_EQ (f.panel.ceilDial.getTextFromValue (-0.0005), "OFF");
    EXPECT_EQ (f.panel.ceilDial.getTextFromValue (-3.25), "-3.2 dB");

    f.panel.ceilDial.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_TRUE (f.stored().clip);
    EXPECT_EQ (f.stored().ceil, -3.0f);
    // Zero means no clipping. It clears the clip flag but is not stored as a ceiling, so the
    // record still holds -3.
    f.panel.ceilDial.setValue (0.0, juce::sendNotificationSync);
    EXPECT_FALSE (f.stored().clip);
    EXPECT_EQ (f.stored().ceil, -3.0f);
    f.panel.ceilDial.setValue (-6.5, juce::sendNotificationSync);
    EXPECT_TRUE (f.stored().clip);
    EXPECT_EQ (f.stored().ceil, -6.5f);
}

TEST (TransientPanel, FourBandsShowTheirMeanAndTheNextEditWritesItToAll)
{
    TransientFixture f;
    auto s = f.stored();
    const float attacks[] = { 0.2f, 0.4f, -0.2f, 0.6f };
    std::copy (std::begin (attacks), std::end (attacks), s.a);
    f.processor.setLaneTransientShaper (f.channel, s);
    const auto* published = f.processor.getPublishedSnapshot();
    f.panel.refresh();
    // (0.2 + 0.4 - 0.2 + 0.6) / 4 is 0.25, shown as 25 percent. The bands themselves still differ
    // at this point.
    EXPECT_DOUBLE_EQ (f.panel.attackDial.getValue(), 25.0);
    EXPECT_EQ (f.processor.getPublishedSnapshot(), published) << "a reload writes nothing";

    // Editing sustain also writes the attack dial's 25 percent to every band, so the four separate
    // attacks are lost with the first edit of any kind.
    f.panel.sustainDial.setValue (-40.0, juce::sendNotificationSync);
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_FLOAT_EQ (f.stored().a[b], 0.25f) << b;
        EXPECT_FLOAT_EQ (f.stored().s[b], -0.4f) << b;
    }
}

TEST (TransientPanel, ResetKeepsTheSwitchAndTheDialsFollowAtOnce)
{
    TransientFixture f;
    f.panel.outDial.setValue (7.0, juce::sendNotificationSync);
    ASSERT_TRUE (f.stored().on);
    f.panel.resetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (f.stored().on);
    EXPECT_EQ (f.stored().out, 0.0f);
    // No refresh is called after the reset, so the dial must have been reloaded by the reset
    // itself.
    EXPECT_EQ (f.panel.outDial.getValue(), 0.0);
    EXPECT_TRUE (f.panel.powerButton.getToggleState());
}

TEST (TransientPanel, TheTracePushesOncePer24MsAndOnlyWhatARunningShaperReports)
{
    TransientFixture f;
    auto& meters = f.processor.meters;
    for (auto& band : meters.shaperBandMeter[6])
        band = 4.0f;
    meters.shaperClipMeter[6] = 2.0f;

    // 30 ms have passed since the fixture's refresh, enough for one push.
    f.now += 30;
    f.panel.refresh();
    EXPECT_EQ (f.panel.gainHistory.back(), 0.0f) << "a bypassed shaper traces zeros";

    f.panel.mixDial.setValue (80.0, juce::sendNotificationSync);   // switches it on
    f.now += 30;
    f.panel.refresh();
    EXPECT_EQ (f.panel.gainHistory.back(), 4.0f);
    EXPECT_EQ (f.panel.clipHistory.back(), 2.0f);
    const auto before = f.panel.gainHistory;
    // Only 10 ms after the last push, the new meter value must not enter the trace.
    f.now += 10;
    meters.shaperBandMeter[6][0] = -8.0f;
    f.panel.refresh();
    EXPECT_EQ (f.panel.gainHistory, before) << "within 24 ms nothing is pushed";

    // A NaN from one band must not reach the trace, where it could spoil the drawing.
    meters.shaperBandMeter[6][1] = std::nanf ("");
    f.now += 25;
    f.panel.refresh();
    EXPECT_TRUE (std::isfinite (f.panel.gainHistory.back()));
    // 35 ms after the last push, exactly one value was added: the entry before it is still the 4
    // from earlier, and the refresh at 10 ms left no mark.
    EXPECT_EQ (f.panel.gainHistory[VantrelTransientPanel::historyLength - 2], 4.0f);
    // Channel -1 stands for no channel. The trace goes on with zeros, and the panel must still
    // paint.
    f.channel = -1;
    f.now += 25;
    f.panel.refresh();
    EXPECT_EQ (f.panel.gainHistory.back(), 0.0f);
    EXPECT_TRUE (snapshot (f.panel).isValid());
}

TEST (TransientPanel, ADragThatOutlivesItsChannelWritesNothingToTheNewOne)
{
    TransientFixture f;
    PeerMouse mouse (f.panel);
    const auto start = f.panel.sensDial.getBounds().getCentre().toFloat();
    // Taken before the drag, so the later comparison shows whether anything leaked into channel 1.
    const auto untouched = f.processor.getLaneTransientShaper (1);
    mouse.press (start);
    mouse.dragTo (start.translated (0.0f, -20.0f));
    EXPECT_TRUE (f.stored().on);
    // The channel changes in mid-drag with no refresh between, so the dial has to notice by itself
    // before it writes.
    f.channel = 1;
    mouse.dragTo (start.translated (0.0f, -50.0f));
    mouse.release (start.translated (0.0f, -50.0f));
    EXPECT_FALSE (f.processor.getLaneTransientShaper (1).on);
    EXPECT_EQ (f.processor.getLaneTransientShaper (1).sens, untouched.sens);
    f.panel.refresh();
    EXPECT_EQ (f.panel.sensDial.getValue(), 50.0) << "the new channel is loaded after the release";
}
