// Stretch and transpose of a 4-bar stereo loop at 44.1 kHz: 124 to 128 BPM, +3 semitones; alone
// and as the whole loop warp (grid fit, stretch, self-check and drift measurement).
#include "library/LoopWarpEngine.h"
#include "library/TimeStretch.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr double sourceBpm = 124.0;
constexpr double targetBpm = 128.0;
constexpr int beats = 16;

struct Loop
{
    std::vector<std::vector<float>> channels;
    std::vector<WarpAnchor> anchors;
    int n = 0;
    int targetLen = 0;
};

// Kick on every beat, noisy hat on the off-beats, a bass line underneath; hits played up to
// 6 ms off the grid, with one anchor per beat.
Loop makeLoop()
{
    Loop loop;
    // One beat is 60 / 124 * 44100, about 21338.7 frames. It stays fractional so that rounding
    // doesn't build up over the beats: 16 of them give 341419 frames, and the 128 BPM target
    // length is 330750.
    const double beatLen = 60.0 / sourceBpm * rate;
    loop.n = (int) std::lround (beats * beatLen);
    loop.targetLen = (int) std::lround (loop.n * sourceBpm / targetBpm);
    loop.channels.assign (2, std::vector<float> ((size_t) loop.n, 0.0f));

    // The fixed seed gives the same hits and noise on each call, so all the benchmarks here work
    // on identical audio.
    juce::Random random (11);
    for (int b = 0; b < beats; ++b)
    {
        // The random shift spans -0.006 to +0.006 s, or about 265 frames either way.
        const int kick = (int) (b * beatLen + (random.nextFloat() - 0.5f) * 0.012f * rate);
        const int hat = (int) ((b + 0.5) * beatLen);
        // Pairs the beat's place on the grid with where its kick was played, both as fractions of
        // the loop. Beat 4 has grid place 0.25, and an unshifted kick there would give nearly the
        // same second value. An early first kick is clamped to 0, as it is when written below.
        loop.anchors.push_back ({ b / (double) beats, std::max (0, kick) / (double) loop.n });

        for (int i = 0; i < 8000; ++i)
        {
            // The modulo keeps a tail inside the buffer by wrapping it to the loop's start. With
            // these lengths the last kick ends before frame 328400, so nothing wraps.
            const auto k = (size_t) ((std::max (0, kick) + i) % loop.n);
            const float s = 0.8f * (float) (std::sin (6.2832 * 55.0 * i / rate) * std::exp (-i / 2500.0));
            loop.channels[0][k] += s;
            loop.channels[1][k] += s;
        }
        for (int i = 0; i < 2000; ++i)
        {
            const auto k = (size_t) ((hat + i) % loop.n);
            const float decay = (float) std::exp (-i / 300.0);
            // Each channel draws its own noise, so the hats differ between left and right while
            // kick and bass are identical in both.
            loop.channels[0][k] += 0.3f * decay * (random.nextFloat() * 2.0f - 1.0f);
            loop.channels[1][k] += 0.3f * decay * (random.nextFloat() * 2.0f - 1.0f);
        }
    }
    for (int i = 0; i < loop.n; ++i)
    {
        const float bass = 0.25f * (float) std::sin (6.2832 * 110.0 * i / rate);
        loop.channels[0][(size_t) i] += bass;
        loop.channels[1][(size_t) i] += bass;
    }
    return loop;
}

void run (benchmark::State& state, bool anchored)
{
    const auto loop = makeLoop();
    const float* pointers[2] = { loop.channels[0].data(), loop.channels[1].data() };
    std::vector<std::vector<float>> out;

    for (auto _ : state)
    {
        // Both variants ask for the same length and pitch; only the anchor pointer differs, and
        // null selects the uniform case.
        const bool ok = stretchAndTranspose (pointers, 2, loop.n, loop.targetLen, 3.0, out,
                                             anchored ? &loop.anchors : nullptr, rate);
        benchmark::DoNotOptimize (ok);
        benchmark::DoNotOptimize (out.data());
    }
}

void stretchAndTransposeUniform (benchmark::State& state) { run (state, false); }
void stretchAndTransposeAnchored (benchmark::State& state) { run (state, true); }

void renderWarpedLoopFourBars (benchmark::State& state)
{
    const auto loop = makeLoop();
    juce::AudioBuffer<float> source (2, loop.n);
    for (int c = 0; c < 2; ++c)
        source.copyFrom (c, 0, loop.channels[(size_t) c].data(), loop.n);
    const bool drumLane = state.range (0) != 0;

    for (auto _ : state)
    {
        double alignMs = 0.0;
        // Runs inside the timed loop, so each render starts from reset statistics and the small
        // cost of the reset is part of the result.
        resetWarpStatistics();
        // Unlike the stretch benchmarks, this passes no anchors, only the audio and the two
        // tempos.
        auto render = renderWarpedLoop (source, 3.0, sourceBpm, targetBpm, rate, &alignMs, 0.0, drumLane);
        benchmark::DoNotOptimize (render);
    }
}
} // namespace

BENCHMARK (stretchAndTransposeUniform)->Unit (benchmark::kMillisecond);
BENCHMARK (stretchAndTransposeAnchored)->Unit (benchmark::kMillisecond);
BENCHMARK (renderWarpedLoopFourBars)->ArgName ("drumLane")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
