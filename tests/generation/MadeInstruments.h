#pragma once

// Instruments played in memory for the note-extraction tests: a monophonic synth voice with
// band-limited waves, a detuned pad, and a small drum kit with drum loops whose hits are known.

#include "library/SyntheticSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace made
{
constexpr double rate = 44100.0;

enum class Wave
{
    sine,
    square,
    saw
};

inline const char* waveName (Wave w)
{
    return w == Wave::sine ? "sine" : w == Wave::square ? "square" : "saw";
}

/** One played note: start and length in seconds, MIDI pitch. */
struct Note
{
    double start = 0.0, length = 0.0;
    int note = 0;
};

/** Correction that takes the step out of a naive saw or square at a phase wrap (polyBLEP). */
inline double blep (double t, double dt)
{
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/** One cycle of a band-limited wave at phase 0..1 with phase step dt. */
inline double waveAt (Wave w, double phase, double dt)
{
    switch (w)
    {
        case Wave::sine:
            return std::sin (synth::twoPi * phase);
        case Wave::saw:
            return 2.0 * phase - 1.0 - blep (phase, dt);
        case Wave::square:
        {
            double v = phase < 0.5 ? 1.0 : -1.0;
            v += blep (phase, dt);
            v -= blep (std::fmod (phase + 0.5, 1.0), dt);
            return 0.7 * v;
        }
    }
    return 0.0;
}

/**
    A monophonic synth playing notes in order: the phase runs on through legato notes (a note that
    starts where the previous one ends glides in without a new attack), a note after a gap starts
    with a short attack, and every note that is followed by a gap ends with a short release inside
    its own length. A slow decay keeps the level from being flat.
*/
inline std::vector<float> playLine (const std::vector<Note>& notes, Wave wave, double seconds, float level = 0.5f,
                                    double attack = 0.003, double release = 0.006)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    double phase = 0.0, sinceAttack = 0.0;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const bool legatoIn = i > 0 && std::abs (notes[i - 1].start + notes[i - 1].length - n.start) < 1.0e-9;
        const bool legatoOut = i + 1 < notes.size() && std::abs (n.start + n.length - notes[i + 1].start) < 1.0e-9;
        if (! legatoIn)
        {
            phase = 0.0;
            sinceAttack = 0.0;
        }
        const double dt = synth::noteHz (n.note) / rate;
        const auto first = (int64_t) std::llround (n.start * rate), last = (int64_t) std::llround ((n.start + n.length) * rate);
        for (int64_t k = first; k < last && k < (int64_t) x.size(); ++k, sinceAttack += 1.0 / rate)
        {
            const double left = (double) (last - k) / rate;
            double env = std::min (1.0, sinceAttack / attack) * std::exp (-sinceAttack * 0.7);
            if (! legatoOut)
                env *= std::min (1.0, left / release);
            if (k >= 0)
                x[(size_t) k] += (float) (level * env * waveAt (wave, phase, dt));
            phase += dt;
            phase -= std::floor (phase);
        }
    }
    return x;
}

/** A pad chord: three slightly detuned saws per note through a gentle low-pass, slow attack. */
inline std::vector<float> padChord (const std::vector<int>& notes, double seconds, float level = 0.2f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    const double detuneCents[] = { -9.0, 0.0, 11.0 };
    for (int note : notes)
        for (double cents : detuneCents)
        {
            const double dt = synth::noteHz (note + cents / 100.0) / rate;
            double phase = std::fmod (0.37 * note + cents * 0.013, 1.0), low = 0.0;
            for (size_t k = 0; k < x.size(); ++k)
            {
                const double env = std::min (1.0, (double) k / (0.04 * rate));
                low += 0.35 * (waveAt (Wave::saw, phase, dt) - low);   // one pole near 2.8 kHz
                x[k] += (float) (level / 3.0 * env * low);
                phase += dt;
                phase -= std::floor (phase);
            }
        }
    return x;
}

/** A chord of one wave held for the given time, every tone at the same level. */
inline std::vector<float> heldChord (const std::vector<int>& notes, Wave wave, double seconds, float level = 0.2f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (int note : notes)
    {
        const auto tone = playLine ({ { 0.0, seconds, note } }, wave, seconds, level);
        for (size_t k = 0; k < x.size(); ++k)
            x[k] += tone[k];
    }
    return x;
}

/** Second-order filter (RBJ cookbook), run over a buffer. */
class Biquad
{
public:
    static Biquad highPass (double hz, double q = 0.707) { return make (hz, q, true); }
    static Biquad bandPass (double hz, double q) { return make (hz, q, false); }

    double process (double in)
    {
        const double out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }

private:
    static Biquad make (double hz, double q, bool high)
    {
        const double w = synth::twoPi * hz / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        if (high)
        {
            f.b0 = (1.0 + c) / 2.0 / a0;
            f.b1 = -(1.0 + c) / a0;
            f.b2 = f.b0;
        }
        else
        {
            f.b0 = alpha / a0;
            f.b1 = 0.0;
            f.b2 = -alpha / a0;
        }
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

enum class Drum
{
    kick = 36,
    snare = 38,
    closedHat = 42,
    openHat = 46
};

/** The sound of one kit: how long the kick rings and where the snare and hats sit. */
struct Kit
{
    double kickDecay = 0.12, kickLow = 50.0, snareBody = 190.0, snareNoise = 0.08, hatHz = 8000.0, openDecay = 0.3;
};

/** Adds one drum hit at a time (seconds) with a level; a hat is choked (5 ms fade) at chokeSec. */
inline void addDrum (std::vector<float>& x, Drum drum, double at, float level, const Kit& kit, uint32_t seed,
                     double chokeSec = 1.0e9)
{
    synth::Lcg noise (seed);
    const auto start = (int64_t) std::llround (at * rate);
    const double length = drum == Drum::openHat ? 4.0 * kit.openDecay : drum == Drum::kick ? 5.0 * kit.kickDecay : 0.35;
    auto hat = Biquad::highPass (kit.hatHz);
    auto hatBand = Biquad::bandPass (kit.hatHz * 1.3, 0.8);
    auto snareHigh = Biquad::highPass (900.0);
    double phase = 0.0;
    for (int64_t k = 0; k < (int64_t) (length * rate); ++k)
    {
        const int64_t i = start + k;
        if (i >= (int64_t) x.size())
            break;
        const double t = (double) k / rate, white = noise.next();
        double v = 0.0;
        switch (drum)
        {
            case Drum::kick:
                phase += synth::twoPi * (kit.kickLow + 110.0 * std::exp (-t / 0.025)) / rate;
                v = std::exp (-t / kit.kickDecay) * std::sin (phase) + (t < 0.002 ? 0.3 * white : 0.0);
                break;
            case Drum::snare:
                phase += synth::twoPi * kit.snareBody / rate;
                v = 0.6 * std::exp (-t / 0.06) * (std::sin (phase) + 0.5 * std::sin (1.77 * phase))
                    + 0.8 * std::exp (-t / kit.snareNoise) * snareHigh.process (white);
                break;
            case Drum::closedHat:
            case Drum::openHat:
            {
                const double decay = drum == Drum::openHat ? kit.openDecay : 0.035;
                v = 1.6 * std::exp (-t / decay) * (hat.process (white) + 0.5 * hatBand.process (white));
                break;
            }
        }
        const double attack = std::min ({ 1.0, t / 0.0005, std::max (0.0, (chokeSec - at - t) / 0.005) });
        if (i >= 0)
            x[(size_t) i] += (float) (level * attack * v);
    }
}

/** One hit of a loop: when, which drum (the loudest of the hits played together). */
struct Hit
{
    double at = 0.0;
    Drum drum = Drum::kick;
};

/** A drum loop: bars of sixteenth-note rows (k kick, s snare, h closed hat, o open hat, x kick
    with a hat on top, g a ghost snare), with the odd sixteenths pushed late by swing (0..1 of
    half a sixteenth). Returns the audio and fills the hits in time order. */
inline std::vector<float> drumLoop (const std::vector<const char*>& bars, double bpm, double swing, const Kit& kit,
                                    std::vector<Hit>& hits, double tailSec = 0.0)
{
    const double sixteenth = 15.0 / bpm;
    const double seconds = (double) bars.size() * 16.0 * sixteenth + tailSec;
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    hits.clear();
    uint32_t seed = 11;
    const auto timeOf = [&] (size_t b, int s) { return ((double) b * 16.0 + s + (s % 2 == 1 ? swing * 0.5 : 0.0)) * sixteenth; };
    const auto nextHatAfter = [&] (size_t b, int s)
    {
        for (size_t bb = b; bb < bars.size(); ++bb)
            for (int ss = bb == b ? s + 1 : 0; ss < 16 && bars[bb][ss] != 0; ++ss)
                if (bars[bb][ss] == 'h' || bars[bb][ss] == 'x' || bars[bb][ss] == 'o')
                    return timeOf (bb, ss);
        return 1.0e9;
    };
    for (size_t b = 0; b < bars.size(); ++b)
        for (int s = 0; s < 16 && bars[b][s] != 0; ++s)
        {
            const char c = bars[b][s];
            if (c == '.')
                continue;
            const double at = timeOf (b, s);
            const float accent = s % 4 == 0 ? 1.0f : 0.75f;
            switch (c)
            {
                case 'k': addDrum (x, Drum::kick, at, 0.8f * accent, kit, ++seed); hits.push_back ({ at, Drum::kick }); break;
                case 'x':
                    addDrum (x, Drum::kick, at, 0.8f * accent, kit, ++seed);
                    addDrum (x, Drum::closedHat, at, 0.2f, kit, ++seed);
                    hits.push_back ({ at, Drum::kick });
                    break;
                case 's': addDrum (x, Drum::snare, at, 0.6f * accent, kit, ++seed); hits.push_back ({ at, Drum::snare }); break;
                case 'g': addDrum (x, Drum::snare, at, 0.2f, kit, ++seed); hits.push_back ({ at, Drum::snare }); break;
                case 'h': addDrum (x, Drum::closedHat, at, 0.3f * accent, kit, ++seed); hits.push_back ({ at, Drum::closedHat }); break;
                case 'o': addDrum (x, Drum::openHat, at, 0.3f, kit, ++seed, nextHatAfter (b, s)); hits.push_back ({ at, Drum::openHat }); break;
                default: break;
            }
        }
    return x;
}
} // namespace made
