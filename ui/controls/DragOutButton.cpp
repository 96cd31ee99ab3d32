#include "ui/controls/DragOutButton.h"

void DragOutButton::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    juce::TextButton::mouseDown (e);
}

void DragOutButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged)
        return;
    if (! onDrag || e.getDistanceFromDragStart() <= threshold)
    {
        juce::TextButton::mouseDrag (e);
        return;
    }
    dragged = true;
    // Back to normal first, so the press no longer counts as a click whatever onDrag does.
    setState (juce::Button::buttonNormal);
    onDrag();
}

void DragOutButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragged)
        dragged = false;   // the end of a drag-out: no click
    else
        juce::TextButton::mouseUp (e);
}
