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

/** A drum loop shaped like a real one: a kick with a click and a falling pitch, a snare of noise
    and tone, hats on every sixteenth (accented on the eighths), and optionally a sustained bass
    note with harmonics under all of it. Odd sixteenths are swung late by swing x 0.48 of a
    sixteenth. The loop is played `cycles` times in a row; `hitTimes` lists the start of every
    sixteenth that sounds. */
struct DrumLoopSpec
{
    double bpm = 124.0;
    int bars = 2;
    double swing = 0.0;
    bool bass = true;
    double bassHz = 55.0;
    float bassLevel = 0.45f;
    double restSec = 0.0;          // silence before the first hit (the loop is that much longer)
    int cycles = 1;
    uint32_t seed = 5;
};

struct DrumLoop
{
    std::vector<float> samples;
    std::vector<double> hitTimes;
    double loopSec = 0.0;
};

inline void addKick (std::vector<float>& x, double sampleRate, double t, float level)
{
    Lcg noise (17);
    const auto start = (int64_t) std::llround (t * sampleRate);
    double phase = 0.0;
    for (int64_t k = 0; k < (int64_t) (0.35 * sampleRate) && start + k < (int64_t) x.size(); ++k)
    {
        const double u = (double) k / sampleRate;
        phase += twoPi * (50.0 + 100.0 * std::exp (-u / 0.03)) / sampleRate;
        const double click = u < 0.002 ? 0.5 * noise.next() : 0.0;
        x[(size_t) (start + k)] += (float) (level * (std::exp (-u / 0.15) * std::sin (phase) + click));
    }
}

inline void addSnare (std::vector<float>& x, double sampleRate, double t, float level, uint32_t seed)
{
    // The wires' noise rolls off above a few kHz, under the hats.
    Lcg noise (seed);
    const auto start = (int64_t) std::llround (t * sampleRate);
    const double smoothing = 1.0 - std::exp (-twoPi * 5000.0 / sampleRate);
    double wires = 0.0;
    for (int64_t k = 0; k < (int64_t) (0.25 * sampleRate) && start + k < (int64_t) x.size(); ++k)
    {
        const double u = (double) k / sampleRate;
        wires += (noise.next() - wires) * smoothing;
        const double body = 0.6 * std::exp (-u / 0.04) * std::sin (twoPi * 190.0 * u);
        x[(size_t) (start + k)] += (float) (level * (1.5 * std::exp (-u / 0.05) * wires + body));
    }
}

inline void addHat (std::vector<float>& x, double sampleRate, double t, float level, uint32_t seed)
{
    Lcg noise (seed);
    const auto start = (int64_t) std::llround (t * sampleRate);
    double previous = 0.0;
    for (int64_t k = 0; k < (int64_t) (0.12 * sampleRate) && start + k < (int64_t) x.size(); ++k)
    {
        const double white = noise.next();
        x[(size_t) (start + k)] += (float) (level * std::exp (-(double) k / sampleRate / 0.025) * (white - previous));
        previous = white;
    }
}

inline DrumLoop drumLoop (const DrumLoopSpec& spec, double sampleRate)
{
    DrumLoop loop;
    const double sixteenth = 15.0 / spec.bpm;
    loop.loopSec = spec.restSec + 16.0 * spec.bars * sixteenth;
    loop.samples.assign ((size_t) std::llround (loop.loopSec * spec.cycles * sampleRate), 0.0f);

    uint32_t seed = spec.seed;
    for (int cycle = 0; cycle < spec.cycles; ++cycle)
        for (int q = 0; q < 16 * spec.bars; ++q)
        {
            const int step = q % 16;
            const double t = cycle * loop.loopSec + spec.restSec + q * sixteenth
                           + (q % 2 != 0 ? 0.48 * spec.swing * sixteenth : 0.0);
            if (step == 0 || step == 7 || step == 10)
                addKick (loop.samples, sampleRate, t, 0.8f);
            if (step == 4 || step == 12)
                addSnare (loop.samples, sampleRate, t, 0.5f, ++seed);
            addHat (loop.samples, sampleRate, t, step % 2 == 0 ? 0.3f : 0.18f, ++seed);
            loop.hitTimes.push_back (t);
        }

    if (spec.bass)
        for (size_t i = 0; i < loop.samples.size(); ++i)
        {
            const double u = (double) i / sampleRate;
            const double wave = std::sin (twoPi * spec.bassHz * u) + 0.4 * std::sin (2.0 * twoPi * spec.bassHz * u)
                              + 0.2 * std::sin (3.0 * twoPi * spec.bassHz * u);
            loop.samples[i] += (float) (spec.bassLevel / 1.4 * std::min (1.0, u / 0.005) * wave);
        }

    return loop;
}
} // namespace synth
