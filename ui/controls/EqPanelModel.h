#pragma once

#include "engine/EqBand.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** What the EQ panel computes from its band copy: glyphs, type choices, the graph's mapping and
    hit test, number texts. Pure, so it is tested without a panel. */
namespace EqPanelModel
{
/** One item of the filter-type popup; its index is the glyph index. A slope of -1 keeps the band's. */
struct TypeItem
{
    const char* text;
    int32_t type;
    int32_t slope;
};
extern const std::array<TypeItem, 8> typeItems;

extern const std::array<const char*, eqBandSetCount> setNames;
extern const std::array<const char*, 6> typeNames;

/** The glyph (and popup item) that shows a band's type and slope. */
int glyphIndex (const EqBand& band) noexcept;

/** A cut filter far from its own side of the spectrum moves there: a low cut above 2 kHz to 80 Hz,
    a high cut below 2 kHz to 12 kHz. */
EqBand moveCutToItsSide (EqBand band) noexcept;

/** The band after the popup's item (ignored outside 0..7): type and slope, the move to its side,
    and Q 0.707 for a cut. */
EqBand chooseType (EqBand band, int item) noexcept;

/** Whether a set does anything beyond the default: some band on with a gain, or a gainless band
    on whose type or frequency is not the default's. */
bool setInUse (const EqBandSet& bands) noexcept;

/** Equal in every field the panel shows (`reserved` is not one). */
bool sameBand (const EqBand& a, const EqBand& b) noexcept;

/** The graph rate for a host rate: 44100 for a broken one, never below 8000. */
double graphSampleRate (double hostRate) noexcept;

/** Frequency and level to graph position and back, for a graph of +-scaleDb. */
struct GraphMapping
{
    juce::Rectangle<float> graph;
    float scaleDb = 15.0f;
    double sampleRate = 44100.0;
    bool adaptiveQ = false;

    float xOf (double frequency) const noexcept;
    float yOf (double levelDb) const noexcept;
    /** The frequency at a fraction 0..1 of the graph's width. */
    static double frequencyAt (double fraction) noexcept;

    /** Where a band's handle sits: its gain, 0 for a notch, a cut's own level at its frequency. */
    juce::Point<float> handlePosition (const EqBand& band) const noexcept;
    /** The band whose handle is nearest p and closer than 14, -1 when none; ties go to the lower band. */
    int bandAt (const EqBandSet& bands, juce::Point<float> p) const noexcept;
};

/** The analyser's outline in a graph: a point per shown bin, left to right (units). */
using SpectrumOutline = std::vector<juce::Point<float>>;

/** The parts of a graph (units) to repaint when the analyser's outline changes from `before` to
    `after`: each strip of `stripWidth` whose points moved, from the higher of its two outlines
    down to the floor, `reach` spare around for the stroke. Neighbouring strips are joined while
    that adds at most `slack` square units. Outlines at different x positions repaint the graph
    below both at its full width. */
std::vector<juce::Rectangle<float>> spectrumRepaintStrips (const SpectrumOutline& before, const SpectrumOutline& after,
                                                           juce::Rectangle<float> graph, float reach, float slack);
constexpr float spectrumStripWidth = 8.0f;

/** "1.00 kHz" from 1 kHz on, else whole hertz: "999 Hz". */
juce::String frequencyText (float hz);
/** One decimal, "+" above 0. */
juce::String gainText (float db);
juce::String qText (float q);

/** The filter-type glyph of a glyph index in a rectangle: an open path to be stroked. */
juce::Path eqTypeIconPath (int index, juce::Rectangle<float> r);
} // namespace EqPanelModel
