#include "ui/controls/DragGesture.h"

bool DragGesture::drag (juce::Button& button, const juce::MouseEvent& e, const std::function<void()>& onDrag)
{
    if (dragged)
        return true;
    if (! onDrag || e.getDistanceFromDragStart() <= threshold)
        return false;
    dragged = true;
    // Back to normal first, so the press no longer counts as a click whatever onDrag does.
    button.setState (juce::Button::buttonNormal);
    onDrag();
    return true;
}

bool DragGesture::release() noexcept
{
    const bool wasDragged = dragged;
    dragged = false;
    return wasDragged;
}
