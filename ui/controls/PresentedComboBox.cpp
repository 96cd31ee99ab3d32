/*
 * Routes the combo box's menu through a presenter and feeds the chosen id back into the selection,
 * after comparing the items recorded at opening with those present at answer time.
 */
#include "ui/controls/PresentedComboBox.h"

juce::StringArray PresentedComboBox::itemList() const
{
    juce::StringArray items;
    for (int i = 0; i < getNumItems(); ++i)
        items.add (juce::String (getItemId (i)) + ":" + getItemText (i));
    return items;
}

void PresentedComboBox::showPopup()
{
    if (presenter == nullptr || ! presenter->show || getNumItems() == 0)
        return;

    auto menu = *getRootMenu();
    const int selected = getSelectedId();
    // The ticks are set on the copied menu, submenus included, so the box's own menu keeps its
    // state.
    for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
        if (item.getItem().itemID != 0)
            item.getItem().isTicked = item.getItem().itemID == selected;

    juce::Component::SafePointer<PresentedComboBox> self (this);
    presenter->show (std::move (menu), this, [self, shown = itemList()] (int chosen) {
        if (self != nullptr)
            self->answer (chosen, shown);
    });
}

void PresentedComboBox::answer (int chosenId, const juce::StringArray& shownItems)
{
    if (chosenId == 0 || shownItems != itemList() || indexOfItemId (chosenId) < 0)
        return;
    setSelectedId (chosenId, juce::sendNotificationSync);
}
