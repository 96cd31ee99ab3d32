#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rotary dial drawn straight over the painted background (MASTER, and each row's VOL, PAN and
    DENS): its own drag sensitivity, fine mode on Shift, a detent, a circular hit area in ring style,
    and three ways of painting itself. The owner sets a rotary drag style and no text box. */
class VantrelDial : public juce::Slider
{
public:
    VantrelDial() = default;

    /** Mouse travel for the full range (0 keeps the slider's own), the detent and its half-width
        (0 switches the detent off). */
    void setDragSettings (int sensitivity, double detent, double snapRangeHalfWidth);

    /** setValue for values from outside: non-finite values are ignored. */
    void setSanitisedValue (double newValue, juce::NotificationType notification = juce::sendNotificationAsync);

    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    int dragSensitivity = 0;
    double detentValue = 0.0;
    double snapRange = 0.0;
    bool fineMode = false;
    juce::Colour accentColour { 0xffff287b };
    bool bipolar = false;
    bool knobStyle = false;
    bool ringStyle = false;

    static constexpr int fineTravelFactor = 4;
    static constexpr float ringHitRadius = 0.42f;

private:
    /** Size unit (the shorter side over unitsAcross), centre and value angle of one paint style. */
    struct Frame
    {
        float unit;
        juce::Point<float> centre;
        float angle;
    };
    Frame frameFor (float unitsAcross, float halfSweep, float proportion) const noexcept;

    void paintPointer (juce::Graphics& g, float proportion);
    void paintKnob (juce::Graphics& g, float proportion);
    void paintRing (juce::Graphics& g, float proportion);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelDial)
};
