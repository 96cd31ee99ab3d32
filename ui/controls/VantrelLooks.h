#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Dials, combo boxes and value boxes of the EQ, effects and transient-shaper panels. Each panel
    owns one and sets it on its controls. */
class VantrelCrispKnobLook : public juce::LookAndFeel_V4
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    /** One bold line, squeezed or made smaller to fit a narrow panel's buttons. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

/** The FADE IN / FADE OUT dials of the waveform toolbar: a pulsing dial beside a value box, with
    the slider's component name as the caption. The owner repaints them regularly while they pulse. */
class VantrelFadeKnobLook : public juce::LookAndFeel_V4
{
public:
    /** Whether the dial pulses (a fade is set): only then does its look change with the clock. */
    static bool pulses (const juce::Slider& slider) { return slider.getValue() > 0.0005; }

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

/** The waveform ZOOM slider: a dark track with a cyan thumb. */
class VantrelZoomLook : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

/** The lane's right-click menu in the window's colours and type: the rows' dark violet, bold
    captions, the bar lines' gold under the pointer, and the shortcuts right-aligned in a column
    of their own (taken from each item's shortcut text). */
class VantrelMenuLook : public juce::LookAndFeel_V4
{
public:
    VantrelMenuLook();
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
};

/** The rows' small text buttons (BROWSER and the clip UNDO, REDO and FLIP): a rounded body in the
    button's colour, lit from above, with an outline in its ink, and a bold caption scaled with the
    window. A caption that would be too small to read gives way to the button's tooltip. */
class VantrelRowButtonLook : public juce::LookAndFeel_V4
{
public:
    /** The smallest caption height drawn, in pixels. */
    static constexpr float smallestCaption = 6.0f;

    /** The caption's height on a button of this height and pixel scale; below smallestCaption
        no caption is drawn. */
    static float captionHeight (float buttonHeight, float pixelScale) noexcept;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};
