#pragma once

/** RBJ biquad coefficients, normalised so that a0 = 1. Double precision: float coefficients put
    low poles onto the unit circle at high sample rates. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Two samples processed side by side in one register (two channels, or a mid and a side). */
using SamplePair = double __attribute__ ((vector_size (16)));
