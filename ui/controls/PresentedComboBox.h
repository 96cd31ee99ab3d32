#pragma once

#include "ui/controls/Presenters.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A combo box whose list opens through a MenuPresenter, so that tests can answer it without a
    display. An answer counts only while the box still exists and still holds the items it showed:
    a list rebuilt in the meantime (another module shown) ignores a late answer.
*/
class PresentedComboBox : public juce::ComboBox
{
public:
    MenuPresenter* presenter = nullptr;

    void showPopup() override;

    /** Applies a chosen id if the items are still the ones that were shown. */
    void answer (int chosenId, const juce::StringArray& shownItems);

    /** The items as "id:text", in order. */
    juce::StringArray itemList() const;
};
