#pragma once

/** The attack search of one-shots: the first sample within a window that reaches 2 % of the
    loudness peak of the first 1.5 s (at least 0.0015), moved 0.4 ms earlier so the transient's
    onset survives trimming. */
struct AttackSettings
{
    double peakSeconds;        // the peak is measured over this much of the start
    float silentPeak;          // below it there is no attack
    float thresholdOfPeak;
    float minThreshold;
    double leadSeconds;        // the attack starts this long before the crossing
};

extern const AttackSettings attackSettings;

/** The sample index at which the first attack begins, or 0 when none is found within
    windowSec; non-finite samples never count as loud. */
int findAttackStart (const float* const* channels, int numChannels, int numSamples, double sampleRate,
                     double windowSec);
