#pragma once

#include <array>

/** The refresh timer's meter arithmetic, kept apart from the editor so it can be checked alone.
    Every input may be non-finite (a broken state or a broken host): it reads as silence. */
namespace EditorMeters
{
/** A level or peak from the engine: finite and at least 0, else 0. */
float sanitiseLevel (float value) noexcept;

/** Seconds since the last showing tick: clamped to 0.005..0.1, 0.033 for the first tick. */
double tickSeconds (double nowMs, double lastTickMs) noexcept;

/** The master meter: per side the level (fast attack, falling 0.06 per tick), its smoothed
    value and the peak mark (falling 0.012 per tick), all on the meter scale 0..1 (-40..0 dB);
    the highest peak in dB, which only the user resets; and the clip light's countdown. */
struct Master
{
    std::array<float, 2> level {}, smooth {}, peak {};
    float peakDb = -100.0f;
    int clipTicks = 0;

    static constexpr int clipHoldTicks = 45;

    /** One tick with the output's RMS and its peak since the last tick, left and right. */
    void update (const std::array<float, 2>& rms, const std::array<float, 2>& peaks) noexcept;
};

/** Each row's smoothed level and its activity pulse 0..1. */
struct RowActivity
{
    std::array<float, 9> levelSmooth {}, pulse {};

    void update (int row, float level) noexcept;
};

/** How a row's glow ring shows: its colour's alpha and its line thickness in pixels, none (alpha
    0) below the pulse where it shows. A ring is repainted only when these change visibly. */
struct RingGlow
{
    float alpha = 0.0f, thickness = 0.0f;

    static constexpr float smallestPulse = 0.015f, restThickness = 2.0f, pulseThickness = 2.5f;
    /** The steps below which a change does not show. */
    static constexpr float alphaStep = 1.0f / 64.0f, thicknessStep = 0.25f;

    static RingGlow forPulse (float pulse, int row, float glowPhase) noexcept;
    bool shows() const noexcept { return alpha > 0.0f; }
    bool differsVisiblyFrom (const RingGlow& other) const noexcept;
};
} // namespace EditorMeters
