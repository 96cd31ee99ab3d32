#pragma once

#include "ui/controls/MixerGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/**
    The mixer page the editor lays over its rows: the nine rows in their order, then MASTER. It owns
    no channel state: every value it shows or changes goes through the callbacks the editor sets, which
    move the rows' own dials and buttons, so rows, mixer and processor always agree.
*/
class VantrelMixer : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int stripCount = MixerGeometry::stripCount, masterStrip = MixerGeometry::masterStrip;
    /** The row buttons `pressRowButton` clicks. */
    enum RowButton { holdButton, generateButton, onOffButton, midiButton, undoButton, redoButton, flipButton };

    static const char* const headerText;

    VantrelMixer();
    ~VantrelMixer() override;

    // Set once by the editor. Strip s is a row position 0..8, or 9 for MASTER.
    std::function<float (int)> getLevel;
    std::function<float (int)> getVolume;
    std::function<void (int, float)> setVolume;
    std::function<bool (int)> isMuted;
    std::function<bool (int)> isSoloed;
    std::function<void (int, bool)> setMuted;
    std::function<void (int, bool)> setSoloed;
    std::function<juce::String (int)> getName;
    std::function<juce::Colour (int)> getColour;
    std::function<float (int)> getPeak;
    std::function<void (int)> resetPeak;   // s < 0 clears every peak
    std::function<bool (int)> isHeld;
    std::function<bool (int)> isOn;
    std::function<bool (int)> isSelected;
    std::function<float (int)> getPan;
    std::function<void (int, float)> setPan;
    std::function<void (int, int)> pressRowButton;
    std::function<void (int)> selectChannel;
    std::function<void (int)> dragOut;
    std::function<void (int)> copyToClipboard;

    std::array<float, stripCount> meterLevel {}, meterHold {};
    int faderDragStrip = -1, panDragStrip = -1, dragCellStrip = -1;
    juce::Point<int> dragCellPress;

    MixerGeometry geometry() const noexcept { return MixerGeometry::forSize (getWidth(), getHeight()); }

    /** The fader's value text: "-inf dB" below 0.004, else dB with one decimal. */
    static juce::String faderValueText (float position);
    /** The PEAK box's text for a linear peak: "-inf" at or below -99 dB. */
    static juce::String peakText (float linear);

    /** One meter step, as the 40 Hz timer runs it. */
    void advanceMeters();
    /** The meters run only while the page shows. */
    bool metersRunning() const noexcept { return isTimerRunning(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    bool pressStrip (int s, const juce::MouseEvent& e);
    void followFader (int s, juce::Point<float> mouse);
    void followPan (int s, juce::Point<float> mouse);
    void paintStrip (juce::Graphics& g, const MixerGeometry& geo, int s);
    void paintButtons (juce::Graphics& g, const MixerGeometry& geo, int s, juce::Colour c);
    void paintPan (juce::Graphics& g, const MixerGeometry& geo, int s, juce::Colour c);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelMixer)
};
