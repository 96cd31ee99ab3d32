#pragma once

#include "ui/controls/ClockAnimation.h"
#include "ui/controls/StillLayer.h"
#include "ui/controls/VantrelHotspot.h"

/** The pill buttons of the top bar (SAVE GROOVE, LOAD GROOVE, EXPORT AUDIO, EXPORT MIDI, DRAG TO
    EXPORT): a shaded plate in an accent colour, a small animated icon and a two-line caption. Its
    animation repaints it while it shows; the icon is a function of the clock alone. */
class VantrelExportPill : public VantrelCopyHotspot
{
public:
    enum Kind { exportAudio = 0, exportMidi = 1, dragToExport = 2, saveGroove = 3, loadGroove = 4 };

    VantrelExportPill (const juce::String& name, int kind, juce::Colour accent, const juce::String& topLine,
                       const juce::String& bottomLine);

    int kind;
    juce::Colour accentColour;
    juce::String topLine, bottomLine;

    ClockAnimation animation { *this };

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void drawIcon (juce::Graphics& g, float L, float T, float u, float t) const;
    /** Where the captions start, in plate units (a plate is 44 high) from the face's left. */
    float captionLeft() const noexcept;
    /** The top left of the icon's 26-unit square on the plate's face. */
    static juce::Point<float> iconOrigin (juce::Rectangle<float> face) noexcept;

    StillLayer still;   // the plate and its two caption lines
};
