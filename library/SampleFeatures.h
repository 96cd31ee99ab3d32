#pragma once

#include <cstdint>

/** How the energy of a sound spreads over four bands, and how its loudness envelope behaves.
    Shares are fractions 0..1 of the total energy; every field is 0 when valid is false. */
struct SampleFeatures
{
    bool valid = false;
    double activeSec = 0.0;     // start to the end of the last frame above -50 dB of the loudest
    double lowShare = 0.0;      // below 200 Hz
    double lowMidShare = 0.0;   // below 300 Hz
    double highShare = 0.0;     // above 2000 Hz
    double airShare = 0.0;      // above 6000 Hz
    double decaySec = 0.0;      // loudest frame to the first later frame 30 dB below it

    bool isKickLike() const noexcept;
    bool isBassLike() const noexcept;
};

/** The fixed sizes and levels of the measurement. */
struct SampleFeatureSettings
{
    int32_t minSamples;
    double minSampleRate;
    double maxSeconds;            // only the start of a long sample is measured
    double lowHz, lowMidHz, highHz, airHz;
    double frameSeconds;          // envelope frame
    int32_t minFrameLength;       // samples
    int32_t minFrames;
    double minEnergy;             // total energy below this is silence
    double decayRatio;            // -30 dB, as an amplitude ratio
    double activeRatio;           // -50 dB, as an amplitude ratio
};

extern const SampleFeatureSettings sampleFeatureSettings;

/** Measures the first seconds of mono samples; invalid for a null pointer, too few samples, a
    low sample rate, silence or too short an envelope. Non-finite samples count as silence. */
SampleFeatures extractSampleFeatures (const float* samples, int32_t count, double sampleRate);
