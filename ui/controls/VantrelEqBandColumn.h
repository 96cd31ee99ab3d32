#pragma once

#include "ui/controls/Presenters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One band's column under the EQ graph: the filter-type box, which opens the type popup, and the
    on/off square with the band number. */
class VantrelEqBandColumn : public juce::Component, public juce::SettableTooltipClient
{
public:
    VantrelEqBandColumn() = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The area that flips the band: the on/off square widened by 4 on every side. */
    juce::Rectangle<float> toggleArea() const noexcept;
    /** The filter-type box. */
    juce::Rectangle<float> typeBox() const noexcept;

    /** The type popup: the eight types, the current one ticked, each with its glyph. */
    juce::PopupMenu typeMenu() const;

    int bandNumber = 1;
    int iconIndex = 3;
    bool bandOn = true;
    bool selected = false;

    /** Where the type popup is shown; the panel sets it. */
    MenuPresenter* menus = nullptr;

    std::function<void()> onSelect;
    std::function<void (int item)> onTypeChosen;
    std::function<void (bool on)> onToggle;

private:
    JUCE_DECLARE_NON_COPYABLE (VantrelEqBandColumn)
};
