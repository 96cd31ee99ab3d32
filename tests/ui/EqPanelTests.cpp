/*
 * Drives a real EQ panel through its controls and through mouse events, then compares what it
 * shows with what the processor has stored. The panel works on its own copy of the bands:
 * refresh() loads that copy from the processor, and edits write back for the current channel and
 * band set. Tests that write to the processor directly therefore refresh before using a handle or
 * reading the panel. Where nothing may be written, they compare the pointer from published()
 * before and after the action.
 */
#include "ChannelPanelFixture.h"
#include "UiTestSupport.h"
#include "ui/controls/VantrelEqPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The panel starts on channel 2 at its design size, where graph units and panel pixels coincide.
// That is why handle positions can serve directly as mouse positions in the tests below.
struct EqFixture : ChannelPanelFixture<VantrelEqPanel>
{
    EqFixture() : ChannelPanelFixture (2, "HI-HAT", 474, 228) {}

    // Uses the panel's own bands, not the processor's, so the position is out of date after a
    // direct processor write until the panel refreshes.
    juce::Point<float> handleOf (int band) const { return panel.mapping().handlePosition (panel.bands[(size_t) band]); }

    juce::MouseEvent eventAt (juce::Point<float> p, int clicks = 1) { return mouseEventAt (panel, p, clicks); }
};

void expectBounds (const juce::Component& c, juce::Rectangle<int> expected, const char* name)
{
    EXPECT_EQ (c.getBounds(), expected) << name;
}
} // namespace

TEST (EqPanel, LayoutAtItsDesignSize)
{
    EqFixture f;
    auto& p = f.panel;
    expectBounds (p.resetButton, { 402, 5, 64, 24 }, "RESET");
    expectBounds (p.powerButton, { 340, 5, 56, 24 }, "power");
    expectBounds (p.fftButton, { 302, 7, 34, 20 }, "FFT");
    expectBounds (p.adaptiveQButton, { 266, 7, 34, 20 }, "A-Q");
    const juce::Rectangle<int> sets[] = { { 43, 6, 56, 22 }, { 101, 6, 30, 22 }, { 133, 6, 30, 22 }, { 165, 6, 42, 22 }, { 209, 6, 42, 22 } };
    for (size_t s = 0; s < 5; ++s)
        expectBounds (p.setButtons[s], sets[s], p.setButtons[s].getButtonText().toRawUTF8());
    // The columns touch each other: column 2 starts at 8 + 57 * 2 = 122, and the last one ends at
    // x 464.
    for (int k = 0; k < 8; ++k)
        expectBounds (*p.columns[(size_t) k], { 8 + 57 * k, 169, 57, 34 }, "column");
    expectBounds (p.scaleBox, { 390, 204, 76, 16 }, "scale box");
    expectBounds (p.slopeBox, { 316, 204, 70, 16 }, "slope box");
    EXPECT_EQ (p.readoutArea, juce::Rectangle<int> (8, 203, 304, 18));
    EXPECT_EQ (p.graphArea, juce::Rectangle<float> (10, 31, 344, 136));
    expectBounds (p.freqDial, { 365, 31, 42, 42 }, "FREQ");
    expectBounds (p.gainDial, { 418, 31, 42, 42 }, "GAIN");
    expectBounds (p.qDial, { 365, 101, 42, 42 }, "Q");
    expectBounds (p.outputDial, { 418, 101, 42, 42 }, "OUTPUT");
    const juce::Rectangle<int> captions[] = { { 360, 73, 53, 26 }, { 413, 73, 53, 26 }, { 360, 143, 53, 26 }, { 413, 143, 53, 26 } };
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (p.captionAreas[k], captions[k]);
}

TEST (EqPanel, ScalesWithTheWindowAndSurvivesEmptyAndHostileSizes)
{
    EqFixture f;
    // The window's smallest and largest panel sizes keep the design's proportions.
    for (auto [w, h] : { std::pair { 271, 130 }, { 1385, 666 } })
    {
        f.panel.setSize (w, h);
        const float s = f.panel.unitScale;
        // graphArea stays in design units at every size, and unitScale turns it into pixels. The
        // tolerances leave room for rounding to whole pixels, with more for a width because both
        // edges can shift.
        const auto graphPixels = f.panel.graphArea * s;
        EXPECT_NEAR (graphPixels.getX(), 10.0f * s, 1.0f);
        EXPECT_NEAR (graphPixels.getWidth(), 344.0f * s, 2.0f);
        EXPECT_NEAR (f.panel.freqDial.getBoundsInParent().getWidth(), 42.0f * s, 1.5f);
        const auto image = snapshot (f.panel);
        EXPECT_EQ (image.getWidth(), w);
    }
    // There are no expectations here: refreshing and painting must simply finish when the panel
    // has no usable area. The image has a fixed size of its own, so painting does not depend on
    // the panel's.
    for (auto [w, h] : { std::pair { 0, 0 }, { 0, 228 }, { 474, 1 }, { 3, 2 } })
    {
        f.panel.setSize (w, h);
        f.panel.refresh();
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        f.panel.paintEntireComponent (g, true);
    }
}

TEST (EqPanel, TheSpectrumRepaintsOnlyTheStripsWhoseOutlineMoved)
{
    // Every pixel a new analysis changes lies in what it repaints, at the design size and the
    // largest window; a tone that stays low repaints little of the graph's width, a steady one nothing.
    const auto tones = [] (std::initializer_list<std::pair<double, float>> parts) {
        // The samples start at zero, so an empty list of tones gives the silent block.
        std::vector<float> samples ((size_t) EqAnalyser::size);
        for (size_t i = 0; i < samples.size(); ++i)
            for (auto [hz, level] : parts)
                samples[i] += level * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / 44100.0);
        return samples;
    };
    // widest is the largest share of the graph's width that the repaint may span. The steps run in
    // order on one panel, so each is compared with the picture the previous one left.
    struct Step { const char* name; std::vector<float> samples; float widest; };
    const Step steps[] = { { "the same bass", tones ({ { 100.0, 0.25f } }), 0.0f },
                           { "louder bass", tones ({ { 100.0, 0.5f } }), 0.5f },
                           { "a high tone joins", tones ({ { 100.0, 0.5f }, { 6000.0, 0.3f } }), 1.0f },
                           { "silence", tones ({}), 1.0f } };
    for (auto [w, h] : { std::pair { 474, 228 }, { 1385, 666 } })
    {
        EqFixture f;
        f.panel.setSize (w, h);
        // Levels carry over between analyses, so the same tone is shown several times first. The
        // curve has then settled, and the first step can demand that nothing at all is repainted.
        for (int i = 0; i < 3; ++i)
            f.panel.showSpectrum (tones ({ { 100.0, 0.25f } }).data());
        const auto graph = (f.panel.graphArea * f.panel.unitScale).getSmallestIntegerContainer();
        for (const auto& step : steps)
        {
            const auto before = snapshot (f.panel);
            f.panel.showSpectrum (step.samples.data());
            const auto after = snapshot (f.panel);
            const auto& repainted = f.panel.lastSpectrumRepaint;
            int changed = 0, outside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ++changed;
                        outside += repainted.containsPoint ({ x, y }) ? 0 : 1;
                    }
            EXPECT_EQ (outside, 0) << w << " " << step.name;
            // This measures the box around all strips, not their sum, so one stray strip far from
            // the bass would fail it. At the design size the louder bass may span 0.5 * 344 + 2 =
            // 174 pixels.
            EXPECT_LE ((float) repainted.getBounds().getWidth(), step.widest * (float) graph.getWidth() + 2.0f) << w << " " << step.name;
            if (step.widest > 0.0f)
            {
                // Without this, a spectrum that was never drawn would pass, since no changed pixel
                // could lie outside the repaint.
                EXPECT_GT (changed, 50) << w << " " << step.name;
            }
            else
            {
                EXPECT_TRUE (repainted.isEmpty()) << w << " " << step.name;
            }
        }
    }
}

TEST (EqPanel, RefreshThatOnlyReloadsWritesNothing)
{
    EqFixture f;
    auto band = f.processor.getLaneEqBandSet (5, 0)[2];
    band.gainDb = 5.0f;
    f.processor.setLaneEqBand (5, 2, band, 0);
    f.processor.setLaneEqOutput (5, -3.0f, true);

    // Taken after the set-up writes, so only the refreshes can change it. Loading values into the
    // dials and buttons must not count as a user's edit, or it would be written back.
    const auto* before = f.published();
    f.panel.refresh();
    // The next refresh loads another channel, and the one after it finds the channel unchanged.
    // Neither may write.
    f.channel = 5;
    f.panel.refresh();
    f.panel.refresh();
    EXPECT_EQ (f.published(), before);
    EXPECT_EQ (f.panel.bands[2].gainDb, 5.0f);
    EXPECT_EQ (f.panel.outputDial.getValue(), -3.0);
    EXPECT_TRUE (f.panel.adaptiveQButton.getToggleState());
    EXPECT_TRUE (f.panel.setInUse[0]);
    EXPECT_FALSE (f.panel.setInUse[1]);
    EXPECT_EQ (f.panel.setButtons[0].findColour (juce::TextButton::buttonColourId), juce::Colour (0xffd9a05b));
}

TEST (EqPanel, EditsSwitchABypassedEqOnButADoubleClickResetDoesNot)
{
    struct Edit
    {
        const char* name;
        std::function<void (EqFixture&)> run;
    };
    // The synchronous notifications run the panel's callbacks before the setter returns, so the
    // result can be checked at once. Switching a band off also counts as an edit, and so does a
    // wheel turn that hits no handle and carries a NaN delta.
    const Edit edits[] = {
        { "GAIN dial", [] (EqFixture& f) { f.panel.gainDial.setValue (4.0, juce::sendNotificationSync); } },
        { "OUTPUT dial", [] (EqFixture& f) { f.panel.outputDial.setValue (2.0, juce::sendNotificationSync); } },
        { "A-Q", [] (EqFixture& f) { f.panel.adaptiveQButton.setToggleState (true, juce::sendNotificationSync); } },
        { "band toggle", [] (EqFixture& f) { f.panel.columns[5]->onToggle (false); } },
        { "type", [] (EqFixture& f) { f.panel.columns[5]->onTypeChosen (4); } },
        { "wheel over nothing", [] (EqFixture& f) { f.panel.mouseWheelMove (f.eventAt ({ 1, 1 }), juce::MouseWheelDetails { 0, std::nanf (""), false, false, false }); } },
        { "handle press", [] (EqFixture& f) { f.panel.mouseDown (f.eventAt (f.handleOf (3))); } },
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE (e.name);
        EqFixture f;
        ASSERT_FALSE (f.processor.isLaneEqEnabled (2));
        e.run (f);
        EXPECT_TRUE (f.processor.isLaneEqEnabled (2));
        EXPECT_TRUE (f.panel.powerButton.getToggleState());
    }

    EqFixture f;
    auto band = defaultEqBandSet()[0];
    band.on = true;
    band.freq = 100.0f;
    f.processor.setLaneEqBand (2, 0, band, 0);
    // Loads the band at 100 Hz, so that handleOf finds it there and not at its default 30 Hz. The
    // direct write above leaves the EQ bypassed, and the reset must keep it so.
    f.panel.refresh();
    f.panel.mouseDoubleClick (f.eventAt (f.handleOf (0), 2));
    EXPECT_FALSE (f.processor.isLaneEqEnabled (2));
    const auto stored = f.processor.getLaneEqBandSet (2, 0)[0];
    EXPECT_FALSE (stored.on) << "band 1's default is off";
    EXPECT_EQ (stored.freq, 30.0f);
}

TEST (EqPanel, WheelScalesTheQOfTheBandUnderThePointer)
{
    EqFixture f;
    const auto at = f.handleOf (5);
    f.panel.mouseWheelMove (f.eventAt (at), juce::MouseWheelDetails { 0, 0.5f, false, false, false });
    EXPECT_EQ (f.panel.selectedBand, 5);
    EXPECT_NEAR (f.processor.getLaneEqBandSet (2, 0)[5].q, 1.15f, 1.0e-5f);
    // Any delta that is not positive is a step down, zero included: Q goes from 1.15 to 1, then to
    // 1 / 1.15, about 0.87.
    for (float delta : { 0.0f, -0.5f })
        f.panel.mouseWheelMove (f.eventAt (at), juce::MouseWheelDetails { 0, delta, false, false, false });
    EXPECT_NEAR (f.processor.getLaneEqBandSet (2, 0)[5].q, 1.0f / 1.15f, 1.0e-5f);
}

TEST (EqPanel, DraggingAHandleMovesItsBandAndAMissSelectsNothing)
{
    EqFixture f;
    PeerMouse mouse (f.panel);
    const auto* before = f.published();
    mouse.press ({ 300.0f, 40.0f });   // far from every handle
    mouse.release ({ 300.0f, 40.0f });
    // A miss keeps the selection that was there before, here band index 3.
    EXPECT_EQ (f.panel.selectedBand, 3);
    EXPECT_EQ (f.published(), before);

    const auto g = f.panel.graphArea;
    mouse.press (f.handleOf (4));
    EXPECT_TRUE (f.panel.dragging);
    // The axis covers three decades from 20 Hz, so a third of the width gives 20 * 10 = 200 Hz.
    // The top edge is the full 15 dB of the scale.
    mouse.dragTo ({ g.getX() + g.getWidth() / 3, g.getY() });   // a third of the way up the decades, the top edge
    f.panel.refresh();   // the refresh leaves a dragged handle alone
    mouse.release ({ g.getX() + g.getWidth() / 3, g.getY() });
    const auto stored = f.processor.getLaneEqBandSet (2, 0)[4];
    EXPECT_NEAR (stored.freq, 200.0f, 0.5f);
    EXPECT_FLOAT_EQ (stored.gainDb, 15.0f);
    EXPECT_FALSE (f.panel.dragging);
}

TEST (EqPanel, AChannelChangeMidDragDropsTheWriteAndReloads)
{
    EqFixture f;
    f.processor.setLaneEqEnabled (2, true);
    f.panel.refresh();
    PeerMouse mouse (f.panel);
    mouse.press (f.handleOf (4));
    mouse.dragTo ({ 100.0f, 50.0f });
    // Read after the first move, so it holds what the drag had already written to channel 2. That
    // value must survive the switch.
    const auto onTwo = f.processor.getLaneEqBandSet (2, 0)[4];

    f.channel = 7;   // a state restore reorders the rows while the drag goes on
    const auto* before = f.published();
    // The first move meets the new channel and must end the drag. The second shows that the drag
    // does not start again with channel 7's band. The test itself calls no refresh after the
    // switch, yet the panel must end up showing channel 7.
    mouse.dragTo ({ 200.0f, 140.0f });
    mouse.dragTo ({ 220.0f, 150.0f });
    mouse.release ({ 220.0f, 150.0f });
    EXPECT_EQ (f.published(), before) << "nothing was written to either channel";
    EXPECT_EQ (f.processor.getLaneEqBandSet (2, 0)[4].freq, onTwo.freq);
    EXPECT_EQ (f.panel.lastChannel, 7);
    EXPECT_EQ (f.panel.bands[4].freq, defaultEqBandSet()[4].freq);
    EXPECT_FALSE (f.panel.dragging);
}

TEST (EqPanel, TypePopupAnswers)
{
    EqFixture f;
    std::vector<MenuPresenter::Answer> pending;
    juce::PopupMenu shown;
    // Keeps the menu and its answer instead of opening a popup, so the test decides when the user
    // answers and what happens before that.
    f.panel.menus.show = [&] (juce::PopupMenu menu, juce::Component*, MenuPresenter::Answer answer) {
        shown = menu;
        pending.push_back (std::move (answer));
    };
    PeerMouse mouse (f.panel);
    // The offset lands in the type box at the column's upper left. Column 5 starts at (293, 169),
    // so the press is at (313, 177).
    const auto typeBoxOf = [&] (int band) { return f.panel.columns[(size_t) band]->getBounds().toFloat().getTopLeft() + juce::Point<float> (20, 8); };

    mouse.press (typeBoxOf (5));   // band 6 at 4000 Hz
    mouse.release (typeBoxOf (5));
    ASSERT_EQ (pending.size(), 1u);
    EXPECT_EQ (f.panel.selectedBand, 5);
    int items = 0, ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (shown); it.next();)
    {
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
        ++items;
    }
    EXPECT_EQ (items, 8);
    // Menu ids are one above the item numbers chooseType takes, since 0 means dismissed. The bell
    // is item 3 and has id 4, and answer 2 below picks item 1.
    EXPECT_EQ (ticked, 4) << "the bell item";

    const auto* before = f.published();
    pending[0] (0);   // dismissed
    EXPECT_EQ (f.published(), before);
    pending[0] (2);   // "Low cut 12 dB/oct"
    auto b = f.processor.getLaneEqBandSet (2, 0)[5];
    EXPECT_EQ (b.type, eqLowCut);
    EXPECT_EQ (b.slope, 0);
    EXPECT_EQ (b.freq, 80.0f);
    EXPECT_FLOAT_EQ (b.q, 0.707f);

    mouse.press (typeBoxOf (1));   // band 2 at 150 Hz
    mouse.release (typeBoxOf (1));
    ASSERT_EQ (pending.size(), 2u);
    // Answer 8 is a valid choice that would otherwise change the band. With its column destroyed,
    // the late answer must be dropped without touching the column or the processor.
    f.panel.columns[1].reset();    // the column is gone before the answer comes
    before = f.published();
    pending[1] (8);
    EXPECT_EQ (f.published(), before);
}

TEST (EqPanel, SetButtonsShowTheirOwnBandsAndTheScaleMovesNoBand)
{
    EqFixture f;
    auto side = defaultEqBandSet()[3];
    side.gainDb = -4.0f;
    f.processor.setLaneEqBand (2, 3, side, eqSetSide);
    f.panel.refresh();
    EXPECT_TRUE (f.panel.setInUse[eqSetSide]);
    // triggerClick only posts a message, so the loop has to run before the click takes effect. The
    // scale box below also reports its change later and needs the same wait.
    f.panel.setButtons[eqSetSide].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.panel.currentSet, eqSetSide);
    EXPECT_EQ (f.panel.bands[3].gainDb, -4.0f);
    EXPECT_TRUE (f.panel.setButtons[eqSetSide].getToggleState());
    EXPECT_FALSE (f.panel.setButtons[0].getToggleState());

    const auto* before = f.published();
    f.panel.scaleBox.setSelectedId (2);   // +-6 dB
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (f.panel.scaleDb, 6.0f);
    EXPECT_EQ (f.published(), before);
    // Changes only the panel's copy, which is enough because handleOf reads nothing else. On the 6
    // dB scale, 12 dB would lie above the graph, so the handle is held at its top.
    f.panel.bands[3].gainDb = 12.0f;
    EXPECT_EQ (f.handleOf (3).y, f.panel.graphArea.getY()) << "a level past the scale sits on the edge";
}

TEST (EqPanel, DialsReturnToTheSelectedBandsDefaultsAndGainIsOnlyForGainTypes)
{
    EqFixture f;
    // Selecting a band must replace the dials' double-click values, or a reset would apply the
    // previous band's defaults. Band 0 is a cut, so it offers a slope and no gain; bands 5 and 7
    // are the other way round.
    for (int band : { 0, 5, 7 })
    {
        f.panel.columns[(size_t) band]->onSelect();
        const auto defaults = defaultEqBandSet()[(size_t) band];
        EXPECT_EQ (f.panel.freqDial.getDoubleClickReturnValue(), (double) defaults.freq) << band;
        EXPECT_EQ (f.panel.qDial.getDoubleClickReturnValue(), (double) defaults.q) << band;
        EXPECT_EQ (f.panel.gainDial.isEnabled(), band != 0) << "band 1 is a low cut";
        EXPECT_EQ (f.panel.slopeBox.isVisible(), band == 0);
    }
}
