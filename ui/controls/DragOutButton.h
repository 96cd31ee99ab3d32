#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button whose press can turn into a drag-out: a press that travels more than the threshold
    fires onDrag once and no longer counts as a click; its release is swallowed. Without onDrag it
    is a plain button. The base of the animated, DRAG and hotspot buttons. */
class DragOutButton : public juce::TextButton
{
public:
    DragOutButton (const juce::String& buttonText, int thresholdPixels) : juce::TextButton (buttonText), threshold (thresholdPixels) {}
    ~DragOutButton() override { onDrag = nullptr; }

    std::function<void()> onDrag;

    /** True from the moment onDrag fired until the mouse is released. */
    bool isDragged() const noexcept { return dragged; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    const int threshold;

private:
    bool dragged = false;
};
