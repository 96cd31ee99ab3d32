#pragma once

#include "engine/FxSlot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VantrelAudioProcessor;

/**
    The COMPRESSOR's scrolling picture: input level, output level and gain reduction of the last
    150 ticks, a gain-reduction bar with a falling hold line, and a threshold line dragged in 0.5 dB
    steps (double-click: -18 dB). It runs its own 60 Hz timer only while its visible flag is set.
*/
class VantrelCompGraph : public juce::Component,
                         private juce::Timer
{
public:
    static constexpr int historyLength = 150;
    static constexpr float floorDb = -60.0f;

    VantrelCompGraph (VantrelAudioProcessor* processor, std::function<int()> getChannel);
    ~VantrelCompGraph() override;

    /** Called with a new threshold in dB, -60..0 in 0.5 dB steps. */
    std::function<void (float)> onThreshold;

    /** A copy of the COMPRESSOR slot: p[0] threshold, p[5] make-up gain. */
    FxSlot slot;
    juce::Colour accent { 0xffffd000 };
    float grHold = 0.0f;
    bool dragging = false;
    std::array<float, historyLength> inputHistory, grHistory;
    int writeIndex = 0;

    /** One 60 Hz step: the channel's input level and gain reduction go into the histories. */
    void pushMeters();
    /** The threshold a mouse y means: 0 dB at the plot's top, -60 at its bottom, 0.5 dB steps. */
    float thresholdAt (float y) const noexcept;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { pushMeters(); }
    void applyMouse (float y);
    float newestReduction() const noexcept;

    VantrelAudioProcessor* processor;
    std::function<int()> getChannel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelCompGraph)
};
