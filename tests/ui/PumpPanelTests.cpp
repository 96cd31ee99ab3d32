/*
 * Drives a pump panel through its controls and checks what reaches the processor's stored record
 * for a channel, and what comes back from it. Edits travel from a control to getLanePump. Loads
 * travel the other way, from the processor into the controls, and happen in refresh. The fixture's
 * channel number decides which record the panel works on, so a test changes it and then calls
 * refresh. Comparing the published pointer before and after an action shows whether that action
 * wrote anything.
 */
#include "ChannelPanelFixture.h"
#include "UiTestSupport.h"
#include "ui/controls/VantrelPumpPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The panel starts on channel 1 at 212 by 212, the size at which a shape cell is 48 pixels wide.
struct PumpFixture : ChannelPanelFixture<VantrelPumpPanel>
{
    PumpFixture() : ChannelPanelFixture (1, "CLAP", 212, 212) {}
};
} // namespace

TEST (PumpPanel, LayoutAtItsDesignSize)
{
    PumpFixture f;
    auto& p = f.panel;
    EXPECT_EQ (p.sidechainButton.getBounds(), juce::Rectangle<int> (6, 6, 102, 22));
    EXPECT_EQ (p.sourceBox.getBounds(), juce::Rectangle<int> (6, 32, 200, 22));
    // Cells repeat every 50 units: 48 of cell and 2 of gap. The fourth column starts at 6 + 150 =
    // 156 and the second row at 58 + 38 + 2 = 98, so index k + 4 lies right below k.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (p.shapeCells[(size_t) k], juce::Rectangle<int> (6 + 50 * k, 58, 48, 38));
        EXPECT_EQ (p.shapeCells[(size_t) k + 4], juce::Rectangle<int> (6 + 50 * k, 98, 48, 38));
    }
    EXPECT_EQ (p.depthLabelArea, juce::Rectangle<int> (6, 142, 46, 22));
    EXPECT_EQ (p.depthSlider.getBounds(), juce::Rectangle<int> (52, 142, 154, 22));
    EXPECT_EQ (p.releaseLabelArea, juce::Rectangle<int> (6, 164, 46, 22));
    EXPECT_EQ (p.releaseSlider.getBounds(), juce::Rectangle<int> (52, 164, 154, 22));

    // The window's smallest and largest sizes, and sizes no window gives.
    for (auto [w, h] : { std::pair { 121, 121 }, { 619, 619 }, { 0, 0 }, { 212, 3 } })
    {
        p.setSize (w, h);
        // The image's size doesn't matter here: painting has to get through at each panel size,
        // including zero and a height of 3.
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        p.paintEntireComponent (g, true);
        if (w == h && w > 0)
        {
            // At width 121 a cell should come to 48 * 121 / 212, about 27.4 pixels; the tolerance
            // of 1 leaves room for rounding.
            EXPECT_NEAR ((float) p.shapeCells[0].getWidth() * p.unitScale, 48.0f * (float) w / 212.0f, 1.0f);
        }
    }
}

TEST (PumpPanel, SourcesFollowTheRowOrderAndSettingsAreWrittenWhole)
{
    // Ids count list rows from 1, while sources number the lanes in another order, so the two must
    // be translated both ways. An unknown source falls back to the first row.
    EXPECT_EQ (VantrelPumpPanel::sourceForId (3), 5) << "BASS";
    EXPECT_EQ (VantrelPumpPanel::idForSource (2), 4) << "HAT";
    EXPECT_EQ (VantrelPumpPanel::sourceForId (0), -1) << "nothing selected";
    EXPECT_EQ (VantrelPumpPanel::sourceForId (11), 9);
    EXPECT_EQ (VantrelPumpPanel::idForSource (-7), 1);

    PumpFixture f;
    f.panel.sourceBox.setSelectedId (3);
    // The combo box reports a new selection asynchronously by default, so the message loop must
    // run before the source reaches the processor.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    f.panel.depthSlider.setValue (95.0, juce::sendNotificationSync);
    f.panel.releaseSlider.setValue (10.0, juce::sendNotificationSync);
    f.panel.sidechainButton.setToggleState (true, juce::sendNotificationSync);
    // Three later edits follow the source pick, so finding source 5 here shows that none of them
    // overwrote it with a stale value.
    const auto s = f.processor.getLanePump (1);
    EXPECT_TRUE (s.on);
    EXPECT_FLOAT_EQ (s.depth, 0.95f);
    EXPECT_FLOAT_EQ (s.release, 0.1f);
    EXPECT_EQ (s.source, 5);
    EXPECT_EQ (s.shape, 0);
}

TEST (PumpPanel, ShapeCellsPickOnPressAndTheGapPicksNothing)
{
    PumpFixture f;
    PeerMouse mouse (f.panel);
    const auto clickAt = [&] (juce::Point<float> p) {
        mouse.press (p);
        mouse.release (p);
        return f.processor.getLanePump (1).shape;
    };
    // x 130 falls in column 2 (106 to 153) and y 110 in the second row (98 to 135), which gives
    // cell 4 + 2 = 6.
    EXPECT_EQ (clickAt ({ 130.0f, 110.0f }), 6) << "GATE";
    const auto* before = f.published();
    EXPECT_EQ (clickAt ({ 55.0f, 70.0f }), 6) << "the 2-pixel gap between cells 0 and 1";
    // y comes to 96. The upper row covers 58 to 95 and the lower starts at 98, so this point
    // misses both although x is inside column 1.
    EXPECT_EQ (clickAt ({ 100.0f, 150.0f - 54.0f }), 6) << "between the rows";
    EXPECT_EQ (f.published(), before);
    EXPECT_EQ (clickAt ({ 6.0f, 58.0f }), 0) << "a cell's top-left corner is inside it";
}

TEST (PumpPanel, RefreshReloadsOnlyChangesAndNeverWrites)
{
    PumpFixture f;
    // The fields run on, depth, release, shape, source. Source 2 is shown as id 4 further down.
    f.processor.setLanePump (4, PumpSettings { true, 0.4f, 0.8f, 5, 2 });
    const auto* before = f.published();
    f.panel.refresh();
    EXPECT_FALSE (f.panel.sidechainButton.getToggleState()) << "channel 1 is still shown";
    f.channel = 4;
    f.panel.refresh();
    // A second refresh with nothing changed must leave the controls and the published snapshot
    // alone.
    f.panel.refresh();
    EXPECT_EQ (f.published(), before);
    EXPECT_TRUE (f.panel.sidechainButton.getToggleState());
    EXPECT_EQ (f.panel.depthSlider.getValue(), 40.0);
    EXPECT_EQ (f.panel.releaseSlider.getValue(), 80.0);
    EXPECT_EQ (f.panel.sourceBox.getSelectedId(), 4);
    EXPECT_EQ (f.panel.settings.shape, 5);
}

TEST (PumpPanel, ASliderHeldAcrossAChannelChangeWritesNeitherChannel)
{
    PumpFixture f;
    PeerMouse mouse (f.panel);
    const auto centre = f.panel.depthSlider.getBounds().getCentre().toFloat();
    mouse.press (centre);
    mouse.dragTo (centre + juce::Point<float> (20, 0));
    const float onOne = f.processor.getLanePump (1).depth;
    EXPECT_GT (onOne, 0.0f);

    f.channel = 6;
    f.panel.refresh();   // nothing reloads under a held slider
    const auto six = f.processor.getLanePump (6);
    const auto* before = f.published();
    mouse.dragTo (centre + juce::Point<float> (40, 0));
    mouse.dragTo (centre + juce::Point<float> (50, 0));

    mouse.release (centre + juce::Point<float> (50, 0));
    EXPECT_EQ (f.published(), before);
    EXPECT_EQ (f.processor.getLanePump (1).depth, onOne);
    EXPECT_EQ (f.processor.getLanePump (6).depth, six.depth);

    f.panel.refresh();
    EXPECT_EQ (f.panel.lastChannel, 6);
    // The stored fraction is rounded to whole percent because that is what the slider shows.
    EXPECT_EQ (f.panel.depthSlider.getValue(), std::round (six.depth * 100.0));
}
