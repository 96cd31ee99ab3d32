#pragma once

/** The fader law shared by the mixer, the MASTER dial and the rows' VOL dials: position 0.75 is
    0 dB, 1.0 is +12 dB and 0 is -60 dB (silence). */
namespace FaderLaw
{
/** dB of a fader position (clamped to 0..1). */
float positionToDecibels (float position) noexcept;

/** Linear gain 0..4 of a fader position: 0 below 0.004, so the lowest step is silence. */
float positionToGain (float position) noexcept;

/** Fader position 0..1 of a linear gain; 0 at or below 0.0009 and for anything not finite. */
float gainToPosition (float gain) noexcept;
} // namespace FaderLaw
