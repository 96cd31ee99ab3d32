#pragma once

#include "ui/controls/VantrelHotspot.h"

/** The pill buttons of the top bar (SAVE GROOVE, LOAD GROOVE, EXPORT AUDIO, EXPORT MIDI, DRAG TO
    EXPORT): a shaded plate in an accent colour, a small animated icon and a two-line caption. It
    repaints at 24 Hz while it shows; the icon is a function of the clock alone. */
class VantrelExportPill : public VantrelCopyHotspot
{
public:
    enum Kind { exportAudio = 0, exportMidi = 1, dragToExport = 2, saveGroove = 3, loadGroove = 4 };

    VantrelExportPill (const juce::String& name, int kind, juce::Colour accent, const juce::String& topLine,
                       const juce::String& bottomLine);
    ~VantrelExportPill() override;

    int kind;
    juce::Colour accentColour;
    juce::String topLine, bottomLine;

    bool isTickRunning() const noexcept { return tick.isTimerRunning(); }

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    struct Tick : juce::Timer
    {
        explicit Tick (VantrelExportPill& p) : owner (p) {}
        void timerCallback() override;
        VantrelExportPill& owner;
    };

    void drawIcon (juce::Graphics& g, float L, float T, float u, float t) const;

    Tick tick { *this };
};
