// The dial's detent, fine mode and ring hit area, driven by real mouse events where it matters.
#include "UiTestSupport.h"
#include "ui/controls/VantrelDial.h"

#include <gtest/gtest.h>

TEST (VantrelDial, DetentCatchesOnlyStrictlyInsideItsRangeAndNeverInFineMode)
{
    struct Case { double snapRange; bool fine; double attempted; double expected; };
    const Case cases[] = {
        { 0.0, false, 0.5, 0.5 },       // range 0: the detent is off
        { 0.0, false, 0.75, 0.75 },
        { 0.05, false, 0.74, 0.75 },    // caught
        { 0.05, false, 0.80, 0.80 },    // exactly the range away: not caught
        { 0.05, false, 0.70, 0.70 },
        { 0.05, true, 0.74, 0.74 },     // fine mode: no detent
    };
    VantrelDial dial;
    dial.setRange (0.0, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "range " << c.snapRange << " fine " << c.fine << " value " << c.attempted);
        dial.setDragSettings (100, 0.75, c.snapRange);
        dial.fineMode = c.fine;
        EXPECT_DOUBLE_EQ (dial.snapValue (c.attempted, juce::Slider::absoluteDrag), c.expected);
    }
}

namespace
{
/** A vertical-drag dial of 100 px as the owners set one up: no text box, range 0..1. */
std::unique_ptr<VantrelDial> verticalDial()
{
    auto dial = std::make_unique<VantrelDial>();
    dial->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    dial->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    dial->setRange (0.0, 1.0);
    dial->setSize (100, 100);
    return dial;
}

/** Drags a vertical-drag dial up by the given pixels from the middle of the range. */
double valueAfterDragUp (VantrelDial& dial, float pixels, juce::ModifierKeys mods)
{
    dial.setValue (0.5, juce::dontSendNotification);
    PeerMouse mouse (dial);
    mouse.press ({ 50, 50 }, mods);
    mouse.dragTo ({ 50, 50 - pixels / 2 }, mods);
    mouse.dragTo ({ 50, 50 - pixels }, mods);
    mouse.release ({ 50, 50 - pixels });
    return dial.getValue();
}
} // namespace

TEST (VantrelDial, ShiftAtThePressNeedsFourTimesTheTravelAndSkipsTheDetent)
{
    auto owned = verticalDial();
    auto& dial = *owned;
    dial.setDragSettings (200, 0.75, 0.05);

    // 46 px of 200 is 0.23: 0.73 lies inside the detent and is caught.
    EXPECT_DOUBLE_EQ (valueAfterDragUp (dial, 46, {}), 0.75);
    EXPECT_FALSE (dial.fineMode);

    // With Shift the same travel moves a quarter as far, and nothing snaps.
    EXPECT_NEAR (valueAfterDragUp (dial, 40, juce::ModifierKeys::shiftModifier), 0.55, 0.002);
    EXPECT_TRUE (dial.fineMode);
    EXPECT_NEAR (valueAfterDragUp (dial, 160, juce::ModifierKeys::shiftModifier), 0.7, 0.002);
}

TEST (VantrelDial, ZeroSensitivityKeepsTheSlidersOwn)
{
    auto owned = verticalDial();
    auto& dial = *owned;
    dial.setMouseDragSensitivity (400);
    dial.setDragSettings (0, 0.0, 0.0);
    EXPECT_NEAR (valueAfterDragUp (dial, 40, juce::ModifierKeys::shiftModifier), 0.6, 0.002);
}

TEST (VantrelDial, RingStyleRefusesClicksOutsideItsCircle)
{
    juce::Component parent;
    parent.setSize (100, 100);
    parent.setVisible (true);
    VantrelDial dial;
    dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    parent.addAndMakeVisible (dial);
    dial.setBounds (0, 0, 100, 100);

    EXPECT_EQ (parent.getComponentAt (3, 3), &dial);   // an ordinary dial takes its whole square
    dial.ringStyle = true;
    EXPECT_EQ (parent.getComponentAt (3, 3), &parent);  // the corner goes to what lies below
    EXPECT_EQ (parent.getComponentAt (50, 50), &dial);
    EXPECT_EQ (parent.getComponentAt (50, 9), &dial);   // 41 px from the centre: inside 42
    EXPECT_EQ (parent.getComponentAt (50, 7), &parent); // 43 px: outside
}

TEST (VantrelDial, NonFiniteValuesFromOutsideAreIgnored)
{
    VantrelDial dial;
    dial.setRange (0.0, 1.0);
    dial.setSanitisedValue (0.3, juce::dontSendNotification);
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity() })
        dial.setSanitisedValue (bad, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (dial.getValue(), 0.3);

    dial.setDragSettings (100, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ (dial.snapValue (0.42, juce::Slider::absoluteDrag), 0.42);
}
