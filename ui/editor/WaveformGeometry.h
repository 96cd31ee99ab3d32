#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The arithmetic of the waveform lane: view window, beat grid, snapping, wheel zoom, trim limits
    and the texts of gain changes. Pure, so each rule is checked without an editor. Clip positions
    are fractions 0..1 of the clip; a selection end of -1 means none. */
namespace WaveformGeometry
{
constexpr float laneX = 362.0f, laneWidth = 824.0f, laneHeight = 48.0f;
constexpr float minZoom = 1.0f, maxZoom = 8.0f;
/** The narrowest selection that counts as one. */
constexpr float minimumSelection = 0.001f;
/** How close the trims may come to each other. */
constexpr float trimGap = 0.01f;
/** Snapping reaches a grid line at most this many pixels away. */
constexpr double snapReachPixels = 10.0;
/** Each wheel event zooms by this factor per unit of 4·dy, at most three units either way. */
constexpr float wheelZoomStep = 1.35f;
/** A drag starts after the pointer has moved this many pixels. */
constexpr float dragThresholdPixels = 4.0f;

/** The visible part of the clip at a zoom: width visible() starting at start(). */
struct View
{
    float zoom = 1.0f, centre = 0.5f;

    float visible() const noexcept;
    float start() const noexcept;
    /** Clip position under a lane fraction m (0 = left edge, 1 = right edge). */
    float positionAt (float m) const noexcept { return start() + m * visible(); }
};

/** Whether two selection ends make a selection. */
bool selectionExists (float a, float b) noexcept;

/** The finest grid (subdivisions per beat) whose cells are at least 7 pixels wide: 32 down to 2, else 1. */
int autoGridSubdivisions (double pixelsPerBeat) noexcept;

/** A snapped position and the grid line it took (-1 when none was within reach). */
struct Snap
{
    float position;
    float line;
};

/** Snaps p to the nearest of `cells` grid cells when that line is within reach at a clip width of
    `clipPixels`: 10 pixels, or half a cell when cells are narrower than 20 pixels. */
Snap snapToGrid (float p, double cells, double clipPixels, bool enabled) noexcept;

/** The view after one wheel step of dy about the lane fraction m; the clip position under m stays put. */
View zoomedAbout (View view, float m, float dy) noexcept;

/** The view scrolled by `amount` wheel units (0.6 of the visible width per unit). */
View scrolled (View view, float amount) noexcept;

/** Trim limits for a dragged trim start (end fixed) and end (start fixed); q < 0 means none found. */
float limitTrimStart (float q, float trimEnd) noexcept;
float limitTrimEnd (float q, float trimStart) noexcept;
/** The start of a trimmed region of length len dragged to q, kept inside the clip. */
float limitRegionStart (float q, float length) noexcept;

/** The lane text of a gain change: "MUDO" below -40 dB, else the running total ("+4.0 dB"), and
    "  (selecao)" after it. */
juce::String gainMessage (float stepDb, float totalDb);

/** The bars a crop menu lists: 1..16 of the loop, none for a one-bar clip. */
int cropMenuBars (bool hasSample, int loopBars) noexcept;

/** The rows' undo and redo lists of trims. Each step's id comes from the processor's edit counter,
    so trims and clip edits of one channel can be undone in the order they were made. */
struct TrimStep
{
    float start = 0.0f, end = 1.0f;
    int64_t editId = 0;
};

class TrimHistory
{
public:
    static constexpr size_t limit = 32;

    /** A new step: the oldest goes beyond the limit, and redo is emptied. */
    void push (TrimStep step);
    /** Takes the newest step off undo (or redo) and puts `current` on the other list. */
    bool take (bool redo, TrimStep current, TrimStep& taken);
    /** The newest undo (or redo) step's id, 0 when the list is empty. */
    int64_t newestId (bool redo) const noexcept;
    void clearRedo() noexcept { redoSteps.clear(); }
    void clear() noexcept;
    size_t undoCount() const noexcept { return undoSteps.size(); }

private:
    std::vector<TrimStep> undoSteps, redoSteps;
};
} // namespace WaveformGeometry
