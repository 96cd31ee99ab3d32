#pragma once

/** Transient shaper and soft clipper settings of one lane (names as saved in the state). */
struct TransientShaperSettings
{
    bool on = false;
    float x[3] = { 150.0f, 1200.0f, 5000.0f }; // crossovers between the four bands, Hz
    float a[4] = { 0.0f, 0.0f, 0.0f, 0.0f };   // attack per band, -1..1
    float s[4] = { 0.0f, 0.0f, 0.0f, 0.0f };   // sustain per band, -1..1
    float sens = 0.5f;
    float len = 15.0f;    // ms
    float mix = 1.0f;
    float out = 0.0f;     // dB
    float shape = 0.1f;
    bool clip = false;
    float ceil = -0.3f;   // dB
};

/** The settings with every value in its range; a value not above its lower bound (NaN too)
    becomes that bound, and the crossovers stay at least a factor 1.25 apart. */
TransientShaperSettings sanitizeTransientShaperSettings (const TransientShaperSettings& settings) noexcept;
