#pragma once

#include "ui/controls/WindowScale.h"

#include <juce_graphics/juce_graphics.h>

/** The window's geometry: the design canvas scaled uniformly to fit the editor and centred, and
    the design rectangle of every child. Pure functions of the editor's size. */
namespace EditorLayout
{
/** A child's place on the design canvas and whether the layout leaves it visible. */
struct Placement
{
    const char* name;
    float x, y, w, h;
    bool visible;
};

/** Scale and centring offset of the design in a window of the given pixel size. */
struct Frame
{
    float scale = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;

    static Frame forSize (int width, int height) noexcept;

    /** A design rectangle in component pixels, each value rounded on its own. */
    juce::Rectangle<int> designRect (float x, float y, float w, float h) const noexcept;
    juce::Rectangle<int> designRect (const Placement& p) const noexcept { return designRect (p.x, p.y, p.w, p.h); }

    /** The smallest whole-pixel rectangle holding a design rectangle (repaint regions). */
    juce::Rectangle<int> enclosing (float x, float y, float w, float h) const noexcept;

    /** A design rectangle truncated to pixels and grown by 2 (repaint regions). */
    juce::Rectangle<int> truncated (float x, float y, float w, float h) const noexcept;

    /** A pixel position back in design units. */
    juce::Point<float> toDesign (juce::Point<float> pixel) const noexcept;

    /** The pixel size of the scaled artwork, at least 1 x 1. */
    juce::Rectangle<int> scaledArtworkSize() const noexcept;
};

/** Design y of row r's top: 146 + 56 r. */
constexpr float rowTop (int row) noexcept { return 146.0f + 56.0f * (float) row; }
constexpr float rowPitch = 56.0f;
constexpr int rowCount = 9;

/** The area of the nine rows, where the mixer page shows. */
constexpr Placement mixerArea { "mixer", 12, 144, 1508, 506, false };
/** Where the FX panel opens. */
constexpr Placement fxPanelArea { "fxPanel", 1530, 508, 214, 372, false };

/** Top bar and global controls, in the order the layout places them. */
extern const Placement topBar[18];
/** The waveform toolbar. */
extern const Placement waveToolbar[16];
/** The panels under the rows (the FX panel and the mixer are above). */
extern const Placement panels[4];
/** One row's controls relative to the row's top. */
extern const Placement rowControls[21];

/** The waveform lane of a row in design units: x 362, row top + 3, 824 x 48. */
juce::Rectangle<float> laneRect (int row) noexcept;
/** A row's strip: x 12, row top, 1508 x 54. */
juce::Rectangle<float> rowStrip (int row) noexcept;

/** The placement of the named control in a table; null when it has none. */
const Placement* find (const char* name) noexcept;
} // namespace EditorLayout
