#pragma once

#include "engine/LaneDefaults.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VantrelAudioProcessor;

/**
    The step editor's grid: one row of 32 step cells per channel, in the fixed channel order. A
    click toggles a step; every 30 Hz tick reads the processor's steps once and follows the step
    count (cells beyond it are disabled) and, while the host plays, the playing step.
*/
class StepMatrix : public juce::Component,
                   private juce::Timer
{
public:
    static constexpr int width = 1120, height = 425;

    explicit StepMatrix (VantrelAudioProcessor& processor);
    ~StepMatrix() override;

    /** One refresh, as the timer runs it. */
    void tick() { timerCallback(); }

    void toggleCell (int lane, int step);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& cell (int lane, int step) { return cells[(size_t) lane][(size_t) step]; }
    juce::Label caption;

    static juce::String captionFor (int stepCount);

private:
    /** What a cell shows; a cell is touched only when this changes. */
    enum class Look : uint8_t { unknown, off, on, outOfRange, playing, playingOn };

    void timerCallback() override;
    void show (int lane, int step, Look look);

    struct CellLook : juce::LookAndFeel_V4
    {
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                                   bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    VantrelAudioProcessor& processor;
    CellLook cellLook;
    std::array<std::array<juce::TextButton, maxSteps>, laneCount> cells;
    std::array<std::array<Look, maxSteps>, laneCount> shown {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMatrix)
};

/** A step editor's own window: native title bar, fixed size, Escape closes it. */
class StepEditorWindow : public juce::DialogWindow
{
public:
    explicit StepEditorWindow (VantrelAudioProcessor& processor);

    StepMatrix* matrix() const { return dynamic_cast<StepMatrix*> (getContentComponent()); }

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;
};

/**
    The open step editors of one plug-in window. Each OPEN SEQUENCER opens a further one; they are
    closed with the plug-in window, since they read its processor.
*/
class StepEditorWindows
{
public:
    StepEditorWindows() = default;

    /** Opens a further step editor centred on the given component. */
    StepEditorWindow& open (VantrelAudioProcessor& processor, juce::Component& centreAround);

    /** The windows still open. */
    juce::Array<StepEditorWindow*> openWindows() const;

private:
    void forgetClosed();

    juce::OwnedArray<StepEditorWindow> windows;

    JUCE_DECLARE_NON_COPYABLE (StepEditorWindows)
};
