/*
 * Computes which part of the clip a lane shows, how wheel, snap and trim input is limited, and
 * keeps the undo lists for trims. zoomedAbout and scrolled build on visible() and start(), so a
 * new view follows the same limits as the old one. Non-finite view and wheel values are replaced
 * before jlimit, whose comparisons would let NaN through.
 */
#include "ui/editor/WaveformGeometry.h"

#include <cmath>

namespace WaveformGeometry
{
namespace
{
/** Non-finite input (a broken state, a broken wheel event) reads as the fallback. */
float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

float View::visible() const noexcept
{
    return 1.0f / juce::jlimit (minZoom, maxZoom, finiteOr (zoom, minZoom));
}

float View::start() const noexcept
{
    const float v = visible();
    return juce::jlimit (0.0f, 1.0f - v, finiteOr (centre, 0.5f) - v / 2.0f);
}

bool selectionExists (float a, float b) noexcept
{
    return a >= 0.0f && b >= 0.0f && std::abs (a - b) >= minimumSelection;
}

int autoGridSubdivisions (double pixelsPerBeat) noexcept
{
    // Tried from the finest down, so the first fit wins: 120 pixels per beat fails 32 (needs 224)
    // and passes 16 (needs 112).
    for (int candidate : { 32, 16, 8, 4, 2 })
        if (pixelsPerBeat >= 7.0 * candidate)
            return candidate;
    return 1;
}

Snap snapToGrid (float p, double cells, double clipPixels, bool enabled) noexcept
{
    // The negated comparisons also reject NaN.
    if (! enabled || ! (cells >= 1.0) || ! (clipPixels > 0.0) || ! std::isfinite (p))
        return { p, -1.0f };
    const double q = juce::jlimit (0.0, 1.0, std::round (cells * p) / cells);
    // With 16 cells over 824 pixels, 0.26 lies 8.24 pixels from the line at 0.25 and snaps; 0.27
    // is about 16.5 away and stays.
    if (std::abs (p - q) * clipPixels > juce::jmin (clipPixels / cells / 2.0, snapReachPixels))
        return { p, -1.0f };
    return { (float) q, (float) q };
}

View zoomedAbout (View view, float m, float dy) noexcept
{
    const float z = juce::jlimit (minZoom, maxZoom, finiteOr (view.zoom, minZoom));
    const float v = view.visible(), t = view.start();
    const float steps = juce::jlimit (-3.0f, 3.0f, 4.0f * finiteOr (dy, 0.0f));
    const float zoomed = juce::jlimit (minZoom, maxZoom, z * std::pow (wheelZoomStep, steps));
    const float visibleAfter = 1.0f / zoomed;
    const float anchor = juce::jlimit (0.0f, 1.0f, finiteOr (m, 0.5f));
    // Zooming from 1x to 1.35x at the right edge starts at 1 - 0.741 = 0.259, so the clip's end
    // stays in place. When zooming out near a clip end the limit wins and the anchored position
    // shifts.
    const float start = juce::jlimit (0.0f, 1.0f - visibleAfter, anchor * v + t - anchor * visibleAfter);
    return { zoomed, start + visibleAfter / 2.0f };
}

View scrolled (View view, float amount) noexcept
{
    const float v = view.visible();
    // At zoom 1 both limits are 0.5, so nothing scrolls.
    view.centre = juce::jlimit (v / 2.0f, 1.0f - v / 2.0f, finiteOr (view.centre, 0.5f) + finiteOr (amount, 0.0f) * v * 0.6f);
    return view;
}

float limitTrimStart (float q, float trimEnd) noexcept
{
    return q < 0.0f ? 0.0f : juce::jmin (trimEnd - trimGap, q);
}

float limitTrimEnd (float q, float trimStart) noexcept
{
    return q < trimStart + trimGap ? trimStart + trimGap : juce::jmin (q, 1.0f);
}

float limitRegionStart (float q, float length) noexcept
{
    return q < 0.0f ? 0.0f : juce::jmin (1.0f - length, q);
}

juce::String gainMessage (float stepDb, float totalDb)
{
    // The step, not the total, decides on MUDO.
    const auto level = stepDb < -40.0f ? juce::String ("MUDO")
                                        : (totalDb > 0.0f ? "+" : "") + juce::String (totalDb, 1) + " dB";
    return level + "  (selecao)";
}

int cropMenuBars (bool hasSample, int loopBars) noexcept
{
    const int bars = juce::jlimit (1, 16, hasSample ? loopBars : 1);
    return bars > 1 ? bars : 0;
}

void TrimHistory::push (TrimStep step)
{
    // Makes room for one: at 32 steps the oldest goes, and the push brings the list back to 32.
    if (undoSteps.size() >= limit)
        undoSteps.erase (undoSteps.begin(), undoSteps.end() - (std::ptrdiff_t) limit + 1);
    undoSteps.push_back (step);
    redoSteps.clear();
}

// An empty list leaves taken untouched. current must hold the trims as they are now, since the
// opposite step brings them back.
bool TrimHistory::take (bool redo, TrimStep current, TrimStep& taken)
{
    auto& from = redo ? redoSteps : undoSteps;
    auto& to = redo ? undoSteps : redoSteps;
    if (from.empty())
        return false;
    taken = from.back();
    from.pop_back();
    if (to.size() >= limit)
        to.erase (to.begin());
    to.push_back (current);
    return true;
}

int64_t TrimHistory::newestId (bool redo) const noexcept
{
    const auto& steps = redo ? redoSteps : undoSteps;
    return steps.empty() ? 0 : steps.back().editId;
}

void TrimHistory::clear() noexcept
{
    undoSteps.clear();
    redoSteps.clear();
}
} // namespace WaveformGeometry
