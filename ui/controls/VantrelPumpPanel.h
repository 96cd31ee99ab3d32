#pragma once

#include "engine/PumpSettings.h"
#include "ui/controls/ChannelEditGuard.h"
#include "ui/controls/PanelCard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VantrelAudioProcessor;

/**
    The selected channel's sidechain pump: on, trigger source, depth, release and the ducking
    shape, picked from eight curve cells. Every change is written whole at once; `refresh` (the
    editor's tick and channel selection) pulls the processor's settings back. Laid out in units of
    its 212 x 212 design (see PanelUnits).
*/
class VantrelPumpPanel : public juce::Component
{
public:
    static constexpr float designWidth = 212.0f, designHeight = 212.0f;

    /** One source box item: its id, text and the source it writes. */
    struct SourceItem
    {
        int id;
        const char* text;
        int source;
    };
    static const std::array<SourceItem, 11> sourceItems;
    static const std::array<const char*, 8> shapeNames;
    static const std::array<juce::Colour, 8> shapeColours;

    VantrelPumpPanel (VantrelAudioProcessor* processor, std::function<int()> getChannel,
                      std::function<juce::String()> getChannelName);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reloads the channel's settings when they or the channel changed, unless a slider is held. */
    void refresh();
    /** The pixels its card covers opaquely: what lies under them never shows. */
    juce::RectangleList<int> opaquePixels() const { return opaqueCardPixels (getLocalBounds(), unitScale, cardCorner); }
    /** Writes the controls' settings and the panel's shape to the channel. */
    void writeSettings();

    /** The source an item id writes: -1 for AUTO KICK or nothing, 9 for the host's beat. */
    static int sourceForId (int id) noexcept;
    /** The item id that shows a source: 1 for any negative or unknown source. */
    static int idForSource (int source) noexcept;

    VantrelAudioProcessor* const processor;
    const std::function<int()> getChannel;
    const std::function<juce::String()> getChannelName;

    PumpSettings settings;
    int lastChannel = -1;

    juce::ToggleButton sidechainButton { "SIDECHAIN" };
    juce::ComboBox sourceBox;
    juce::Slider depthSlider, releaseSlider;

    // Layout results, in units.
    std::array<juce::Rectangle<int>, 8> shapeCells;
    juce::Rectangle<int> depthLabelArea, releaseLabelArea;
    float unitScale = 1.0f;

private:
    static constexpr float cardCorner = 6.0f;   // units
    ChannelEditGuard guard;

    JUCE_DECLARE_NON_COPYABLE (VantrelPumpPanel)
};
