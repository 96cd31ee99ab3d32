#pragma once

#include <array>

/** One band of the groove style draw: a draw below `below` (and above the band before) gives `style`. */
struct GrooveStyleBand
{
    float below;
    int style;
};

/** The groove styles in the order they are drawn, with their cumulative chances. */
extern const std::array<GrooveStyleBand, 4> grooveStyleBands;

/** The chance that a groove adds fills. */
extern const float grooveFillsChance;

/** The swing each style plays with, indexed by style 0..3. */
extern const std::array<float, 4> grooveSwingByStyle;

/** The style of one uniform draw in 0..1. */
int grooveStyleForDraw (float draw) noexcept;

/** Whether one uniform draw in 0..1 turns fills on. */
bool grooveFillsForDraw (float draw) noexcept;

/** The swing of a style; a style outside 0..3 swings like style 0. */
float grooveSwingForStyle (int style) noexcept;
