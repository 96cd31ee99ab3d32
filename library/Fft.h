#pragma once

#include <cstddef>

/**
    The one radix-2 transform of the analysis code: forward, complex, in place, unscaled. Element i
    is (re[i * stride], im[i * stride]), so it serves split arrays (stride 1) and interleaved
    complex values (re and im one apart, stride 2) alike. Twiddles are computed in double and kept
    per thread and size. A length that is not a power of two of at least 2 leaves the data as it is.
    Any thread; float and double.
*/
template <typename Sample>
void fftRadix2InPlace (Sample* re, Sample* im, size_t stride, size_t n);
