#pragma once

// Drum loops made in the test, shaped like kit loops: one bar cut at the bar line, hats of
// high-passed noise, a falling-sine kick, a damped perc tone.

#include "library/OnsetDetection.h"
#include "support/AudioFixtures.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace drumloops
{
constexpr double rate = 44100.0;

enum class Sound { kick, clap, closedHat, openHat, perc };

struct Hit
{
    double sixteenth;   // place in the bar, in sixteenths (a fraction for a shuffled hit)
    Sound sound;
    float gain;
};

/** Hits of one sound on the given sixteenths, all at one level as a programmed part plays them. */
inline std::vector<Hit> onSixteenths (std::initializer_list<int> sixteenths, Sound sound, float gain = 0.6f)
{
    std::vector<Hit> hits;
    for (int s : sixteenths)
        hits.push_back ({ (double) s, sound, gain });
    return hits;
}

inline double decaySeconds (Sound sound)
{
    switch (sound)
    {
        case Sound::openHat:   return 0.16;
        case Sound::closedHat: return 0.012;
        case Sound::clap:      return 0.05;
        case Sound::kick:      return 0.12;
        case Sound::perc:      return 0.05;
    }
    return 0.05;
}

inline void addHit (std::vector<float>& mono, double bpm, const Hit& hit, uint32_t seed)
{
    const auto start = (int) std::llround (hit.sixteenth * 15.0 / bpm * rate);
    const bool noise = hit.sound == Sound::clap || hit.sound == Sound::closedHat || hit.sound == Sound::openHat;
    const double decay = decaySeconds (hit.sound);
    const double c = std::exp (-fixtures::twoPi * (hit.sound == Sound::clap ? 1200.0 : 7000.0) / rate);
    uint32_t state = seed;
    double low = 0.0, phase = 0.0;
    for (int i = 0; i < (int) (decay * 6.0 * rate) && start + i < (int) mono.size(); ++i)
    {
        const double t = i / rate, env = std::exp (-t / decay);
        double v = 0.0;
        if (noise)
        {
            state = state * 1664525u + 1013904223u;
            const double x = (double) (state >> 8) / (double) (1u << 23) - 1.0;
            low = c * low + (1.0 - c) * x;
            v = (x - low) * env;
        }
        else
        {
            const double hz = hit.sound == Sound::kick ? 50.0 + 110.0 * std::exp (-t / 0.03) : 820.0;
            phase += fixtures::twoPi * hz / rate;
            v = std::sin (phase) * env;
        }
        mono[(size_t) (start + i)] += (float) (hit.gain * v);
    }
}

/** One bar at bpm, stereo, the hits as placed. */
inline juce::AudioBuffer<float> oneBarLoop (double bpm, const std::vector<Hit>& hits)
{
    const int n = (int) std::llround (4 * 60.0 / bpm * rate);
    std::vector<float> mono ((size_t) n, 0.0f);
    uint32_t seed = 17;
    for (const auto& hit : hits)
        addHit (mono, bpm, hit, seed++);

    juce::AudioBuffer<float> audio (2, n);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, mono.data(), n, ch == 0 ? 0.8f : 0.75f);
    return audio;
}

/** Writes a loop as a 24-bit WAV file into a kit folder below the private HOME. */
inline juce::File writeKitLoop (const juce::String& name, const juce::AudioBuffer<float>& audio)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("Groove Kit/Loops").getChildFile (name);
    file.getParentDirectory().createDirectory();
    return fixtures::writeWav (file, audio, rate) ? file : juce::File();
}

/** The mono mix of the first len samples of a loop, played twice. */
inline std::vector<float> twoPeriods (const juce::AudioBuffer<float>& loop, int len)
{
    std::vector<float> twice ((size_t) len * 2, 0.0f);
    for (int c = 0; c < loop.getNumChannels(); ++c)
        for (int i = 0; i < 2 * len; ++i)
            twice[(size_t) i] += loop.getSample (c, i % len) / (float) loop.getNumChannels();
    return twice;
}

/** Onset times (seconds) of a loop that repeats, at least `share` of the strongest, read from the
    second of two periods so that a hit across the seam is seen whole. */
inline std::vector<double> loopOnsets (const juce::AudioBuffer<float>& loop, double share = 0.25, int length = -1)
{
    const int len = length > 0 ? std::min (length, loop.getNumSamples()) : loop.getNumSamples();
    const auto twice = twoPeriods (loop, len);
    const auto onsets = detectOnsetsPrecise (twice.data(), 2 * len, rate);
    double strongest = 1e-9;
    for (const auto& o : onsets)
        strongest = std::max (strongest, o.strength);

    std::vector<double> times;
    const double period = len / rate, margin = 0.03;
    for (const auto& o : onsets)
        if (o.strength >= share * strongest && o.timeSec >= period - margin && o.timeSec < 2.0 * period - margin)
            times.push_back (o.timeSec - period);
    return times;
}

/** Distance (seconds) from t to the nearest of times on a circle of the given period. */
inline double cyclicDistance (double t, const std::vector<double>& times, double period)
{
    double best = 1e9;
    for (double u : times)
    {
        const double d = std::fmod (std::abs (t - u), period);
        best = std::min ({ best, d, period - d });
    }
    return best;
}
} // namespace drumloops
