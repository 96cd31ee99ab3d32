#pragma once

#include "engine/FxSlot.h"
#include "ui/controls/CachedPanelCard.h"
#include "ui/controls/ChannelEditGuard.h"
#include "ui/controls/PanelCard.h"
#include "ui/controls/PresentedComboBox.h"
#include "ui/controls/VantrelCompGraph.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelPowerButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class VantrelAudioProcessor;

/**
    The floating card that edits one insert effect of the selected channel. Its dials and boxes are
    built from the module's parameter rows; STEREO shows character buttons, BASS MONO, three dials
    and a correlation readout instead, the COMPRESSOR adds its level graph and a reduction bar.
    Every change writes the whole slot; STEREO dials also hold the host's change gesture open for
    the length of a drag.
*/
class VantrelFxPanel : public juce::Component
{
public:
    static constexpr int rowLimit = fxParamsPerSlot;
    static constexpr int characterCount = 5;
    /** Above this size the panel keeps this layout and is scaled as a whole. */
    static constexpr int designWidth = 214, designHeight = 372;

    /** Where everything goes for one module at one panel size (pure, so it can be checked alone). */
    struct Layout
    {
        juce::Rectangle<int> power, reset, close, title, content, readout, graph;
        bool graphVisible = false;
        std::array<juce::Rectangle<int>, rowLimit> labels, controls;
        std::array<juce::Rectangle<int>, characterCount + 1> characters;   // the last one is BASS MONO
    };
    static Layout layoutFor (int module, int width, int height);

    /** Whether row i of the module gets a control (STEREO shows only BASS HZ, MIX and OPEN). */
    static bool rowShown (int module, int row) noexcept;
    /** Whether row i of the module is a choice box rather than a dial. */
    static bool rowIsChoice (int module, int row) noexcept;
    static juce::Colour accentOf (int module) noexcept;
    static juce::String moduleName (int module);

    VantrelFxPanel (VantrelAudioProcessor* processor, std::function<int()> getChannel,
                    std::function<juce::String()> getChannelName);
    ~VantrelFxPanel() override;

    /** Builds the controls of a module (-1 shows nothing; anything outside 0..5 counts as -1). */
    void showModule (int module);
    /** Reloads the channel's slot when it changed; refreshes the readouts. */
    void refresh();

    /** The pixels its card covers opaquely: what lies under them never shows. */
    juce::RectangleList<int> opaquePixels() const { return opaqueCardPixels (getLocalBounds(), unitScale, cardCorner); }

    std::function<void()> onClose;

    int module = -1;
    bool updating = false;
    FxSlot slotCache;
    juce::Colour accent { 0xffffd000 };

    VantrelPowerButton powerButton;
    juce::TextButton resetButton { "RESET" }, closeButton { "X" };
    std::array<juce::TextButton, characterCount> characterButtons;
    juce::TextButton bassMonoButton { "BASS MONO" };
    VantrelCrispKnobLook look;
    std::array<juce::Slider, rowLimit> dials;
    std::array<PresentedComboBox, rowLimit> boxes;
    /** Opens the boxes' lists (tests answer them without a display). */
    MenuPresenter menus;
    // In units: the panel's pixels up to the design size.
    std::array<juce::Rectangle<int>, rowLimit> labelRects;
    juce::Rectangle<int> titleRect, contentRect, readoutRect;
    VantrelCompGraph graph;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    int rowCount() const noexcept { return module < 0 ? 0 : fxParamCount (module); }
    void layoutModule();
    void writeModule();
    void reload (int channel, const FxSlot& slot);
    void updateEnablement();
    bool anyDialHeld() const;
    void paintStereoReadout (juce::Graphics&, int channel);
    void paintCompressorReadout (juce::Graphics&, int channel);
    juce::Rectangle<int> toPixels (juce::Rectangle<int> unitsRect) const noexcept;
    static constexpr float cardCorner = 8.0f;   // units
    CachedPanelCard card;
    float unitScale = 1.0f;
    bool compactLayout = false;

    VantrelAudioProcessor* processor;
    std::function<int()> getChannel;
    std::function<juce::String()> getChannelName;

public:
    /** The channel the controls show (-1 forces the next refresh to reload) and the STEREO gestures
        a dial drag holds open. */
    ChannelEditGuard guard;

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelFxPanel)
};
