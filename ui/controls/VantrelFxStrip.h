#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VantrelAudioProcessor;

/**
    The column of six insert-effect cells on the main view, one per module in slot order. The cells,
    their captions and their lit look belong to the painted background: the strip only darkens the
    cells of effects that are off, outlines the one whose panel is open, and turns a click on a cell's
    left part into `onToggle` and on the rest into `onOpen`. Clicks between the cells fall through.
*/
class VantrelFxStrip : public juce::Component
{
public:
    VantrelFxStrip (VantrelAudioProcessor* processor, std::function<int()> getChannel);

    /** The strip is designed as a 200 x 230 box; cell i spans these design rows. */
    static constexpr int cellCount = 6;
    static constexpr int designWidth = 200, designHeight = 230, toggleZoneWidth = 52;
    static constexpr int cellTop[cellCount] { 2, 39, 75, 112, 149, 187 };
    static constexpr int cellBottom[cellCount] { 34, 71, 107, 144, 182, 220 };

    /** Cell i's rectangle at the strip's current size. */
    juce::Rectangle<int> cellBounds (int cell) const noexcept;
    /** The cell under a local point, -1 between and around the cells. */
    int cellAt (juce::Point<int> p) const noexcept;
    /** Whether x lies in the left part of a cell, the one that switches the effect. */
    bool inToggleZone (int x) const noexcept;

    /** Re-reads the six on flags of the selected channel; repaints only when they changed. */
    void refresh();

    std::function<void (int module)> onToggle, onOpen;
    /** The darkened window artwork drawn over cells that are off; may give nothing. */
    std::function<const juce::Image*()> getBackground;
    /** Top-left corner of the centred design area in the editor, in pixels. */
    std::function<juce::Point<int>()> getDesignOffset;

    /** The module whose panel is open, -1 for none; written by the editor. */
    int openModule = -1;
    /** Bit m set when effect m is on; -1 until the first refresh, so that one always repaints. */
    int enabledMask = -1;

    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

private:
    VantrelAudioProcessor* processor;
    std::function<int()> getChannel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelFxStrip)
};
