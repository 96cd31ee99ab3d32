// The toggles' look selection and the pack scope box that never opens its list.
#include "UiTestSupport.h"
#include "ui/controls/VantrelPackScopeBox.h"
#include "ui/controls/VantrelToggle.h"

#include <gtest/gtest.h>

// One toggle is reused throughout, and only its caption and glyph change between snapshots. A look
// fixed at construction would give the same picture each time.
TEST (VantrelToggle, LookIsChosenAtEveryPaintFromCaptionAndGlyph)
{
    VantrelToggle toggle ("LOCK");
    toggle.setSize (26, 32);
    // The first picture is the reference: a caption without a special look, switched off, leaves
    // every pixel transparent.
    const auto plainOff = snapshot (toggle);
    for (int y = 0; y < plainOff.getHeight(); ++y)
        for (int x = 0; x < plainOff.getWidth(); ++x)
            ASSERT_EQ (plainOff.getPixelAt (x, y).getAlpha(), 0) << "the plain look draws nothing when off";

    toggle.setButtonText ("HOLD");
    const auto hold = snapshot (toggle);
    EXPECT_FALSE (samePixels (hold, plainOff));

    toggle.setButtonText ({});
    // The caption is cleared before the glyph is set, so the HOLD look has nothing left to select
    // it.
    toggle.glyph = 'M';
    EXPECT_FALSE (samePixels (snapshot (toggle), hold));
}

TEST (VantrelToggle, HoldLedNeverTurnsInsideOut)
{
    // Below about 11 px the LED's diameter would go negative; it must simply vanish.
    VantrelToggle toggle ("HOLD");
    toggle.setToggleState (true, juce::dontSendNotification);
    // The heights lie on both sides of the limit. Taking the snapshot runs the paint code, which
    // has to finish at each of them.
    for (int h : { 1, 6, 10, 11, 14 })
    {
        toggle.setSize (26, h);
        const auto image = snapshot (toggle);
        EXPECT_EQ (image.getHeight(), h);
    }
}

TEST (VantrelPackScopeBox, NeverOpensAndOnlyReportsClicks)
{
    VantrelPackScopeBox box;
    box.setSize (200, 30);
    box.addItem ("ONE", 1);
    box.addItem ("TWO", 2);
    // With a second item below the selected one, a key or wheel step that got through would change
    // the id checked at the end.
    box.setSelectedId (1, juce::dontSendNotification);

    int clicks = 0, rightClicks = 0;
    box.onClick = [&clicks] (const juce::MouseEvent&) { ++clicks; };
    {
        PeerMouse mouse (box);
        mouse.press ({ 50, 15 });
        mouse.release ({ 50, 15 });
        mouse.rightPress ({ 50, 15 });   // no right-click handler: acts as a click
        mouse.release ({ 50, 15 });
        EXPECT_EQ (clicks, 2);

        // Once this handler is set, a right press goes to it alone: the click count stays at 2.
        box.onRightClick = [&rightClicks] (const juce::MouseEvent&) { ++rightClicks; };
        mouse.rightPress ({ 50, 15 });
        mouse.release ({ 50, 15 });
        EXPECT_EQ (clicks, 2);
        EXPECT_EQ (rightClicks, 1);

        // Returning false leaves the key unused, so it can travel on to the parent component.
        for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::downKey, juce::KeyPress::upKey })
            EXPECT_FALSE (box.keyPressed (juce::KeyPress (key)));
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = -1.0f;
        // The wheel event enters through the window's peer, so the box must be on the desktop at
        // this point.
        box.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { 50, 15 },
                                         juce::Time::currentTimeMillis() + 5000, wheel);
        // Even a direct call from code must not open the list.
        box.showPopup();
        EXPECT_FALSE (box.isPopupActive());
    }
    EXPECT_EQ (box.getSelectedId(), 1);

    // A second box without handlers checks that a press doesn't call an empty std::function, which
    // would throw.
    VantrelPackScopeBox bare;
    bare.setSize (100, 20);
    PeerMouse mouse (bare);
    mouse.press ({ 10, 10 });   // neither handler set: nothing happens
    mouse.release ({ 10, 10 });
    EXPECT_FALSE (bare.isPopupActive());
}
