#include "ui/controls/EqAnalyser.h"

#include "library/Fft.h"

#include <cmath>

EqAnalyser::EqAnalyser()
{
    db.fill (floorDb);
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (size - 1));
}

void EqAnalyser::analyse (const float* samples) noexcept
{
    // Interleaved complex values: the windowed samples as real parts, zero imaginary parts.
    for (size_t i = 0; i < (size_t) size; ++i)
    {
        work[2 * i] = std::isfinite (samples[i]) ? samples[i] * window[i] : 0.0f;
        work[2 * i + 1] = 0.0f;
    }

    fftRadix2InPlace (work.data(), work.data() + 1, 2, (size_t) size);

    constexpr float fall = 0.86f;
    for (size_t j = 0; j < (size_t) bins; ++j)
    {
        const float m = std::hypot (work[2 * j], work[2 * j + 1]) / (float) (size / 4);
        // Capped, so a huge sample cannot leave an infinite level that never falls.
        const float level = m > 0.0f ? juce::jlimit (floorDb, ceilingDb, 20.0f * std::log10 (m)) : floorDb;
        db[j] = level > db[j] ? level : fall * db[j] + (1.0f - fall) * level;
    }
}
