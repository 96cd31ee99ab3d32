// The FX strip: its hit columns and the gaps between cells under real clicks, what it darkens and
// outlines, and the editor's wiring of the strip to the FX panel.
#include "UiTestSupport.h"
#include "support/ProcessorProbe.h"
#include "ui/controls/VantrelFxStrip.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Tests an effects strip at two levels. The first two tests build the strip alone on a processor
// and record its toggle and open callbacks as letter and module pairs, then send it mouse events
// or paint it into an image. The last two build the whole editor and call the strip's callbacks
// directly, checking that strip, panel and processor agree. The strip holds its own copy of the on
// flags in enabledMask, so a change made straight on the processor is followed by refresh() or
// tick() before it is checked.
struct StripFixture
{
    // Declared before the strip, which keeps a pointer to it: members are destroyed in reverse
    // order, so the processor outlives the strip.
    ProcessorProbe processor;
    int channel = 3;
    // The channel is asked for through a callback, so a test can assign `channel` and have the
    // next refresh() read the other lane.
    VantrelFxStrip strip { &processor, [this] { return channel; } };
    std::vector<std::pair<char, int>> calls;

    StripFixture()
    {
        // The pixel positions in the tests assume this size; at another size the same points may
        // fall in other cells.
        strip.setSize (200, 230);
        strip.onToggle = [this] (int m) { calls.push_back ({ 't', m }); };
        strip.onOpen = [this] (int m) { calls.push_back ({ 'o', m }); };
    }
};

struct EditorFixture
{
    ProcessorProbe processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor { dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()) };
    // This body runs before any member is destroyed, so the processor hears of the closing while
    // the editor still exists. The editor then goes before the processor it refers to.
    ~EditorFixture() { processor.editorBeingDeleted (editor.get()); }
    int channel() const { return editor->getChannel(); }
};
} // namespace

TEST (FxStrip, ReleasedClicksToggleOnTheLeftOpenOnTheRestAndFallThroughBetweenCells)
{
    StripFixture f;
    struct Case { int x, y; char call; int module; };
    // The first two cases pin the column border: at width 200, x 51 still toggles and x 52 opens.
    // A call of 0 marks a point that belongs to no cell.
    const Case cases[] = {
        { 51, 20, 't', 0 }, { 52, 20, 'o', 0 }, { 10, 60, 't', 1 }, { 190, 90, 'o', 2 },
        { 20, 130, 't', 3 }, { 199, 165, 'o', 4 }, { 100, 200, 'o', 5 },
        { 100, 36, 0, -1 }, { 100, 0, 0, -1 }, { 100, 183, 0, -1 }, { 100, 225, 0, -1 },   // between and around
    };
    PeerMouse mouse (f.strip);
    for (const auto& c : cases)
    {
        f.calls.clear();
        const juce::Point<float> p ((float) c.x, (float) c.y);
        // JUCE offers a click to whatever lies behind a component when hitTest() is false, so the
        // gap cases need no mouse events.
        EXPECT_EQ (f.strip.hitTest (c.x, c.y), c.call != 0) << c.x << "," << c.y;
        if (c.call == 0)
            continue;
        mouse.press (p);
        EXPECT_TRUE (f.calls.empty()) << "nothing happens on the press";
        mouse.release (p);
        ASSERT_EQ (f.calls.size(), 1u) << c.x << "," << c.y;
        EXPECT_EQ (f.calls[0], std::make_pair (c.call, c.module)) << c.x << "," << c.y;
    }

    f.calls.clear();
    // Six pixels of travel are enough to turn the click into a drag, even though a plain click at
    // the start point would open module 0.
    mouse.pressDragRelease ({ 100.0f, 20.0f }, { 100.0f, 26.0f });
    EXPECT_TRUE (f.calls.empty()) << "a dragged press does nothing";

    f.strip.setSize (400, 460);   // the zones scale with the strip
    // Twice the width moves the border from 52 to 104, so 103 is the last toggling column.
    // Likewise y 150 is y 75 at the old height, inside cell 2.
    EXPECT_TRUE (f.strip.inToggleZone (103));
    EXPECT_FALSE (f.strip.inToggleZone (104));
    EXPECT_EQ (f.strip.cellAt ({ 10, 150 }), 2);
}

TEST (FxStrip, RefreshRepaintsOnlyWhenTheOnFlagsChangeAndOffCellsAreDarkened)
{
    StripFixture f;
    // No combination of the six on bits gives -1, so the state before the first refresh differs
    // even from "all off", which is 0.
    EXPECT_EQ (f.strip.enabledMask, -1);
    f.strip.refresh();
    EXPECT_EQ (f.strip.enabledMask, 0);
    auto slot = f.processor.getLaneFxSlot (3, fxDelay);
    slot.on = true;
    // `slot` is a local copy, so switching it on has no effect on the lane until it is written
    // back.
    f.processor.setLaneFxSlot (3, fxDelay, slot);
    f.strip.refresh();
    EXPECT_EQ (f.strip.enabledMask, 1 << fxDelay);
    f.channel = 12;
    f.strip.refresh();
    EXPECT_EQ (f.strip.enabledMask, 0) << "a channel outside 0..8 reads every effect off";

    // Without a background the off cells get the translucent fill, the open cell its outline.
    f.strip.openModule = fxDelay;
    juce::Image image (juce::Image::ARGB, 200, 230, true);
    {
        // The graphics context ends with this block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        f.strip.paintEntireComponent (g, false);
    }
    EXPECT_LT (image.getPixelAt (100, 20).getBrightness(), 0.5f) << "an off cell is darkened";
    EXPECT_EQ (image.getPixelAt (100, 37), juce::Colour (0xffffffff)) << "the gap is left alone";
    EXPECT_NE (image.getPixelAt (100, 110), juce::Colour (0xffffffff)) << "the open cell is outlined";

    juce::Image background (juce::Image::RGB, 400, 400, true);
    background.clear (background.getBounds(), juce::Colours::red);
    f.strip.getBackground = [&] { return &background; };
    f.strip.getDesignOffset = [] { return juce::Point<int> (0, 0); };
    // This image starts transparent with no white fill, so red can come only from the background.
    // An exact match also rules out the translucent fill on top, which would darken it.
    juce::Image withArt (juce::Image::ARGB, 200, 230, true);
    {
        juce::Graphics g (withArt);
        f.strip.paintEntireComponent (g, false);
    }
    EXPECT_EQ (withArt.getPixelAt (100, 20), juce::Colours::red) << "the darkened artwork is drawn into an off cell";
}

TEST (FxStripWiring, OpeningTogglingAndClosingKeepStripAndPanelInStep)
{
    EditorFixture f;
    auto& strip = f.editor->fxStrip;
    auto& panel = f.editor->fxPanel;
    ASSERT_FALSE (panel.isVisible());

    strip.onOpen (fxReverb);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.module, fxReverb);
    EXPECT_EQ (strip.openModule, fxReverb);
    EXPECT_EQ (panel.getBounds(), f.editor->designRect (1530, 508, 214, 372));

    // Reverb is the open module here, so the panel has to change modules and not merely stay
    // visible.
    strip.onToggle (fxCompressor);   // switched on: the panel moves to it
    EXPECT_TRUE (f.processor.getLaneFxSlot (f.channel(), fxCompressor).on);
    EXPECT_EQ (panel.module, fxCompressor);
    EXPECT_TRUE (panel.powerButton.getToggleState());
    strip.onToggle (fxCompressor);   // switched off: the panel stays
    EXPECT_FALSE (f.processor.getLaneFxSlot (f.channel(), fxCompressor).on);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.powerButton.getToggleState());
    // Zero also shows that opening reverb earlier did not switch it on.
    EXPECT_EQ (strip.enabledMask, 0);

    strip.onOpen (fxCompressor);     // the module already open closes
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (strip.openModule, -1);
    strip.onOpen (fxStereo);
    panel.closeButton.triggerClick();
    // triggerClick() only posts a message, so the loop must run briefly before the panel can have
    // closed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (strip.openModule, -1);
}

TEST (FxStripWiring, TheEditorsTickAndRowSelectionReloadThePanels)
{
    EditorFixture f;
    f.editor->fxStrip.onOpen (fxFilter);
    f.editor->selectChannel (4);
    // The channel is read back from the editor, so the edits below land on the lane the panels
    // show, whatever number the selection maps to.
    const int channel = f.channel();
    auto slot = f.processor.getLaneFxSlot (channel, fxFilter);
    slot.on = true;
    slot.p[1] = 440.0f;
    f.processor.setLaneFxSlot (channel, fxFilter, slot);
    auto shaper = f.processor.getLaneTransientShaper (channel);
    shaper.out = 5.0f;
    f.processor.setLaneTransientShaper (channel, shaper);

    // The values above went straight to the processor, past the dials, so this call has to bring
    // them into the panels.
    f.editor->tick();
    EXPECT_EQ (f.editor->fxPanel.dials[1].getValue(), 440.0);
    EXPECT_EQ (f.editor->fxStrip.enabledMask, 1 << fxFilter);
    EXPECT_EQ (f.editor->transientPanel.outDial.getValue(), 5.0);

    // Comparing the snapshot's address catches a dial that writes its value back while being
    // loaded, since such a write would publish another snapshot.
    const auto* published = f.processor.getPublishedSnapshot();
    for (int t = 0; t < 3; ++t)
        f.editor->tick();
    f.editor->selectChannel (0);
    EXPECT_EQ (f.processor.getPublishedSnapshot(), published) << "reloading the panels never writes";
    // The other lane never received the 440, so the dial must leave that value behind.
    EXPECT_EQ (f.editor->fxPanel.dials[1].getValue(), 8000.0);
}
