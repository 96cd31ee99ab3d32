#pragma once

#include <complex>
#include <cstdint>
#include <vector>

/**
    Signal functions that name the pitch of melodic notes for the note extraction: a transform,
    a decimator, a YIN pitch estimator and a chord detector that takes notes by how much of the
    spectrum's peaks their partials explain. Stateless, lock-free, local buffers only; any thread.
*/

/** Forward radix-2 complex transform in place, unscaled. A length that is not a power of two
    (or below 2) leaves the buffer as it is. */
void fftInPlace (std::vector<std::complex<float>>& buffer);

/** Low-pass (65-tap windowed sinc, unity gain at 0 Hz) and keep every fourth sample:
    floor(n / 4) samples. */
std::vector<float> decimateByFour (const std::vector<float>& signal);

/** Pitch of one window as a fractional MIDI note and its aperiodicity (0 = periodic). */
struct PitchEstimate
{
    double midi = -1.0;
    double aperiodicity = 1.0;

    bool voiced() const noexcept { return midi > 0.0; }
};

/** YIN over the 512 samples from start of a (decimated) signal; (-1, 1) when the window does
    not fit, is quiet, the rate is not a real rate, or no lag can be searched. */
PitchEstimate estimatePitchYin (const std::vector<float>& signal, double sampleRate, int32_t start);

/** Up to maxNotes simultaneous MIDI notes (33..96) found in signal[from, to), ascending and
    distinct; empty when the stretch is shorter than one 8192-sample frame. A tone must reach
    15 % of the strongest peak; an octave doubling of a tone is not told apart from its partials. */
std::vector<int32_t> detectChordNotes (const std::vector<float>& signal, double sampleRate, int32_t from, int32_t to,
                                       int32_t maxNotes);
