#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Press, drag and click of the buttons that also start a drag-out: a press that travels more than
    the threshold fires onDrag once and no longer counts as a click. The buttons forward their mouse
    events here and pass them to their base only when told to. */
class DragGesture
{
public:
    explicit DragGesture (int thresholdPixels) noexcept : threshold (thresholdPixels) {}

    void press() noexcept { dragged = false; }

    /** True when the event belongs to a drag-out: the base button must not see it. */
    bool drag (juce::Button& button, const juce::MouseEvent& e, const std::function<void()>& onDrag);

    /** True when the release ends a drag-out and must be swallowed (no click). */
    bool release() noexcept;

    bool isDragged() const noexcept { return dragged; }

    const int threshold;

private:
    bool dragged = false;
};
