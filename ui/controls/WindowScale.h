#pragma once

#include <algorithm>

/** The window's fixed design canvas and the sizes a host may give it; the scale maps design units
    to pixels, the design fitted and centred. */
namespace WindowScale
{
constexpr int designWidth = 1752;
constexpr int designHeight = 898;
constexpr int minWidth = 1000, minHeight = 513;
constexpr int maxWidth = 5120, maxHeight = 2880;

inline float forSize (int width, int height) noexcept
{
    return std::max (0.0001f, std::min ((float) height / (float) designHeight, (float) width / (float) designWidth));
}

inline float smallest() noexcept { return forSize (minWidth, minHeight); }
inline float largest() noexcept { return forSize (maxWidth, maxHeight); }
} // namespace WindowScale
