#pragma once

#include "engine/TransientShaperSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

/**
    Audio-thread state of one lane's four-band transient shaper and soft clipper. Each band
    compares a fast and a slow envelope to tell attacks from sustains and moves its gain; the
    mix, the output gain and the clipper follow. Double precision throughout; the result does not
    depend on how a signal is cut into blocks (only the clip meter decays per block).
*/
class TransientShaper
{
public:
    static constexpr int bandCount = 4;

    /** Takes new settings; recomputes only when the counter or the rate changed. Memories and
        envelopes carry over. */
    void configure (const TransientShaperSettings& settings, int32_t counter, double sampleRate) noexcept;

    /** Shapes a block in place; right may be null (a mono lane: nothing is written there).
        Returns the clip meter in dB. */
    float process (float* left, float* right, int numSamples) noexcept;

    /** Clears the state, so the next run starts from silence and reconfigures. */
    void bypassReset() noexcept;

    bool isActive() const noexcept { return active; }
    float clipMeter() const noexcept { return (float) clipMeterDb; }
    float bandGainMeter (int band) const noexcept { return (float) bands[(size_t) band].gainDb; }

    /** The lane chain runs the shaper only when its settings can change the signal. */
    static bool shouldRun (const TransientShaperSettings& settings) noexcept;

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    struct Memory
    {
        double z1 = 0.0, z2 = 0.0;
    };
    struct Band
    {
        double fastEnvelope = 0.0, slowEnvelope = 0.0, gainDb = 0.0;
        double fastAttack = 0.0, fastRelease = 0.0, slowAttack = 0.0, slowRelease = 0.0;
    };
    // [crossover][section][channel]
    using CrossoverMemories = std::array<std::array<std::array<Memory, 2>, 2>, 3>;

    void split (double xl, double xr, bool stereo, double* left, double* right) noexcept;
    double targetGainDb (int band, double rangeDb, double fullRatio) const noexcept;
    void flushDenormals() noexcept;

    std::array<Section, 3> crossovers {};
    CrossoverMemories memories {};
    std::array<Band, bandCount> bands {};
    double gainRise = 0.0, gainFall = 0.0;
    double clipMeterDb = 0.0;
    TransientShaperSettings settings;
    int32_t lastCounter = -1;
    double lastSampleRate = 0.0;
    bool active = false;
};
