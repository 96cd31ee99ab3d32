// The step editor windows: the grid follows the processor's steps, step count and play position;
// several windows follow one change; the windows close with the plug-in window.
#include "FileControlsFixture.h"
#include "UiTestSupport.h"

namespace
{
// The fills a cell can have: playing, beyond the step count, on and off.
const juce::Colour yellow (0xffffff00), outOfRange (0xff121923), onFill (0xffed4187), offFill (0xff24303e);

// Reads the colour set on the button rather than painted pixels, so a test sees a new fill as soon
// as a tick or a toggle has set it, without painting.
juce::Colour fillOf (juce::TextButton& b) { return b.findColour (juce::TextButton::buttonColourId); }

class StepEditor : public FileControlsFixture
{
protected:
    // Opens a window the way the user does, through the editor's button, and returns the grid of
    // the window last in the list. Each call adds another window.
    StepMatrix& openMatrix()
    {
        editor->editStepsButton.onClick();
        auto* matrix = editor->stepEditors.openWindows().getLast()->matrix();
        EXPECT_NE (matrix, nullptr);
        return *matrix;
    }
};
} // namespace

TEST_F (StepEditor, TwoWindowsShowAndFollowOnePatternWithinOneTick)
{
    auto& first = openMatrix();
    auto& second = openMatrix();
    // The next line takes the first window by index, so the test stops here if the count is wrong.
    ASSERT_EQ (editor->stepEditors.openWindows().size(), 2);
    auto* window = editor->stepEditors.openWindows()[0];
    EXPECT_EQ (window->getName(), "VANTREL - STEP EDITOR");
    EXPECT_EQ (first.getWidth(), StepMatrix::width);
    EXPECT_EQ (first.getHeight(), StepMatrix::height);
    EXPECT_FALSE (window->isResizable());

    // The step is changed in the processor, behind both windows' backs. It also gives the click
    // below a known off state to start from.
    processor.setLaneStep (3, 5, false);
    first.tick();
    second.tick();
    EXPECT_EQ (fillOf (second.cell (3, 5)), offFill);

    // A real click in the first window; the second follows on its next tick.
    PeerMouse mouse (first);
    const auto at = first.cell (3, 5).getBounds().getCentre().toFloat();
    mouse.press (at);
    mouse.release (at);
    EXPECT_TRUE (processor.getLaneStep (3, 5));
    // The clicked window shows the new state without a tick of its own.
    EXPECT_EQ (fillOf (first.cell (3, 5)), onFill);
    EXPECT_EQ (first.cell (3, 5).getButtonText(), juce::String::fromUTF8 ("\xe2\x97\x8f"));
    second.tick();
    EXPECT_EQ (fillOf (second.cell (3, 5)), onFill);

    // Off and on again: the step comes back at velocity 100.
    processor.setLaneStepVelocity (3, 5, 37);
    // The velocity was set to 37 first, so the 100 below can't be a value that had merely stayed
    // unchanged.
    first.toggleCell (3, 5);
    first.toggleCell (3, 5);
    EXPECT_EQ (processor.getLaneStepVelocity (3, 5), 100);
}

TEST_F (StepEditor, SixteenStepsDisableTheSecondBarAndKeepItsSteps)
{
    auto& matrix = openMatrix();
    // Step 20 lies in the second bar. It is switched on before the count drops, so its survival
    // can be checked while it is out of range and again at 32 steps.
    processor.setLaneStep (0, 20, true);
    processor.setStepCount (16);
    matrix.tick();
    EXPECT_EQ (matrix.caption.getText(), "VANTREL  |  16-STEP EDITOR  |  1 BAR(S)");
    for (int l = 0; l < laneCount; ++l)
        for (int k = 0; k < maxSteps; ++k)
        {
            EXPECT_EQ (matrix.cell (l, k).isEnabled(), k < 16);
            if (k >= 16)
            {
                EXPECT_EQ (fillOf (matrix.cell (l, k)), outOfRange);
            }
        }
    EXPECT_TRUE (processor.getLaneStep (0, 20));

    // A count that is neither 16 nor 32 shows what the sequencer plays of it.
    for (auto [stored, shown] : { std::pair { 7, 7 }, { 1000, 32 }, { -3, 1 } })
    {
        // Writes the count straight into the groove settings instead of through the processor's
        // setter. The grid has to limit it itself: 1000 shows as 32, -3 as 1, and 7 stays 7.
        processor.grooveSettings.setStepCount (stored);
        matrix.tick();
        EXPECT_TRUE (matrix.caption.getText().startsWith ("VANTREL  |  " + juce::String (shown) + "-STEP EDITOR  |  "));
        EXPECT_TRUE (matrix.cell (0, shown - 1).isEnabled());
        // This looks at the first cell past the end. For 7 that is cell 7, which must be disabled.
        // For 32 the remainder wraps round to cell 0, which is enabled, hence the comparison on
        // the right.
        EXPECT_EQ (matrix.cell (0, shown % maxSteps).isEnabled(), shown == maxSteps);
    }

    processor.setStepCount (32);
    matrix.tick();
    EXPECT_EQ (matrix.caption.getText(), "VANTREL  |  32-STEP EDITOR  |  2 BAR(S)");
    EXPECT_EQ (fillOf (matrix.cell (0, 20)), onFill);
}

TEST_F (StepEditor, ThePlayingStepIsYellowOnlyWhileTheHostPlays)
{
    auto& matrix = openMatrix();
    // Counts over the whole grid, so a highlight left behind in a wrong column shows up too.
    const auto yellowCells = [&] {
        int n = 0;
        for (int l = 0; l < laneCount; ++l)
            for (int k = 0; k < maxSteps; ++k)
                n += fillOf (matrix.cell (l, k)) == yellow ? 1 : 0;
        return n;
    };
    // The position already points at step 6 while the host is stopped; the position alone must not
    // light anything.
    processor.currentStep.store (6);
    processor.hostPlaying.store (false);
    matrix.tick();
    EXPECT_EQ (yellowCells(), 0);

    processor.hostPlaying.store (true);
    matrix.tick();
    // One yellow cell in each lane makes a full column, whether the step beneath is on or off.
    EXPECT_EQ (yellowCells(), laneCount);
    EXPECT_EQ (fillOf (matrix.cell (8, 6)), yellow);
    EXPECT_EQ (matrix.cell (8, 6).findColour (juce::TextButton::textColourOffId), juce::Colours::black);

    // A playing step beyond the step count stays dark.
    processor.setStepCount (16);
    processor.currentStep.store (20);
    matrix.tick();
    EXPECT_EQ (yellowCells(), 0);
    processor.hostPlaying.store (false);
}

TEST_F (StepEditor, ClosingAWindowStopsItAndClosingThePluginClosesThemAll)
{
    openMatrix();
    openMatrix();
    auto* closing = editor->stepEditors.openWindows()[0];
    // The call goes through the base class, where keyPressed is public. Escape must be reported as
    // handled.
    EXPECT_TRUE (static_cast<juce::Component*> (closing)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor->stepEditors.openWindows().size(), 1);
    // The window has left the list by now but is still read here, so it has to outlive its
    // removal.
    EXPECT_FALSE (closing->isVisible());

    // A SafePointer turns null when its component is deleted, so the check after closing the
    // editor proves destruction, not just hiding.
    juce::Component::SafePointer<juce::Component> open (editor->stepEditors.openWindows()[0]);
    ASSERT_NE (open, nullptr);
    closeEditor();
    EXPECT_EQ (open, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);   // timers of a closed window would fire here
    // With all windows gone, a step change must still go through without reaching any of them.
    processor.setLaneStep (1, 1, true);
}
