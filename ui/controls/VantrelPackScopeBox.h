#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shows the pack scope like a combo box but never opens a list, never changes its selection by
    wheel or keys, and passes every key on; it only reports clicks. Its text is the owner's. */
class VantrelPackScopeBox : public juce::ComboBox
{
public:
    VantrelPackScopeBox() : juce::ComboBox (juce::String()) {}

    std::function<void (const juce::MouseEvent&)> onClick;
    /** A right click with this unset acts as a click. */
    std::function<void (const juce::MouseEvent&)> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void showPopup() override {}
};
