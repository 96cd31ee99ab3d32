#pragma once

#include "engine/TransientShaperSettings.h"
#include "ui/controls/CachedPanelCard.h"
#include "ui/controls/ChannelEditGuard.h"
#include "ui/controls/PanelCard.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelPowerButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VantrelAudioProcessor;

/**
    Edits the selected channel's transient shaper and soft clipper, and shows what it does: a
    scrolling trace of the shaper's gain and the clipper's reduction. One ATTACK and one SUSTAIN
    value drive all four shaper bands; the crossovers are carried along. Touching any dial switches
    the shaper on.
*/
class VantrelTransientPanel : public juce::Component
{
public:
    static constexpr int historyLength = 240;
    static constexpr int pushIntervalMs = 24;
    /** The panel is laid out in units, its pixels at this design size, and scaled as a whole. */
    static constexpr int designWidth = 400, designHeight = 228;

    VantrelTransientPanel (VantrelAudioProcessor* processor, std::function<int()> getChannel,
                           std::function<juce::String()> getChannelName);
    ~VantrelTransientPanel() override;

    /** Pushes the meters into the trace (at most once per 24 ms) and reloads the channel's record
        when it changed. Runs every editor tick, shown or not. */
    void refresh();

    /** The pixels its card covers opaquely: what lies under them never shows. */
    juce::RectangleList<int> opaquePixels() const { return opaqueCardPixels (getLocalBounds(), unitScale, cardCorner); }

    /** The CEIL dial's text: "OFF" at the top of its travel, else dB with one decimal. */
    static juce::String ceilingText (double value);

    /** The millisecond clock of the trace (the framework's counter by default). */
    std::function<juce::uint32()> clockMs;

    TransientShaperSettings settings;
    bool updating = false;
    std::array<float, historyLength> gainHistory {}, clipHistory {};
    juce::uint32 lastPushMs = 0;

    // In units.
    juce::Rectangle<float> meterRect;
    juce::Rectangle<int> attackLabelRect, sustainLabelRect, powerRect;
    std::array<juce::Rectangle<int>, 6> cellRects;

    VantrelPowerButton powerButton;
    juce::TextButton resetButton { "RESET" };
    VantrelCrispKnobLook look;
    juce::Slider attackDial, sustainDial, sensDial, lengthDial, mixDial, outDial, shapeDial, ceilDial;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The six small dials in cell order: SENS, LENGTH, SHAPE, MIX, OUT, CEIL. */
    std::array<juce::Slider*, 6> cellDials() noexcept;
    std::array<juce::Slider*, 8> allDials() noexcept;
    void writeSettings();
    void showSettings();
    void pushMeters (int channel);
    static constexpr float cardCorner = 8.0f;   // units
    CachedPanelCard card;
    float unitScale = 1.0f;

    VantrelAudioProcessor* processor;
    std::function<int()> getChannel;
    std::function<juce::String()> getChannelName;

public:
    /** The channel whose record the dials show; -1 forces a reload. */
    ChannelEditGuard guard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelTransientPanel)
};
