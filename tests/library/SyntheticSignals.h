#pragma once

// Test signals made in memory: click trains, noise bursts, tones and chords.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace synth
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** Deterministic generator, so every run sees the same "random" signal. */
class Lcg
{
public:
    explicit Lcg (uint32_t seed) : state (seed) {}

    /** Uniform in -1..1. */
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / (double) (1u << 23) - 1.0;
    }

private:
    uint32_t state;
};

inline std::vector<float> silence (int64_t n)
{
    return std::vector<float> ((size_t) n, 0.0f);
}

/** Adds a single-sample click at each time (seconds) that falls inside the buffer. */
inline void addClicks (std::vector<float>& x, double sampleRate, const std::vector<double>& times, float amplitude = 1.0f)
{
    for (double t : times)
    {
        const auto i = (int64_t) std::llround (t * sampleRate);
        if (i >= 0 && i < (int64_t) x.size())
            x[(size_t) i] += amplitude;
    }
}

/** Adds a short decaying noise burst at each time. */
inline void addBursts (std::vector<float>& x, double sampleRate, const std::vector<double>& times,
                       float amplitude = 0.5f, double lengthSec = 0.01, uint32_t seed = 7)
{
    Lcg noise (seed);
    const auto length = (int64_t) (lengthSec * sampleRate);

    for (double t : times)
    {
        const auto start = (int64_t) std::llround (t * sampleRate);
        for (int64_t k = 0; k < length; ++k)
        {
            const int64_t i = start + k;
            if (i >= 0 && i < (int64_t) x.size())
                x[(size_t) i] += (float) (amplitude * std::exp (-5.0 * (double) k / (double) length) * noise.next());
        }
    }
}

/** Beat times of a steady tempo, with an optional deterministic jitter of up to +-jitterSec. */
inline std::vector<double> gridTimes (double firstSec, double periodSec, int count, double jitterSec = 0.0, uint32_t seed = 3)
{
    Lcg rng (seed);
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back (firstSec + periodSec * i + jitterSec * rng.next());
    return times;
}

/** Sum of sines of equal amplitude. */
inline std::vector<float> tones (int64_t n, double sampleRate, std::initializer_list<double> frequencies, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) n, 0.0f);
    for (double f : frequencies)
        for (int64_t i = 0; i < n; ++i)
            x[(size_t) i] += (float) (amplitude * std::sin (twoPi * f * (double) i / sampleRate));
    return x;
}

/** Equal-tempered frequency of a MIDI note (A4 = 69 = 440 Hz). */
inline double noteHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}

/** Irregular loudness course: noise bursts of varying level at uneven times, for alignment tests. */
inline std::vector<float> irregularBursts (int64_t n, double sampleRate, uint32_t seed = 11)
{
    std::vector<float> x ((size_t) n, 0.0f);
    Lcg rng (seed);
    double t = 0.02;
    while (t * sampleRate < (double) n)
    {
        const float level = (float) (0.2 + 0.3 * (rng.next() + 1.0));
        addBursts (x, sampleRate, { t }, level, 0.03 + 0.02 * (rng.next() + 1.0), (uint32_t) (t * 1000.0) + seed);
        t += 0.07 + 0.08 * (rng.next() + 1.0);
    }
    return x;
}
} // namespace synth
