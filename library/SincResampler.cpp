#include "library/SincResampler.h"

#include "engine/CancelFlag.h"
#include "library/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int tableSteps = 512;            // phases per input sample; rows 0..512
constexpr double zeroCrossings = 16.0;     // kernel half-width at full bandwidth, in input samples
constexpr int cancelCheckInterval = 2048;  // output samples between reads of the cancel flag

// Extreme shrink ratios would need a kernel (and table) without bound; below this cutoff the
// kernel stops widening and simply lets some aliasing through.
constexpr double minimumCutoff = 1.0 / 32.0;

constexpr double pi = 3.14159265358979323846;

// Rows of kernel coefficients for the phases 0, 1/512 .. 512/512 of one input sample, each followed
// by its difference to the next row, so that a phase in between is one multiply-add away.
struct KernelTable
{
    int taps;
    std::vector<float> rows;   // per row: taps coefficients, then taps differences

    const float* row (int r) const noexcept { return rows.data() + (size_t) r * 2 * (size_t) taps; }
};

KernelTable buildTable (int taps, int h, double cutoff, double half)
{
    std::vector<float> plain ((size_t) (tableSteps + 1) * (size_t) taps);
    for (int r = 0; r <= tableSteps; ++r)
    {
        const double u = r / (double) tableSteps;
        float* row = plain.data() + (size_t) r * (size_t) taps;

        for (int j = 0; j < taps; ++j)
        {
            const double v = (j - h + 1) - u;
            const double x = v * cutoff;
            const double sinc = std::abs (x) < 1e-9 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double window = std::abs (v) < half ? 0.5 * (1.0 + std::cos (pi * v / half)) : 0.0;
            row[j] = (float) (sinc * cutoff * window);
        }
    }

    KernelTable table { taps, std::vector<float> ((size_t) tableSteps * 2 * (size_t) taps) };
    for (int r = 0; r < tableSteps; ++r)
    {
        const float* t0 = plain.data() + (size_t) r * (size_t) taps;
        const float* t1 = t0 + taps;
        float* dst = table.rows.data() + (size_t) r * 2 * (size_t) taps;
        for (int j = 0; j < taps; ++j)
        {
            dst[j] = t0[j];
            dst[taps + j] = t1[j] - t0[j];
        }
    }
    return table;
}

// Near the ends: only the taps that fall on real input samples count.
float convolveAtEdge (const float* base, const float* delta, float d, const float* in, int64_t first,
                      int taps, int inLen) noexcept
{
    const int jFrom = (int) std::max<int64_t> (0, -first);
    const int jTo = (int) std::min<int64_t> (taps, inLen - first);
    float sum = 0.0f;
    for (int j = jFrom; j < jTo; ++j)
        sum += (base[j] + delta[j] * d) * in[first + j];
    return sum;
}

// A loop's ends are neighbours: the taps past one end read the other.
float convolveAcrossSeam (const float* base, const float* delta, float d, const float* in, int64_t first,
                          int taps, int inLen) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < taps; ++j)
    {
        const int64_t idx = ((first + j) % inLen + inLen) % inLen;
        sum += (base[j] + delta[j] * d) * in[idx];
    }
    return sum;
}

bool allFinite (const float* data, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}

void resample (const std::vector<float>& input, int inLen, std::vector<float>& output, int outLen, bool cyclic)
{
    try
    {
        output.assign ((size_t) std::max (0, outLen), 0.0f);
        inLen = (int) std::min<int64_t> (inLen, (int64_t) input.size());

        if (inLen < 2 || outLen < 1)
            return;

        const double step = inLen / (double) outLen;
        const double cutoff = std::max (minimumCutoff, std::min (1.0, outLen / (double) inLen));
        const double half = zeroCrossings / cutoff;
        const int h = (int) std::ceil (half);
        const int taps = 2 * h;
        const auto table = buildTable (taps, h, cutoff, half);

        // Non-finite samples would spread over a whole kernel width; they are read as silence.
        std::vector<float> cleaned;
        const float* in = input.data();
        if (! allFinite (in, inLen))
        {
            cleaned.assign (input.begin(), input.begin() + inLen);
            for (auto& s : cleaned)
                if (! std::isfinite (s))
                    s = 0.0f;
            in = cleaned.data();
        }

        for (int k = 0; k < outLen; ++k)
        {
            if (k % cancelCheckInterval == 0 && cancelRequested())
                return;

            const double pos = k * step;
            const auto i0 = (int64_t) pos;
            const double x = (pos - (double) i0) * tableSteps;
            const int row = std::min ((int) x, tableSteps - 1);
            const auto d = (float) (x - row);
            const float* base = table.row (row);
            const float* delta = base + taps;
            const int64_t first = i0 - h + 1;

            if (first >= 0 && first + taps <= inLen)
                output[(size_t) k] = blendedDotProduct (base, delta, d, in + first, taps);
            else if (cyclic)
                output[(size_t) k] = convolveAcrossSeam (base, delta, d, in, first, taps, inLen);
            else
                output[(size_t) k] = convolveAtEdge (base, delta, d, in, first, taps, inLen);
        }
    }
    catch (...)
    {
        output.clear();
    }
}
} // namespace

void resampleSinc (const std::vector<float>& input, int inLen, std::vector<float>& output, int outLen)
{
    resample (input, inLen, output, outLen, false);
}

void resampleSincCyclic (const std::vector<float>& input, int inLen, std::vector<float>& output, int outLen)
{
    resample (input, inLen, output, outLen, true);
}
