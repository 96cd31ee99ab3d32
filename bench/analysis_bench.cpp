// Costs of the per-sample analyses that run while a sample loads or a loop is warped.
#include "library/BeatGridFit.h"
#include "library/KeyDetection.h"
#include "library/OnsetDetection.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Times key detection, onset detection, tempo refinement and beat-grid fitting on synthetic audio.
// The benchmarks build their input with drumLoop or stereoChord before the timed loop, so only the
// analysis calls are measured. Both generators start their noise from a fixed state, so repeated
// runs analyse the same samples.
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586476925286766559;

// Steps a 32-bit linear congruential generator, whose unsigned arithmetic wraps modulo 2^32, and
// scales the top 24 bits to [-1, 1). From state 1 the next state is 1015568748, which gives about
// -0.527.
float noise (uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return (float) ((double) (state >> 8) / (double) (1u << 23) - 1.0);
}

/** A drum-like loop: noise hits on every sixteenth, louder on the beats, a few ms behind the grid. */
std::vector<float> drumLoop (double bpm, double seconds, double lateSec)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    const double sixteenth = 15.0 / bpm;
    uint32_t state = 1;

    for (int q = 0; q * sixteenth < seconds; ++q)
    {
        // At 120 BPM a sixteenth is 0.125 s, so with 4 ms of lateness hit 1 starts at sample 5688.
        // lateSec must not be negative: the loop below checks only the end of the buffer.
        const auto start = (int64_t) ((q * sixteenth + lateSec) * rate);
        const float level = q % 4 == 0 ? 0.9f : 0.3f;
        // A hit lasts 30 ms, five decay times of 6 ms, so it has faded below 1 % of its level
        // where it stops.
        for (int64_t k = 0; k < (int64_t) (0.03 * rate) && start + k < (int64_t) x.size(); ++k)
            x[(size_t) (start + k)] += level * (float) std::exp (-k / (0.006 * rate)) * noise (state);
    }

    return x;
}

/** A minor chord with a little noise, in two slightly different channels. */
std::vector<std::vector<float>> stereoChord (double seconds)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) (seconds * rate)));
    uint32_t state = 9;

    for (size_t i = 0; i < channels[0].size(); ++i)
    {
        const double t = (double) i / rate;
        const double chord = std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 261.63 * t) + std::sin (twoPi * 329.63 * t);
        // Both channels draw from one generator in turn, so their noise differs, while the chord
        // differs only in gain.
        channels[0][i] = (float) (0.2 * chord) + 0.01f * noise (state);
        channels[1][i] = (float) (0.18 * chord) + 0.01f * noise (state);
    }

    return channels;
}

void detectKeyOnThirtySecondsOfStereo (benchmark::State& state)
{
    const auto channels = stereoChord (30.0);
    const float* pointers[] = { channels[0].data(), channels[1].data() };
    const bool preferRootNote = state.range (0) != 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (detectKey (pointers, 2, (int) channels[0].size(), rate, preferRootNote));
}

void onsetsAndRefineBpmOnAnEightSecondLoop (benchmark::State& state)
{
    // The loop is built at 120.6 BPM but refineBpm is handed 120.3, so there is a 0.3 BPM gap
    // between them.
    const auto loop = drumLoop (120.6, 8.0, 0.004);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (detectOnsetsPrecise (loop.data(), (int) loop.size(), rate));
        benchmark::DoNotOptimize (refineBpm (loop.data(), (int) loop.size(), rate, 120.3));
    }
}

/** detectOnsets alone, on four bars at 120 BPM over a sustained bass note. */
void detectOnsetsOnAFourBarLoop (benchmark::State& state)
{
    auto loop = drumLoop (120.0, 8.0, 0.004);
    // The gaps between hits are no longer silent: the bass peaks at 0.3, the same level as the
    // hits off the beat.
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] += 0.3f * (float) std::sin (twoPi * 55.0 * (double) i / rate);

    for (auto _ : state)
        benchmark::DoNotOptimize (detectOnsets (loop.data(), (int) loop.size(), rate));
}

void fitBeatGridOnAFourBarLoop (benchmark::State& state)
{
    const auto loop = drumLoop (120.0, 8.0, 0.004);
    const bool highBand = state.range (0) != 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (fitBeatGrid (loop.data(), (int) loop.size(), rate, 4, 0.3, highBand));
}
} // namespace

BENCHMARK (detectKeyOnThirtySecondsOfStereo)->ArgName ("preferRootNote")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (onsetsAndRefineBpmOnAnEightSecondLoop)->Unit (benchmark::kMillisecond);
BENCHMARK (detectOnsetsOnAFourBarLoop)->Unit (benchmark::kMillisecond);
BENCHMARK (fitBeatGridOnAFourBarLoop)->ArgName ("highBand")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
