/*
 * Turns a page size into the rectangles of the strips and their parts. forSize works out the
 * shared measures once, and the other methods only combine them, so a default-constructed geometry
 * yields no usable layout. Cells stack inwards from both ends of a strip, and the fader and meter
 * share what is left between. Strip and cell indices are not range-checked.
 */
#include "ui/controls/MixerGeometry.h"

#include <cmath>

MixerGeometry MixerGeometry::forSize (int W, int H) noexcept
{
    MixerGeometry g;
    g.width = juce::jmax (0, W);
    g.height = juce::jmax (0, H);
    g.header = juce::jmin (g.height, juce::roundToInt (0.09 * g.height));
    g.bottomMargin = juce::roundToInt (0.04 * g.height);
    g.margin = juce::roundToInt (0.02 * g.width);
    const int inner = juce::jmax (0, g.width - 2 * g.margin);
    g.gap = juce::jmax (4, inner / 120);
    g.stripWidth = juce::jmax (0, (inner - 9 * g.gap) / 10);
    g.stripHeight = juce::jmax (0, g.height - g.header - g.bottomMargin);
    g.cellHeight = juce::jlimit (16, 30, g.stripHeight / 16);
    // Each block is capped by the height still free, so faderArea cannot go negative. A height of
    // 600 gives strips of 522, cells of 30, blocks of 126 and 96, and 300 for the faders.
    g.topBlock = juce::jmin (4 * g.cellHeight + 6, g.stripHeight);
    g.bottomBlock = juce::jmin (3 * g.cellHeight + 6, g.stripHeight - g.topBlock);
    g.faderArea = g.stripHeight - g.topBlock - g.bottomBlock;
    return g;
}

juce::Rectangle<int> MixerGeometry::strip (int s) const noexcept
{
    // At width 1200 the margin is 24, the gap 9 and a strip 107, so MASTER starts at 24 + 9 * 116
    // + 18 = 1086.
    const int x = margin + s * (stripWidth + gap) + (s == masterStrip ? 2 * gap : 0);
    return { x, header, stripWidth, stripHeight };
}

juce::Rectangle<int> MixerGeometry::upperCell (int s, int k) const noexcept
{
    const auto r = strip (s);
    return { r.getX(), r.getY() + k * cellHeight, stripWidth, cellHeight };
}

juce::Rectangle<int> MixerGeometry::lowerCell (int s, int k) const noexcept
{
    const auto r = strip (s);
    // Here k counts upwards: cell 0 touches the strip's bottom edge.
    return { r.getX(), r.getY() + stripHeight - (k + 1) * cellHeight, stripWidth, cellHeight };
}

juce::Rectangle<int> MixerGeometry::fader (int s) const noexcept
{
    const auto r = strip (s);
    return { r.getX() + stripWidth / 8, r.getY() + topBlock + 8, 3 * stripWidth / 8, faderArea - 16 };
}

juce::Rectangle<int> MixerGeometry::meter (int s) const noexcept
{
    const auto f = fader (s);
    return { f.getRight() + stripWidth / 5, f.getY(), juce::jmax (8, stripWidth / 5), f.getHeight() };
}

juce::Rectangle<int> MixerGeometry::cellPart (juce::Rectangle<int> cell, int index, int parts) const noexcept
{
    const int p = cell.getWidth() / juce::jmax (1, parts);
    return { cell.getX() + index * p, cell.getY(), p, cell.getHeight() };
}

juce::Rectangle<int> MixerGeometry::buttonBox (juce::Rectangle<int> cell, int index, int parts) const noexcept
{
    const auto part = cellPart (cell, index, parts);
    return { part.getX() + 3, cell.getY() + 2, juce::jmax (0, part.getWidth() - 6), juce::jmax (0, cellHeight - 4) };
}

juce::Rectangle<int> MixerGeometry::peakPart (int s) const noexcept
{
    const auto cell = lowerCell (s, 0);
    const int half = stripWidth / 2;
    // Measured from the right edge, so an odd width leaves its spare pixel on the left: 107 gives
    // 53 pixels from offset 54.
    return { cell.getX() + stripWidth - half, cell.getY(), half, cell.getHeight() };
}

int MixerGeometry::pressHeader() const noexcept
{
    return juce::roundToInt (0.09 * height);
}
