/*
 * Draws the step grid in a window of its own and keeps it in line with the processor by polling. A
 * click writes the flipped step to the processor and then runs the same refresh as the 30 Hz
 * timer, so cells are painted from what the processor holds and not from a state of their own. The
 * refresh picks one look per cell and touches a button only when that look has changed. Closing a
 * window deletes its grid, which ends the polling; the emptied window object stays in the list
 * until the next editor is opened.
 */
#include "ui/editor/StepEditorWindow.h"

#include "engine/VantrelAudioProcessor.h"

namespace
{
const juce::Colour background (0xff0b101a), yellow (0xffffff00), outOfRangeFill (0xff121923), onFill (0xffed4187),
    offFill (0xff24303e);

// The ninth row keeps the short name the grid has always shown.
const char* const rowNames[laneCount] = { "KICK", "CLAP", "HI-HAT", "PERC 1", "PERC 2", "BASS", "SYNTH", "VOCAL", "FX" };

// Step k of lane l starts at x = 92 + 31 * k, y = 54 + 37 * l. The last cell (lane 8, step 31)
// therefore ends at 1080 by 378, inside the fixed 1120 by 425, so a change to a pitch or cell size
// has to be checked against those limits.
constexpr int gridX = 92, gridY = 54, cellPitchX = 31, cellPitchY = 37, cellW = 27, cellH = 28;
} // namespace

StepMatrix::StepMatrix (VantrelAudioProcessor& p) : processor (p)
{
    caption.setText ("VANTREL  |  32-STEP EDITOR  |  2 BARS", juce::dontSendNotification);
    caption.setColour (juce::Label::textColourId, yellow);
    caption.setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (caption);

    for (int l = 0; l < laneCount; ++l)
        for (int k = 0; k < maxSteps; ++k)
        {
            auto& b = cell (l, k);
            // The button must not flip a state of its own: the processor holds the step, and the
            // refresh draws it.
            b.setClickingTogglesState (false);
            b.setLookAndFeel (&cellLook);
            b.setWantsKeyboardFocus (false);
            b.onClick = [this, l, k] { toggleCell (l, k); };
            addAndMakeVisible (b);
        }
    setSize (width, height);
    // The remembered looks start as unknown, which the refresh never picks, so this first pass
    // styles every cell.
    tick();
    startTimerHz (30);
}

StepMatrix::~StepMatrix()
{
    // The cells point to cellLook, so it is taken off them while both still exist.
    stopTimer();
    for (auto& row : cells)
        for (auto& b : row)
            b.setLookAndFeel (nullptr);
}

juce::String StepMatrix::captionFor (int stepCount)
{
    // Rounds up to whole bars of 16 steps: 32 gives 47 / 16 = 2, 20 gives 35 / 16 = 2, and a count
    // of 0 is raised to 1.
    return "VANTREL  |  " + juce::String (stepCount) + "-STEP EDITOR  |  " + juce::String (juce::jmax (1, (stepCount + 15) / 16)) + " BAR(S)";
}

void StepMatrix::toggleCell (int lane, int step)
{
    // Refreshing straight after the write shows the click at once instead of at the next timer
    // tick.
    processor.setLaneStep (lane, step, ! processor.getLaneStep (lane, step));
    tick();
}

void StepMatrix::timerCallback()
{
    // The count the sequencer plays, whatever a state or host left in the field.
    const int count = processor.grooveSettings.stepCount();
    // No step has the number -1, so a stopped host leaves every cell without the playing look.
    const int playingStep = processor.hostPlaying.load() ? processor.currentStep.load() : -1;
    const auto text = captionFor (count);
    if (caption.getText() != text)
        caption.setText (text, juce::dontSendNotification);

    const auto grid = processor.getAllLaneSteps();
    for (int l = 0; l < laneCount; ++l)
        for (int k = 0; k < maxSteps; ++k)
        {
            const bool on = grid[(size_t) l][(size_t) k];
            // The order of the tests matters: a cell beyond the count is out of range even if its
            // step is set. With a count of 16, a set step 20 looks empty but stays stored, and
            // shows again once the count grows.
            const auto look = k >= count ? Look::outOfRange
                              : k == playingStep ? (on ? Look::playingOn : Look::playing)
                              : on ? Look::on : Look::off;
            show (l, k, look);
        }
}

void StepMatrix::show (int lane, int step, Look look)
{
    // A reference into the table of remembered looks, so assigning to it below records the new
    // look for the next tick.
    auto& seen = shown[(size_t) lane][(size_t) step];
    if (seen == look)
        return;
    seen = look;
    auto& b = cell (lane, step);
    const bool playing = look == Look::playing || look == Look::playingOn;
    const bool on = look == Look::on || look == Look::playingOn;
    // A disabled button takes no clicks, so steps beyond the count cannot be toggled from here.
    b.setEnabled (look != Look::outOfRange);
    b.setColour (juce::TextButton::textColourOffId, playing ? juce::Colours::black : juce::Colours::white);
    b.setColour (juce::TextButton::buttonColourId, playing ? yellow
                                                   : look == Look::outOfRange ? outOfRangeFill
                                                   : on ? onFill : offFill);
    b.setButtonText (on ? juce::String::fromUTF8 ("\xe2\x97\x8f") : juce::String());
}

void StepMatrix::paint (juce::Graphics& g)
{
    g.fillAll (background);

    // Beats and bars: a faint band behind every other beat and a rule between the bars.
    for (int beat = 1; beat < maxSteps / 4; beat += 2)
    {
        g.setColour (juce::Colours::white.withAlpha (0.025f));
        g.fillRect (gridX + cellPitchX * 4 * beat - 2, gridY - 4, cellPitchX * 4, cellPitchY * laneCount + 2);
    }
    g.setColour (yellow.withAlpha (0.35f));
    // Step 15 ends at x = 584 and step 16 starts at 588; the rule at 92 + 496 - 3 = 585 falls in
    // that gap.
    g.fillRect (gridX + cellPitchX * 16 - 3, gridY - 18, 1, cellPitchY * laneCount + 16);

    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    for (int l = 0; l < laneCount; ++l)
        g.drawText (rowNames[l], juce::Rectangle<int> (8, gridY + cellPitchY * l, 78, 30), juce::Justification::centredLeft, true);
    g.setColour (yellow);
    g.drawText ("BAR 1", juce::Rectangle<int> (92, 35, 480, 16), juce::Justification::centred, true);
    g.drawText ("BAR 2", juce::Rectangle<int> (588, 35, 480, 16), juce::Justification::centred, true);
}

void StepMatrix::resized()
{
    caption.setBounds (12, 4, getWidth() - 24, 28);
    for (int l = 0; l < laneCount; ++l)
        for (int k = 0; k < maxSteps; ++k)
            cell (l, k).setBounds (gridX + cellPitchX * k, gridY + cellPitchY * l, cellW, cellH);
}

void StepMatrix::CellLook::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& fill,
                                                 bool highlighted, bool down)
{
    const auto r = b.getLocalBounds().toFloat().reduced (0.5f);
    auto colour = fill;
    if (b.isEnabled() && (highlighted || down))
        colour = down ? colour.darker (0.2f) : colour.brighter (0.18f);
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.08f), r.getTopLeft(), colour.darker (0.12f), r.getBottomLeft(), false));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
}

juce::Font StepMatrix::CellLook::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (0.55f * (float) buttonHeight, juce::Font::bold);
}

//==============================================================================
StepEditorWindow::StepEditorWindow (VantrelAudioProcessor& processor)
    : juce::DialogWindow ("VANTREL - STEP EDITOR", background, true, true)
{
    setUsingNativeTitleBar (true);
    // The window owns the grid and takes its size from it, which works because the grid has set
    // its own size in its constructor.
    setContentOwned (new StepMatrix (processor), true);
    setResizable (false, false);
}

void StepEditorWindow::closeButtonPressed()
{
    // The grid goes at once, so a closed window no longer polls the processor.
    setVisible (false);
    // Deletes the grid and leaves the window without content; that missing content is how
    // StepEditorWindows recognises a closed window.
    clearContentComponent();
}

bool StepEditorWindow::escapeKeyPressed()
{
    closeButtonPressed();
    return true;
}

StepEditorWindow& StepEditorWindows::open (VantrelAudioProcessor& processor, juce::Component& centreAround)
{
    // Closed windows are deleted here, on the next opening, and not from inside their own close
    // callback.
    forgetClosed();
    auto* window = windows.add (new StepEditorWindow (processor));
    // Centred on the plug-in window and kept on its screen; with no screen known (no display) as is.
    const auto centre = centreAround.getScreenBounds().getCentre();
    auto bounds = window->getBounds().withCentre (centre);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (centre))
        bounds = bounds.constrainedWithin (display->userArea);
    window->setBounds (bounds);
    window->setVisible (true);
    return *window;
}

juce::Array<StepEditorWindow*> StepEditorWindows::openWindows() const
{
    juce::Array<StepEditorWindow*> open;
    for (auto* w : windows)
        if (w->getContentComponent() != nullptr)
            open.add (w);
    return open;
}

void StepEditorWindows::forgetClosed()
{
    // Counts down because removing an entry, which also deletes the window, moves the later ones:
    // going up would skip the neighbour of each removed window.
    for (int i = windows.size(); --i >= 0;)
        if (windows[i]->getContentComponent() == nullptr)
            windows.remove (i);
}
