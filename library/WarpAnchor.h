#pragma once

/** A pair of matching positions in the rendered and the source loop, as fractions of their lengths. */
struct WarpAnchor
{
    double targetFraction = 0.0;
    double sourceFraction = 0.0;
};
