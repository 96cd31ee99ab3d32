#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The analyser behind the EQ curve: a Hann-windowed 2048-point FFT of a channel's scope, in dB
    per bin, rising at once and falling slowly. */
class EqAnalyser
{
public:
    static constexpr int order = 11;
    static constexpr int size = 1 << order;
    static constexpr int bins = size / 2;
    static constexpr float floorDb = -120.0f;
    static constexpr float ceilingDb = 60.0f;

    EqAnalyser();

    /** Analyses `size` samples, oldest first; non-finite samples count as silence. */
    void analyse (const float* samples) noexcept;

    /** The level of a bin in dB; bin i lies at i * sampleRate / size Hz. */
    const std::array<float, bins>& levels() const noexcept { return db; }

private:
    std::array<float, size> window {};
    std::array<float, 2 * size> work {};   // interleaved complex values
    std::array<float, bins> db {};
};
