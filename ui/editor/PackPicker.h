#pragma once

#include "ui/controls/Presenters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <vector>

/**
    The pack picker that drops from the pack scope box: a search field, the packs with tick boxes
    in name order, ALL PACKS, TICK SHOWN and a status line. Every change of the ticks applies at
    once. It holds the names and order of the moment it opened.
*/
class PackPicker : public juce::Component,
                   private juce::ListBoxModel
{
public:
    static constexpr int width = 360, height = 440, rowHeight = 24;

    PackPicker (juce::StringArray names, std::vector<int> order, std::set<int> ticked,
                std::function<void (const std::vector<int>&)> onApply, std::function<void (int)> onDelete,
                MenuPresenter menus);
    ~PackPicker() override;

    /** The picker's look, also the call-out box's: the instrument's dark violet. */
    struct Look : juce::LookAndFeel_V4
    {
        Look();
        void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    };

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the packs whose names contain the search text (the field calls it as the user types). */
    void refilter();

    const std::vector<int>& shownPacks() const noexcept { return visible; }
    const std::set<int>& tickedPacks() const noexcept { return ticked; }

    juce::TextEditor search;
    juce::ListBox list;
    juce::TextButton allPacksButton { "ALL PACKS" }, tickShownButton { "TICK SHOWN" };
    juce::Label status;

private:
    void updateStatus();
    void apply();
    void toggle (int packIndex);
    void askToDelete (int packIndex);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;

    juce::StringArray names;
    std::vector<int> order, visible;
    std::set<int> ticked;
    std::function<void (const std::vector<int>&)> onApply;
    std::function<void (int)> onDelete;
    MenuPresenter menus;
    juce::SharedResourcePointer<Look> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackPicker)
};
