#pragma once

// Precise pitch of a steady tone in a rendered signal, for tests of stretching and transposing.

#include <cmath>
#include <complex>
#include <vector>

namespace pitch
{
/** Frequency of the strongest spectral peak within a semitone of `expectedHz`, as its distance
    from expectedHz in cents, to about a tenth of a cent. The whole signal is read through a Hann
    window after averaging blocks of `decimation` samples, so tones far below sampleRate / (2 x
    decimation) are measured fast. */
inline double errorCents (const std::vector<float>& signal, double expectedHz, double sampleRate, int decimation = 8)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    const double rate = sampleRate / decimation;
    const size_t count = signal.size() / (size_t) decimation;
    std::vector<double> windowed (count);
    for (size_t i = 0; i < count; ++i)
    {
        double sum = 0.0;
        for (size_t k = 0; k < (size_t) decimation; ++k)
            sum += signal[i * (size_t) decimation + k];
        windowed[i] = sum * (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) count));
    }

    auto power = [&] (double cents) {
        const std::complex<double> turn = std::polar (1.0, twoPi * expectedHz * std::pow (2.0, cents / 1200.0) / rate);
        std::complex<double> phasor (1.0, 0.0), sum;
        for (size_t i = 0; i < count; ++i)
        {
            sum += windowed[i] * phasor;
            phasor *= turn;
            if ((i & 1023) == 1023)
                phasor /= std::abs (phasor);   // keeps the rotation from drifting in length
        }
        return std::norm (sum);
    };

    double best = 0.0, bestPower = -1.0;
    for (double cents = -100.0; cents <= 100.0; cents += 2.0)
        if (const double p = power (cents); p > bestPower)
        {
            bestPower = p;
            best = cents;
        }

    double lo = best - 2.0, hi = best + 2.0;
    while (hi - lo > 0.05)
    {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (power (a) < power (b))
            lo = a;
        else
            hi = b;
    }
    return 0.5 * (lo + hi);
}
} // namespace pitch
