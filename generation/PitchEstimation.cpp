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

int roundHalfAway (double x) noexcept
{
    return (int) std::lround (x);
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

    const double binWidth = sampleRate / chordFrame;
    const auto binOf = [binWidth] (double f) { return roundHalfAway (f / binWidth); };
    const auto peakNear = [&] (double f)
    {
        const int b = binOf (f);
        double best = 0.0;
        for (int i = b - 1; i <= b + 1; ++i)
            if (i >= 1 && i < chordBins)
                best = std::max (best, spectrum[(size_t) i]);
        return best;
    };

    double firstBest = 0.0;
    for (int pass = 0; pass < maxNotes; ++pass)
    {
        int bestNote = -1;
        double bestScore = 0.0;
        for (int j = chordLowestNote; j <= chordHighestNote; ++j)
        {
            const double f0 = 440.0 * std::pow (2.0, (j - 69) / 12.0);
            double score = 0.0;
            for (int h = 1; h <= chordHarmonics && h * f0 <= 0.45 * sampleRate; ++h)
                score += peakNear (h * f0) / std::pow ((double) h, 0.6);
            if (peakNear (f0) >= 0.08 * score && score > bestScore)
            {
                bestScore = score;
                bestNote = j;
            }
        }
        if (bestNote < 0 || (pass > 0 && bestScore < 0.4 * firstBest))
            break;
        if (pass == 0)
            firstBest = bestScore;

        notes.push_back (bestNote);
        const double f0 = 440.0 * std::pow (2.0, (bestNote - 69) / 12.0);
        for (int h = 1; h <= chordHarmonics; ++h)
        {
            const int b = binOf (h * f0);
            for (int i = b - 2; i <= b + 2; ++i)
                if (i >= 1 && i < chordBins)
                    spectrum[(size_t) i] *= 0.15;
        }
    }

    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}
