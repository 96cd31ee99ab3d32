/*
 * Sends a right press to onRightClick when that is set, otherwise to onClick.
 */
#include "ui/controls/VantrelPackScopeBox.h"

void VantrelPackScopeBox::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick (e);
    else if (onClick)
        onClick (e);
}
