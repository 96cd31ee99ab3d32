// Press, drag and click of the buttons that start drag-outs, with real mouse events through a peer.
#include "UiTestSupport.h"
#include "ui/controls/FolderAndLensButtons.h"
#include "ui/controls/VantrelAnimatedButton.h"
#include "ui/controls/VantrelDragButton.h"
#include "ui/controls/VantrelExportPill.h"

#include <gtest/gtest.h>

namespace
{
struct Counts
{
    int clicks = 0, drags = 0;
};

/** Presses the button at (20, 20), moves dx pixels to the right, releases there. */
template <typename ButtonType>
Counts pressMoveRelease (ButtonType& button, float dx, bool withDrag = true)
{
    Counts counts;
    // The farthest press position used here is x = 20 + 80 = 100, so a width of 120 keeps each
    // release inside the button, where it can still count as a click.
    button.setSize (120, 40);
    // Both callbacks hold a reference to the local counts and stay on the button after the return,
    // so the button must not be clicked or dragged again afterwards.
    button.onClick = [&counts] { ++counts.clicks; };
    if (withDrag)
        button.onDrag = [&counts] { ++counts.drags; };
    PeerMouse mouse (button);
    mouse.press ({ 20, 20 });
    // Half the way first: for a threshold of 8 and dx = 9 this step travels 4.5 px and must not
    // start a drag, the next one reaches 9 and must.
    mouse.dragTo ({ 20 + dx / 2, 20 });
    mouse.dragTo ({ 20 + dx, 20 });
    mouse.dragTo ({ 20 + dx, 21 });   // more drags after the gesture started change nothing
    mouse.release ({ 20 + dx, 21 });
    return counts;
}

// The threshold itself belongs to the click: with 8, a travel of 8 px clicks and 9 px drags.
// make() returns a fresh button for each case, so no state or callback of an earlier gesture leaks
// into the next.
template <typename Make>
void expectThreshold (Make make, int threshold)
{
    {
        auto b = make();
        const auto c = pressMoveRelease (*b, (float) threshold);
        EXPECT_EQ (c.clicks, 1) << "at the threshold the press still clicks";
        EXPECT_EQ (c.drags, 0);
    }
    {
        auto b = make();
        const auto c = pressMoveRelease (*b, (float) threshold + 1);
        EXPECT_EQ (c.clicks, 0) << "one pixel more starts a drag and swallows the click";
        EXPECT_EQ (c.drags, 1);
        EXPECT_FALSE (b->isDragged()) << "the release ends the gesture";
    }
    {
        auto b = make();
        const auto c = pressMoveRelease (*b, 80.0f, false);
        EXPECT_EQ (c.clicks, 1) << "without onDrag any travel inside the button clicks";
    }
}
} // namespace

TEST (ButtonGestures, AnimatedButtonDragsPastEightPixels)
{
    expectThreshold ([] { return std::make_unique<VantrelAnimatedButton> ("GENERATE"); }, 8);
}

TEST (ButtonGestures, DragButtonDragsPastSixPixels)
{
    expectThreshold ([] { return std::make_unique<VantrelDragButton>(); }, 6);
}

TEST (ButtonGestures, HotspotsAndPillsDragPastEightPixels)
{
    expectThreshold ([] { return std::make_unique<VantrelHotspot> ("GENERATE ALL"); }, 8);
    expectThreshold ([] { return std::make_unique<VantrelExportPill> ("DRAG TO EXPORT", 2, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT"); }, 8);
    expectThreshold ([] { return std::make_unique<VantrelLensButton>(); }, 8);
}

TEST (ButtonGestures, DragButtonClickCopiesAndFlashesUntilItsTimeRunsOut)
{
    VantrelDragButton button;
    int copies = 0;
    button.onCopy = [&copies] { ++copies; };
    // With dx = 0 the pointer still moves one pixel down before the release, which stays a click.
    // The helper replaces onClick, so the copy must not depend on that callback.
    pressMoveRelease (button, 0.0f);
    EXPECT_EQ (copies, 1);
    EXPECT_TRUE (button.copiedFlash);
    EXPECT_TRUE (button.isFlashTimerRunning());

    // Timer callbacks arrive only while the message loop runs; the extra 300 ms leave room for a
    // late one.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (VantrelDragButton::copiedFlashMs + 300);
    EXPECT_FALSE (button.copiedFlash);
    EXPECT_FALSE (button.isFlashTimerRunning());
}

TEST (ButtonGestures, DragButtonsBobOutOfStep)
{
    for (int n = 0; n < 9; ++n)
        EXPECT_FLOAT_EQ (VantrelDragButton::phaseForIndex (n), 0.7f * (float) n);
    // Nine steps of 0.7 make 6.3, a full cycle, so index 9 starts again at 0.
    EXPECT_FLOAT_EQ (VantrelDragButton::phaseForIndex (9), 0.0f);
    VantrelDragButton a, b;
    // The index that a receives depends on the buttons built before it, so only the step between
    // neighbours is checked. Across the wrap, 0 - 5.6 + 6.3 gives 0.7; elsewhere 0.7 + 6.3 is
    // reduced to 0.7 by fmod.
    EXPECT_NEAR (std::fmod (b.phase - a.phase + 6.3f, 6.3f), 0.7f, 1e-4f);
}

TEST (ButtonGestures, AnimatedButtonTimerStopsOnceTheRippleAndGlowSettle)
{
    VantrelAnimatedButton button ("UNDO");
    pressMoveRelease (button, 0.0f);
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_GT (button.ripple, 0.0f);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.ripple, 0.0f);
    // Glow may come to rest at either end; only a value stuck in between fails.
    EXPECT_TRUE (button.glow == 0.0f || button.glow == 1.0f);
}

TEST (ButtonGestures, CopiedFlashOfAHotspotEndsWithItsTimer)
{
    VantrelExportPill pill ("DRAG TO EXPORT", 2, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT");
    pill.flashCopied ("COPIED!", 100);
    EXPECT_TRUE (pill.copiedFlash);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_FALSE (pill.copiedFlash);
    EXPECT_FALSE (pill.isFlashTimerRunning());
    EXPECT_TRUE (pill.animation.isTicking()) << "the icon keeps moving for the pill's whole life";
}

TEST (ButtonGestures, HoveringTheFolderButtonHoldsTheFlapWideOpen)
{
    float widest = 0.0f, widestAtRest = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        // Samples 0 to 2.99 in steps of 0.01 and keeps the peak, so the test checks how far the
        // flap gets, not that it stays there.
        widest = std::max (widest, VantrelFolderButton::flapOpening ((float) i * 0.01f, true));
        widestAtRest = std::max (widestAtRest, VantrelFolderButton::flapOpening ((float) i * 0.01f, false));
    }
    EXPECT_FLOAT_EQ (widest, 1.0f);
    EXPECT_LT (widestAtRest, 0.91f);
}
