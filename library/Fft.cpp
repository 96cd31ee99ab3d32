#include "library/Fft.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

int log2Of (size_t n) noexcept
{
    int b = 0;
    while (((size_t) 1 << b) < n)
        ++b;
    return b;
}

/** e^(-2 pi i k / n) for k < n / 2 as (cos, sin) pairs, one table per power of two, per thread.
    A span m reads entry k n / m, whose angle rounds exactly as k / m would: scaling by a power of
    two leaves the rounding unchanged. */
template <typename Sample>
const std::vector<Sample>& twiddles (size_t n)
{
    thread_local std::array<std::vector<Sample>, 64> tables;
    auto& table = tables[(size_t) log2Of (n)];
    if (table.empty())
    {
        table.resize (n);
        for (size_t k = 0; k < n / 2; ++k)
        {
            const double angle = -2.0 * pi * (double) k / (double) n;
            table[2 * k] = (Sample) std::cos (angle);
            table[2 * k + 1] = (Sample) std::sin (angle);
        }
    }
    return table;
}
} // namespace

template <typename Sample>
void fftRadix2InPlace (Sample* re, Sample* im, size_t stride, size_t n)
{
    if (n < 2 || (n & (n - 1)) != 0)
        return;

    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[i * stride], re[j * stride]);
            std::swap (im[i * stride], im[j * stride]);
        }
    }

    // Scalar real and imaginary parts: whole complex loads and stores stall on partial store forwarding.
    const auto* w = twiddles<Sample> (n).data();
    for (size_t m = 2; m <= n; m <<= 1)
    {
        const size_t half = m / 2, step = n / m;
        for (size_t group = 0; group < n; group += m)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const Sample wr = w[2 * k * step], wi = w[2 * k * step + 1];
                const size_t lower = (group + k) * stride, upper = lower + half * stride;
                const Sample tr = wr * re[upper] - wi * im[upper];
                const Sample ti = wr * im[upper] + wi * re[upper];
                const Sample lr = re[lower], li = im[lower];
                re[lower] = lr + tr;
                im[lower] = li + ti;
                re[upper] = lr - tr;
                im[upper] = li - ti;
            }
        }
    }
}

template void fftRadix2InPlace<float> (float*, float*, size_t, size_t);
template void fftRadix2InPlace<double> (double*, double*, size_t, size_t);
