#include "generation/PitchEstimation.h"

#include "library/Fft.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int yinWindow = 512;
constexpr double yinThreshold = 0.15;
constexpr int chordFrame = 8192;
constexpr int chordHop = 2048;
constexpr int chordMaxFrames = 6;
constexpr int chordBins = chordFrame / 2 + 1;
constexpr int chordLowestNote = 33, chordHighestNote = 96;
constexpr int chordHarmonics = 10;

/** The 65 taps of the decimation low-pass and their sum. */
struct DecimationFilter
{
    std::array<double, 65> taps {};
    double sum = 0.0;

    DecimationFilter()
    {
        for (int i = 0; i < 65; ++i)
        {
            const double s = i == 32 ? 0.225 : std::sin (0.225 * pi * (i - 32)) / (pi * (i - 32));
            const double b = 0.42 - 0.5 * std::cos (2.0 * pi * i / 64.0) + 0.08 * std::cos (4.0 * pi * i / 64.0);
            taps[(size_t) i] = s * b;
            sum += taps[(size_t) i];
        }
    }
};

/** A tone of a chord must reach this share of the strongest peak of the spectrum... */
constexpr double chordToneShare = 0.15;
/** ...and newly explain at least this share of what the first tone explained. */
constexpr double chordNextGainShare = 0.2;
/** A peak is a partial of a note within a third of a semitone (detuned voices and the mistuned
    thirds of equal temperament stay inside). */
constexpr double partialToleranceCents = 35.0;

double noteHz (int note) noexcept
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

struct SpectralPeak
{
    double hz = 0.0, magnitude = 0.0;
};

/** Local maxima of a magnitude spectrum down to 60 dB below its largest bin, ascending in
    frequency, each placed between bins by a parabola through the log magnitudes. */
std::vector<SpectralPeak> spectralPeaks (const std::vector<double>& spectrum, double binWidth)
{
    const double largest = *std::max_element (spectrum.begin(), spectrum.end());
    std::vector<SpectralPeak> peaks;
    if (! (largest > 0.0))
        return peaks;
    for (size_t k = 2; k + 1 < spectrum.size(); ++k)
    {
        const double m = spectrum[k];
        if (! (m > spectrum[k - 1] && m >= spectrum[k + 1] && m >= 1.0e-3 * largest))
            continue;
        const double a = std::log (spectrum[k - 1] + 1.0e-30), b = std::log (m), c = std::log (spectrum[k + 1] + 1.0e-30);
        const double den = a - 2.0 * b + c;
        const double offset = den < 0.0 ? std::clamp (0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
        peaks.push_back ({ ((double) k + offset) * binWidth, std::exp (b - 0.25 * (a - c) * offset) });
    }
    return peaks;
}

/** Indices of the peaks within the partial tolerance of a frequency. */
std::vector<size_t> partialsNear (const std::vector<SpectralPeak>& peaks, double hz)
{
    const double ratio = std::pow (2.0, partialToleranceCents / 1200.0);
    const auto first = std::lower_bound (peaks.begin(), peaks.end(), hz / ratio,
                                         [] (const SpectralPeak& p, double f) { return p.hz < f; });
    std::vector<size_t> near;
    for (auto it = first; it != peaks.end() && it->hz <= hz * ratio; ++it)
        near.push_back ((size_t) (it - peaks.begin()));
    return near;
}
} // namespace

void fftInPlace (std::vector<std::complex<float>>& buffer)
{
    // A complex value is two floats by the standard's layout rule: real parts one apart from the imaginary.
    auto* x = reinterpret_cast<float*> (buffer.data());
    fftRadix2InPlace (x, x + 1, 2, buffer.size());
}

std::vector<float> decimateByFour (const std::vector<float>& signal)
{
    static const DecimationFilter filter;
    const auto n = (int64_t) signal.size();
    std::vector<float> out ((size_t) (n / 4));
    for (int64_t k = 0; k < (int64_t) out.size(); ++k)
    {
        const int64_t first = 4 * k - 32;
        const int64_t lo = std::max<int64_t> (0, -first), hi = std::min<int64_t> (64, n - 1 - first);
        double acc = 0.0;
        for (int64_t i = lo; i <= hi; ++i)
            acc += (double) signal[(size_t) (first + i)] * filter.taps[(size_t) i];
        out[(size_t) k] = (float) (acc / filter.sum);
    }
    return out;
}

PitchEstimate estimatePitchYin (const std::vector<float>& signal, double sampleRate, int32_t start)
{
    const PitchEstimate failed;
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || sampleRate > 1.0e7)
        return failed;

    const int maxLag = (int) (sampleRate * 0.03125);
    const int minLag = std::max ((int) (sampleRate / 1500.0), 2);
    // Without a lag to search there is nothing to measure (the search would read unset values).
    if (maxLag < minLag)
        return failed;
    if (start < 0 || (int64_t) start + maxLag + yinWindow + 2 >= (int64_t) signal.size())
        return failed;

    const float* x = signal.data() + start;
    double energy = 0.0;
    for (int k = 0; k < yinWindow; ++k)
        energy += (double) x[k] * x[k];
    if (! (energy >= 5.12e-6))
        return failed;

    std::vector<double> q ((size_t) maxLag + 2, 1.0);
    double running = 0.0;
    for (int j = 1; j <= maxLag + 1; ++j)
    {
        // Four partial sums: the same terms, summed in an order the compiler can keep in registers.
        double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
        for (int k = 0; k < yinWindow; k += 4)
            for (int u = 0; u < 4; ++u)
            {
                const double d = (double) x[k + u] - (double) x[k + u + j];
                acc[u] += d * d;
            }
        const double dj = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        running += dj;
        q[(size_t) j] = running > 0.0 ? dj * j / running : 1.0;
    }

    int lag = -1;
    for (int j = minLag; j <= maxLag; ++j)
    {
        if (q[(size_t) j] < yinThreshold)
        {
            lag = j;
            while (lag + 1 <= maxLag && q[(size_t) lag + 1] < q[(size_t) lag])
                ++lag;
            break;
        }
    }
    if (lag < 0)
    {
        lag = minLag;
        for (int j = minLag + 1; j <= maxLag; ++j)
            if (q[(size_t) j] < q[(size_t) lag])
                lag = j;
    }

    double period = lag;
    if (lag > minLag && lag < maxLag)
    {
        const double den = q[(size_t) lag - 1] - 2.0 * q[(size_t) lag] + q[(size_t) lag + 1];
        if (std::abs (den) > 1.0e-12)
            period = lag + 0.5 * (q[(size_t) lag - 1] - q[(size_t) lag + 1]) / den;
    }
    if (! (period > 0.0))
        return failed;

    return { 12.0 * std::log2 (sampleRate / period / 440.0) + 69.0, q[(size_t) lag] };
}

std::vector<int32_t> detectChordNotes (const std::vector<float>& signal, double sampleRate, int32_t from, int32_t to,
                                       int32_t maxNotes)
{
    std::vector<int32_t> notes;
    const auto length = (int64_t) signal.size();
    int64_t off = from > 0 ? from : 0;
    if (off + chordFrame > length || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return notes;

    std::vector<double> spectrum ((size_t) chordBins, 0.0);
    std::vector<std::complex<float>> frame ((size_t) chordFrame);
    for (int taken = 0; taken == 0 || (taken < chordMaxFrames && off + chordFrame <= to && off + chordFrame <= length);
         ++taken)
    {
        for (int w = 0; w < chordFrame; ++w)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * pi * w / (chordFrame - 1));
            frame[(size_t) w] = { (float) (signal[(size_t) (off + w)] * hann), 0.0f };
        }
        fftInPlace (frame);
        for (int k = 0; k < chordBins; ++k)
            spectrum[(size_t) k] += std::abs (frame[(size_t) k]);
        off += chordHop;
    }

    const auto peaks = spectralPeaks (spectrum, sampleRate / chordFrame);
    if (peaks.empty())
        return notes;
    double strongest = 0.0;
    for (const auto& p : peaks)
        strongest = std::max (strongest, p.magnitude);

    // Notes are taken greedily by how much of the spectrum they newly explain; a note's own
    // partials (up to the 20th) count as explained once it is taken, so the octave of a taken
    // note, or a note sitting on its partials, explains nothing new and stays out.
    std::vector<bool> explained (peaks.size(), false);
    double firstGain = 0.0;
    while ((int) notes.size() < maxNotes)
    {
        int bestNote = -1;
        double bestGain = 0.0;
        for (int j = chordLowestNote; j <= chordHighestNote; ++j)
        {
            if (std::find (notes.begin(), notes.end(), j) != notes.end())
                continue;
            const double f0 = noteHz (j);
            const auto fundamental = partialsNear (peaks, f0);
            double fundamentalMagnitude = 0.0;
            for (size_t p : fundamental)
                fundamentalMagnitude = std::max (fundamentalMagnitude, peaks[p].magnitude);
            if (fundamentalMagnitude < chordToneShare * strongest)
                continue;
            double gain = 0.0;
            for (int h = 1; h <= chordHarmonics && h * f0 <= 0.45 * sampleRate; ++h)
                for (size_t p : partialsNear (peaks, h * f0))
                    if (! explained[p])
                        gain += peaks[p].magnitude / std::pow ((double) h, 0.6);
            if (gain > bestGain)
            {
                bestGain = gain;
                bestNote = j;
            }
        }
        if (bestNote < 0 || (! notes.empty() && bestGain < chordNextGainShare * firstGain))
            break;
        if (notes.empty())
            firstGain = bestGain;
        notes.push_back (bestNote);
        const double f0 = noteHz (bestNote);
        for (int h = 1; h <= 2 * chordHarmonics && h * f0 <= 0.45 * sampleRate; ++h)
            for (size_t p : partialsNear (peaks, h * f0))
                explained[p] = true;
    }

    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}
