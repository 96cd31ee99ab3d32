// The FX panel and its compressor graph: the layout at the window's sizes, loading and writing the
// selected channel's slot, STEREO's host gestures, the channel guard, and hostile values.
#include "UiTestSupport.h"
#include "support/ProcessorProbe.h"
#include "ui/controls/VantrelFxPanel.h"
#include "ui/controls/VantrelFxStrip.h"
#include "ui/controls/VantrelTransientPanel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>

namespace
{
using R = juce::Rectangle<int>;

// A panel on a processor of its own. The panel asks for the channel through a callback, so a test
// moves it to another channel by assigning the field, and the panel learns of this only when it
// next asks.
struct PanelFixture
{
    ProcessorProbe processor;
    int channel = 2;
    VantrelFxPanel panel { &processor, [this] { return channel; }, [] { return juce::String ("CLAP"); } };

    explicit PanelFixture (int module, int width = 214, int height = 372)
    {
        panel.setSize (width, height);
        panel.setVisible (true);
        // The size is set before the module, so the first layout is made at the size the test
        // asked for. The default of 214 x 372 is the design size of the panel.
        panel.showModule (module);
    }

    // Reads the slot back from the processor and not from the panel, so a check on it proves that
    // an edit was really written.
    FxSlot stored (int module) { return processor.getLaneFxSlot (channel, module); }
};

/** Counts the host's view of one lane's STEREO parameters: value changes and gestures, keyed by
    the lane's STEREO parameter index (0 on, r + 1 row r). */
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Registers with every STEREO parameter of the lane and skips slots that have none. Callbacks
    // carry the index within the whole processor, so the map turns that index back into the slot
    // number used by the tests.
    ParameterLog (VantrelAudioProcessor& p, int stereoLane) : processor (p), lane (stereoLane)
    {
        for (int i = 0; i < VantrelAudioProcessor::stereoParameterSlots; ++i)
            if (auto* parameter = p.getStereoParameter (lane, i))
            {
                parameter->addListener (this);
                slotOf[parameter->getParameterIndex()] = i;
            }
    }
    ~ParameterLog() override
    {
        for (int i = 0; i < VantrelAudioProcessor::stereoParameterSlots; ++i)
            if (auto* parameter = processor.getStereoParameter (lane, i))
                parameter->removeListener (this);
    }
    void parameterValueChanged (int index, float) override { ++changes[slotOf[index]]; }
    // Picks the map first and then counts in it. A key seen for the first time starts from zero.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[slotOf[index]]; }

    // Sums over all slots. Compared with the count of a single slot, it shows whether any other
    // parameter was touched.
    int total (const std::map<int, int>& counts) const
    {
        int n = 0;
        for (auto [index, count] : counts)
            n += count;
        return n;
    }

    VantrelAudioProcessor& processor;
    int lane;
    std::map<int, int> slotOf, changes, begins, ends;
};

// The slider rectangle from the look and feel is relative to the dial, so the dial's position is
// added to get a point in the panel. The centre of the whole dial could miss the knob, because a
// dial may also hold a text box.
juce::Point<float> knobCentre (VantrelFxPanel& panel, int row)
{
    auto& dial = panel.dials[(size_t) row];
    return (dial.getPosition() + dial.getLookAndFeel().getSliderLayout (dial).sliderBounds.getCentre()).toFloat();
}
} // namespace

//==============================================================================
TEST (FxPanelLayout, CompressorAtTheWindowsSizes)
{
    struct Case
    {
        int w, h;
        R power, reset, close, title, content, graph, readout, label0, dial0, label7, dial7;
    };
    // The controls stand in three columns, so control 7 is in column 1 of row 2 (7 = 2 x 3 + 1).
    // At a width of 214 the columns are 198 / 3 = 66 apart, and its label starts at 10 + 66 = 76.
    // The power button gives way first when space runs out: at 122 the row has 106 pixels, RESET,
    // close and two gaps of 4 take 90, and 16 remain.
    const Case cases[] = {
        { 214, 372, { 8, 8, 54, 26 }, { 120, 8, 56, 26 }, { 180, 8, 26, 26 }, { 8, 34, 198, 22 }, { 8, 60, 198, 304 },
          { 8, 60, 198, 57 }, { 8, 350, 198, 14 }, { 10, 123, 62, 16 }, { 10, 139, 62, 55 }, { 76, 273, 62, 16 }, { 76, 289, 62, 55 } },
        { 188, 326, { 8, 8, 54, 26 }, { 94, 8, 56, 26 }, { 154, 8, 26, 26 }, { 8, 34, 172, 22 }, { 8, 60, 172, 258 },
          { 8, 60, 172, 48 }, { 8, 304, 172, 14 }, { 10, 114, 53, 16 }, { 10, 130, 53, 43 }, { 67, 240, 53, 16 }, { 67, 256, 53, 43 } },
        { 122, 212, { 8, 8, 16, 26 }, { 28, 8, 56, 26 }, { 88, 8, 26, 26 }, { 8, 34, 106, 22 }, { 8, 60, 106, 144 },
          { 8, 60, 106, 25 }, { 8, 190, 106, 14 }, { 10, 91, 31, 16 }, { 10, 107, 31, 13 }, { 45, 157, 31, 16 }, { 45, 173, 31, 13 } },
        { 625, 1087, { 8, 8, 54, 26 }, { 531, 8, 56, 26 }, { 591, 8, 26, 26 }, { 8, 34, 609, 22 }, { 8, 60, 609, 1019 },
          { 8, 60, 609, 62 }, { 8, 1065, 609, 14 }, { 10, 128, 148, 16 }, { 10, 144, 148, 448 }, { 466, 596, 148, 16 }, { 466, 612, 148, 448 } },
        // Lower than 200: compact sizes and four columns; the graph is raised to 26 rows.
        { 200, 150, { 5, 5, 54, 22 }, { 109, 5, 56, 22 }, { 169, 5, 26, 22 }, { 5, 27, 190, 14 }, { 5, 43, 190, 102 },
          { 5, 43, 190, 26 }, { 5, 131, 190, 14 }, { 7, 73, 43, 12 }, { 7, 85, 43, 13 }, { 148, 102, 43, 12 }, { 148, 114, 43, 13 } },
    };
    for (const auto& c : cases)
    {
        // The layout is a pure calculation from module and size, so it can be checked without
        // creating a panel.
        const auto l = VantrelFxPanel::layoutFor (fxCompressor, c.w, c.h);
        const auto where = std::to_string (c.w) + "x" + std::to_string (c.h);
        const std::pair<R, R> rects[] = { { l.power, c.power }, { l.reset, c.reset }, { l.close, c.close },
                                          { l.title, c.title }, { l.content, c.content }, { l.graph, c.graph },
                                          { l.readout, c.readout }, { l.labels[0], c.label0 }, { l.controls[0], c.dial0 },
                                          { l.labels[7], c.label7 }, { l.controls[7], c.dial7 } };
        for (size_t k = 0; k < std::size (rects); ++k)
            EXPECT_EQ (rects[k].first, rects[k].second) << where << " rectangle " << k;
        EXPECT_TRUE (l.graphVisible) << where;
    }
    EXPECT_FALSE (VantrelFxPanel::layoutFor (fxCompressor, 200, 109).graphVisible) << "no graph below 110 px";
}

TEST (FxPanelLayout, StereoButtonsAndDialsAndTheChoiceBoxOfOtherModules)
{
    const auto big = VantrelFxPanel::layoutFor (fxStereo, 214, 372);
    EXPECT_EQ (big.readout, R (8, 349, 198, 15));
    // Six buttons in two rows of three, 198 / 3 = 66 pixels apart, hence x = 9, 75 and 141.
    const R buttons[] = { { 9, 61, 64, 26 }, { 75, 61, 64, 26 }, { 141, 61, 64, 26 },
                          { 9, 93, 64, 26 }, { 75, 93, 64, 26 }, { 141, 93, 64, 26 } };
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ (big.characters[k], buttons[k]) << k;
    // The index is the parameter row, not the place on screen: rows 3, 4 and 6 fill the three dial
    // columns from left to right.
    EXPECT_EQ (big.labels[3], R (9, 126, 64, 18));
    EXPECT_EQ (big.controls[3], R (9, 144, 64, 201));
    EXPECT_EQ (big.labels[4], R (75, 126, 64, 18));
    EXPECT_EQ (big.labels[6], R (141, 126, 64, 18));
    EXPECT_TRUE (big.labels[1].isEmpty()) << "WIDTH has no control";

    const auto small = VantrelFxPanel::layoutFor (fxStereo, 122, 212);
    EXPECT_EQ (small.characters[5], R (79, 93, 34, 26));
    EXPECT_EQ (small.controls[3], R (9, 144, 33, 41));

    const auto saturator = VantrelFxPanel::layoutFor (fxSaturator, 214, 372);
    EXPECT_EQ (saturator.controls[0], R (10, 130, 62, 28)) << "a choice box is 28 high, centred under its label";
    EXPECT_EQ (saturator.controls[4], R (76, 230, 62, 132));
    EXPECT_FALSE (saturator.graphVisible);
    EXPECT_TRUE (saturator.readout.isEmpty());

    // Margins and gaps are larger than these sizes, so plain subtraction would give negative
    // widths or heights. Each size is tried with every module and with -1, which means no module.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 12, 300 }, { 300, 12 } })
        for (int module = -1; module < fxModuleCount; ++module)
        {
            const auto l = VantrelFxPanel::layoutFor (module, w, h);
            for (const auto& r : l.controls)
                EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << "x" << h << " module " << module;
        }
}

TEST (FxPanelLayout, ThePanelPlacesItsChildrenFromTheLayout)
{
    PanelFixture f (fxCompressor);
    EXPECT_EQ (f.panel.graph.getBounds(), R (8, 60, 198, 57));
    EXPECT_TRUE (f.panel.graph.isVisible());
    EXPECT_EQ (f.panel.dials[7].getBounds(), R (76, 289, 62, 55));
    EXPECT_EQ (f.panel.readoutRect, R (8, 350, 198, 14));
    // 100 is below the limit of 110 pixels, so the graph has to disappear when an open panel is
    // made smaller.
    f.panel.setSize (200, 100);
    EXPECT_FALSE (f.panel.graph.isVisible());

    // Above the design size the design layout is kept and scaled as a whole.
    f.panel.setSize (625, 1087);
    EXPECT_EQ (f.panel.graph.getBounds(), R (8, 60, 198, 57));
    EXPECT_NEAR (f.panel.graph.getTransform().mat00, 625.0f / 214.0f, 1e-4f);
    // The scale is the smaller of 625 / 214 = 2.921 and 1087 / 372 = 2.922. The left edge 8
    // becomes 23.4 and the right edge 206 becomes 601.6. Rounded outwards they give 23 and 602,
    // hence the width of 579. From top to bottom, 175.2 to 341.7 gives 175 and a height of 167.
    EXPECT_EQ (f.panel.getLocalArea (&f.panel.graph, f.panel.graph.getLocalBounds()), R (23, 175, 579, 167));
}

//==============================================================================
TEST (FxPanel, ShowsTheModulesRowsWithTheirValueTextsAndReloadsWithoutWriting)
{
    PanelFixture f (fxCompressor);
    EXPECT_EQ (f.panel.dials[0].getTextFromValue (f.panel.dials[0].getValue()), "-18.0 dB");
    EXPECT_EQ (f.panel.dials[1].getTextFromValue (f.panel.dials[1].getValue()), "3.0:1");
    EXPECT_EQ (f.panel.dials[3].getTextFromValue (f.panel.dials[3].getValue()), "120 ms");
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (f.panel.dials[(size_t) i].isVisible()) << i;

    auto slot = f.stored (fxCompressor);
    slot.on = true;
    slot.p[0] = -33.5f;
    f.processor.setLaneFxSlot (f.channel, fxCompressor, slot);
    // Taken after the write above. A further write would publish another snapshot, so an unchanged
    // pointer shows that refreshing and changing the channel only read. The pointer is compared
    // and never followed.
    const auto* published = f.processor.getPublishedSnapshot();
    f.panel.refresh();
    EXPECT_EQ (f.panel.dials[0].getValue(), -33.5);
    EXPECT_TRUE (f.panel.powerButton.getToggleState());
    EXPECT_EQ (f.panel.graph.slot.p[0], -33.5f);
    // Channel 7 was never edited, so the dial has to return to the default instead of keeping the
    // value of channel 2.
    f.channel = 7;
    f.panel.refresh();
    EXPECT_EQ (f.panel.dials[0].getValue(), -18.0) << "another channel reloads";
    EXPECT_EQ (f.processor.getPublishedSnapshot(), published) << "loading never writes";

    f.panel.showModule (fxFilter);
    EXPECT_TRUE (f.panel.boxes[0].isVisible());
    EXPECT_EQ (f.panel.boxes[0].getText(), "LP 24");
    EXPECT_EQ (f.panel.boxes[0].getNumItems(), 6);
    EXPECT_FALSE (f.panel.dials[0].isVisible());
    EXPECT_FALSE (f.panel.graph.isVisible());
}

TEST (FxPanel, EditsWriteTheWholeSlotAndResetKeepsTheOnFlag)
{
    PanelFixture f (fxDelay);
    // Synchronous notification runs the write before the next line, so the stored slot can be read
    // without running the message loop.
    f.panel.powerButton.setToggleState (true, juce::sendNotificationSync);
    f.panel.dials[2].setValue (77.0, juce::sendNotificationSync);
    // Choice boxes count their entries from 1 because JUCE keeps 0 for "nothing selected", while
    // the slot stores them from 0: entry 2 is stored as 1.
    f.panel.boxes[3].setSelectedId (2, juce::sendNotificationSync);
    auto stored = f.stored (fxDelay);
    EXPECT_TRUE (stored.on);
    EXPECT_EQ (stored.p[2], 77.0f);
    EXPECT_EQ (stored.p[3], 1.0f) << "PING-PONG ON";
    EXPECT_EQ (stored.p[0], 2.0f) << "the other rows are written as shown";

    f.panel.resetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    stored = f.stored (fxDelay);
    // The flag set at the start must survive, since RESET restores the values of the rows and
    // leaves the module switched on.
    EXPECT_TRUE (stored.on);
    EXPECT_EQ (stored.p, defaultFxSlot (fxDelay).p);
    EXPECT_EQ (f.panel.dials[2].getValue(), 40.0) << "the dials follow at once";

    f.panel.showModule (-1);
    const auto* published = f.processor.getPublishedSnapshot();
    f.panel.resetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.processor.getPublishedSnapshot(), published) << "RESET without a module does nothing";
}

TEST (FxPanel, ModulesOutsideTheTableShowNothing)
{
    PanelFixture f (fxReverb);
    // Values next to the valid range are mixed with the extremes of int, where adding to or
    // subtracting from the index would overflow before a range check could catch it.
    for (int bad : { 6, 7, -2, INT_MIN, INT_MAX })
    {
        f.panel.showModule (bad);
        EXPECT_EQ (f.panel.module, -1) << bad;
        EXPECT_EQ (f.panel.accent, VantrelFxPanel::accentOf (fxSaturator)) << bad;
        for (const auto& d : f.panel.dials)
            EXPECT_FALSE (d.isVisible());
        // Painting to an image runs the drawing code as well, which must cope with the absence of
        // a module.
        EXPECT_TRUE (snapshot (f.panel).isValid());
    }
}

TEST (FxPanel, StereoShowsItsOwnControlsAndWritesBackTheRowsItDoesNotShow)
{
    PanelFixture f (fxStereo);
    // Only rows 3, 4 and 6 have dials. Rows 0 and 7 are set with the character buttons and BASS
    // MONO, and the remaining rows have no control.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (f.panel.dials[(size_t) i].isVisible(), i == 3 || i == 4 || i == 6) << i;
    for (const auto& b : f.panel.characterButtons)
        EXPECT_TRUE (b.isVisible());
    EXPECT_TRUE (f.panel.characterButtons[0].getToggleState());
    EXPECT_FALSE (f.panel.dials[3].isEnabled()) << "BASS HZ waits for BASS MONO";

    f.panel.characterButtons[2].triggerClick();
    // Each click arrives through the message loop, so it is delivered before the next one is sent.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    f.panel.bassMonoButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (f.panel.dials[3].isEnabled());
    f.panel.dials[4].setValue (55.0, juce::sendNotificationSync);

    const auto lane = f.processor.laneCopy (f.channel).fxSlots[fxStereo];
    EXPECT_EQ (lane.p[0], 2.0f) << "DRUMS";
    EXPECT_EQ (lane.p[7], 1.0f) << "BASS MONO";
    EXPECT_EQ (lane.p[4], 55.0f);
    const auto defaults = defaultFxSlot (fxStereo);
    // An edit writes the whole slot. Rows without a control must therefore go back as they were
    // read, or turning one dial would reset them.
    for (int row : { 1, 2, 5 })
        EXPECT_EQ (lane.p[(size_t) row], defaults.p[(size_t) row]) << "row " << row << " keeps what was read";
    EXPECT_EQ (f.stored (fxStereo).p[4], 55.0f) << "the host parameter follows";
}

TEST (FxPanel, OneStereoDialDragIsOneHostGestureOnItsParameterOnly)
{
    PanelFixture f (fxStereo);
    ParameterLog host (f.processor, f.channel);
    PeerMouse mouse (f.panel);
    // Row 4 corresponds to slot 5 in the log, because slot 0 is the on switch.
    const auto start = knobCentre (f.panel, 4);
    mouse.press (start);
    // Twelve moves of 4 pixels travel 48 pixels in one press. However many values this produces,
    // the host may see only one begin and one end.
    for (int step = 1; step <= 12; ++step)
        mouse.dragTo (start.translated (0.0f, 4.0f * (float) step));
    // The host automates the same parameter in the middle of the drag.
    f.processor.getStereoParameter (f.channel, 5)->setValueNotifyingHost (0.2f);
    mouse.dragTo (start.translated (0.0f, 60.0f));
    mouse.release (start.translated (0.0f, 60.0f));

    EXPECT_EQ (host.begins[5], 1);
    EXPECT_EQ (host.ends[5], 1);
    EXPECT_EQ (host.total (host.begins), 1) << "no other parameter opens a gesture";
    EXPECT_EQ (host.total (host.ends), 1);
    // More than two changes, so the count cannot come from the host's own write in the middle and
    // one final write on release.
    EXPECT_GT (host.changes[5], 2);
    // The last movement comes after the host's write, so the stored value has to follow the dial
    // and not the 0.2 from the host.
    EXPECT_EQ (f.processor.laneCopy (f.channel).fxSlots[fxStereo].p[4], (float) f.panel.dials[4].getValue());
}

TEST (FxPanel, AnOpenGestureEndsOnEveryWayOutAndAMovedChannelTakesNoWrite)
{
    enum WayOut { moduleSwitch, hidden, destroyed, channelChange };
    for (auto way : { moduleSwitch, hidden, destroyed, channelChange })
    {
        // Held by a pointer so that one of the cases can destroy the panel in the middle of a
        // drag.
        auto f = std::make_unique<PanelFixture> (fxStereo);
        ParameterLog host (f->processor, 2);
        auto mouse = std::make_unique<PeerMouse> (f->panel);
        const auto start = knobCentre (f->panel, 6);
        mouse->press (start);
        mouse->dragTo (start.translated (0.0f, -10.0f));
        // The gesture must be open before the way out is taken, or an end count of 1 would prove
        // nothing. Row 6 is slot 7.
        ASSERT_EQ (host.begins[7], 1) << way;
        const auto other = f->processor.laneCopy (5).fxSlots[fxStereo].p;

        if (way == moduleSwitch)
            f->panel.showModule (fxFilter);
        else if (way == hidden)
            f->panel.setVisible (false);
        else if (way == channelChange)
        {
            // The channel changes without a refresh, so the next mouse movement is the first
            // chance for the panel to notice it. It must end the old gesture and drop the value
            // instead of writing it to channel 5.
            f->channel = 5;
            mouse->dragTo (start.translated (0.0f, -40.0f));
            EXPECT_EQ (f->processor.laneCopy (5).fxSlots[fxStereo].p, other) << "the drag never lands on the new channel";
        }
        else
        {
            mouse.reset();
            f.reset();
            // The button comes up over another window, so the next test starts with it released.
            juce::Component elsewhere;
            elsewhere.setSize (10, 10);
            PeerMouse (elsewhere).release ({ 1.0f, 1.0f });
        }
        EXPECT_EQ (host.ends[7], 1) << way;
        if (f != nullptr)
        {
            // The mouse button is still down after the way out. Its release reaches a drag that
            // has already ended and must not send a second end to the host.
            mouse->release (start.translated (0.0f, -40.0f));
            EXPECT_EQ (host.ends[7], 1) << way << ": ended once";
        }
    }
}

TEST (FxPanel, RefreshNeverPullsAHeldDialBack)
{
    PanelFixture f (fxSaturator);
    PeerMouse mouse (f.panel);
    const auto start = knobCentre (f.panel, 1);
    mouse.press (start);
    mouse.dragTo (start.translated (0.0f, -30.0f));
    const double dragged = f.panel.dials[1].getValue();
    // Writes 1.0 behind the panel's back while the mouse holds the dial, as automation or another
    // view could do.
    auto slot = f.stored (fxSaturator);
    slot.p[1] = 1.0f;
    f.processor.setLaneFxSlot (f.channel, fxSaturator, slot);
    f.panel.refresh();
    EXPECT_EQ (f.panel.dials[1].getValue(), dragged);
    // Letting go at the same point must not write the dragged value over the stored 1.0, and the
    // next refresh may move the dial again.
    mouse.release (start.translated (0.0f, -30.0f));
    f.panel.refresh();
    EXPECT_EQ (f.panel.dials[1].getValue(), 1.0);
}

//==============================================================================
TEST (CompGraph, ThresholdFollowsTheMouseInHalfDecibelStepsThroughTheThreshDial)
{
    PanelFixture f (fxCompressor);
    auto& graph = f.panel.graph;   // 198 x 57: the plot spans y 4..53
    struct Case { float y, dB; };
    // The plot is 49 pixels high for 60 dB. At y = 28.5 the way down is 24.5 / 49, which is half,
    // so -30 dB. At y = 28 it is 24 / 49 x 60 = 29.39, rounded to the nearest half as -29.5 dB.
    // Positions outside the plot stop at its ends.
    for (auto c : { Case { 4.0f, 0.0f }, Case { 53.0f, -60.0f }, Case { 28.5f, -30.0f }, Case { 28.0f, -29.5f },
                    Case { -500.0f, 0.0f }, Case { 900.0f, -60.0f } })
        EXPECT_FLOAT_EQ (graph.thresholdAt (c.y), c.dB) << c.y;
    // NaN fails every comparison and could slip through a clamp, so it needs a defined result,
    // here the lower end.
    EXPECT_FLOAT_EQ (graph.thresholdAt (std::nanf ("")), -60.0f);

    PeerMouse mouse (f.panel);
    const auto origin = graph.getPosition().toFloat();
    // Mouse positions are relative to the panel, so the graph's origin is added. The drag ends at
    // y = 28.5 in the graph, the -30 dB from the table above.
    mouse.pressDragRelease (origin + juce::Point<float> (60.0f, 20.0f), origin + juce::Point<float> (60.0f, 28.5f));
    EXPECT_EQ (f.stored (fxCompressor).p[0], -30.0f) << "written like a drag of THRESH";
    EXPECT_EQ (f.panel.dials[0].getValue(), -30.0);
    EXPECT_FALSE (graph.dragging);
    graph.mouseDoubleClick (mouseEventAt (graph, {}, 2));
    EXPECT_EQ (f.stored (fxCompressor).p[0], -18.0f);
}

TEST (CompGraph, MetersFillTheHistoriesAndTheHoldFallsBackSlowly)
{
    PanelFixture f (fxCompressor);
    auto& graph = f.panel.graph;
    auto& meters = f.processor.meters;
    // Index 2 is the fixture's channel. A level of -100 lies below the range of the graph and is
    // stored as its lower end, -60.
    meters.compressorLevel[2] = -100.0f;   // the COMPRESSOR is off
    meters.compressorReduction[2] = -6.0f;
    graph.pushMeters();
    EXPECT_EQ (graph.inputHistory[0], -60.0f);
    EXPECT_EQ (graph.grHistory[0], -6.0f);
    EXPECT_EQ (graph.grHold, -6.0f);

    meters.compressorReduction[2] = 0.0f;
    for (int t = 0; t < 10; ++t)
        graph.pushMeters();
    // Ten ticks of 0.1 dB bring the hold from -6 to -5, although the reduction itself went to 0 at
    // once.
    EXPECT_NEAR (graph.grHold, -5.0f, 1e-4f) << "0.1 dB a tick";

    meters.compressorLevel[2] = std::nanf ("");
    meters.compressorReduction[2] = std::numeric_limits<float>::infinity();
    graph.pushMeters();
    // One push and then ten more filled entries 0 to 10, so this one is entry 11. Values that are
    // not finite become the resting values, -60 for the level and 0 for the reduction, so they
    // never reach the drawing code.
    EXPECT_EQ (graph.inputHistory[11], -60.0f);
    EXPECT_EQ (graph.grHistory[11], 0.0f);
    // Without a valid channel there is no meter to read, yet the graph still moves on by one
    // entry, at rest level.
    f.channel = -1;
    graph.pushMeters();
    EXPECT_EQ (graph.inputHistory[12], -60.0f);
    EXPECT_EQ (graph.writeIndex, 13);
    EXPECT_TRUE (snapshot (f.panel).isValid());
}

TEST (FxPanel, ChoiceListsOpenThroughThePresenterAndLateAnswersAreIgnored)
{
    PanelFixture f (fxFilter);
    MenuPresenter::Answer pending;
    juce::PopupMenu shown;
    f.panel.menus.show = [&] (juce::PopupMenu menu, juce::Component*, MenuPresenter::Answer answer) {
        shown = std::move (menu);
        pending = std::move (answer);
    };

    f.panel.boxes[0].showPopup();
    ASSERT_TRUE (pending != nullptr);
    EXPECT_EQ (shown.getNumItems(), 6);
    int ticked = 0;
    // Item ids count from 1 and stored values from 0, so the ticked id 2 belongs to the stored
    // value 1.
    for (juce::PopupMenu::MenuItemIterator item (shown); item.next();)
        if (item.getItem().isTicked)
            ticked = item.getItem().itemID;
    EXPECT_EQ (ticked, 2) << "the current type is ticked";
    pending (0);
    EXPECT_EQ (f.stored (fxFilter).p[0], 1.0f) << "a dismissed list changes nothing";
    // Id 5 is stored as 5 - 1 = 4.
    pending (5);
    EXPECT_EQ (f.stored (fxFilter).p[0], 4.0f) << "BAND";

    f.panel.boxes[0].showPopup();
    f.panel.showModule (fxDelay);   // the box now lists the delay's sync values
    pending (3);
    EXPECT_EQ (f.stored (fxDelay).p[0], 2.0f) << "an answer for the filter's list never reaches the delay";
    EXPECT_EQ (f.stored (fxFilter).p[0], 4.0f);
}

TEST (FxPanel, EmptyAndTinyPanelsAndLongNamesPaint)
{
    ProcessorProbe processor;
    // 20 repeats of 23 characters make a name of 460 characters, far wider than any size tried
    // below.
    const auto longName = [] { return juce::String::repeatedString ("VERY LONG CHANNEL NAME ", 20); };
    VantrelFxPanel fx (&processor, [] { return 3; }, longName);
    VantrelTransientPanel shaper (&processor, [] { return 3; }, longName);
    VantrelFxStrip strip (&processor, [] { return 3; });
    // Has no expectations of its own: the check is that layout and painting get through every size
    // and module.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 7, 300 }, { 300, 7 }, { 214, 372 } })
    {
        for (juce::Component* c : { (juce::Component*) &fx, (juce::Component*) &shaper, (juce::Component*) &strip })
        {
            c->setSize (w, h);
            c->setVisible (true);
        }
        for (int module = -1; module < fxModuleCount; ++module)
        {
            fx.showModule (module);
            // An image needs at least one pixel each way, so the size is raised to 1 while the
            // component keeps its size of 0.
            juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
            juce::Graphics g (image);
            // Paints the panel and its children straight into the image, so no window is needed.
            fx.paintEntireComponent (g, false);
        }
        shaper.refresh();
        strip.refresh();
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        shaper.paintEntireComponent (g, false);
        strip.paintEntireComponent (g, false);
    }
}
