#pragma once

// Small float kernels for the stretch and the resampler, written with SSE where the target has it
// (every x86-64 build does), since compilers do not vectorise float sums on their own.

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QUILLMOTH_SSE 1
#endif

/** Sum of a[i] x b[i] for i < count. */
inline float dotProduct (const float* a, const float* b, int count) noexcept
{
    int i = 0;
    float sum = 0.0f;
#if QUILLMOTH_SSE
    __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps(), acc2 = _mm_setzero_ps(), acc3 = _mm_setzero_ps();
    for (; i + 16 <= count; i += 16)
    {
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
        acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_loadu_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
        acc2 = _mm_add_ps (acc2, _mm_mul_ps (_mm_loadu_ps (a + i + 8), _mm_loadu_ps (b + i + 8)));
        acc3 = _mm_add_ps (acc3, _mm_mul_ps (_mm_loadu_ps (a + i + 12), _mm_loadu_ps (b + i + 12)));
    }
    for (; i + 4 <= count; i += 4)
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_add_ps (_mm_add_ps (acc0, acc1), _mm_add_ps (acc2, acc3)));
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

/** Sum of (base[i] + delta[i] x d) x x[i] for i < count: a dot product with a kernel blended
    between two table rows on the fly. */
inline float blendedDotProduct (const float* base, const float* delta, float d, const float* x, int count) noexcept
{
    int i = 0;
    float sum = 0.0f;
#if QUILLMOTH_SSE
    const __m128 dv = _mm_set1_ps (d);
    __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8)
    {
        const __m128 k0 = _mm_add_ps (_mm_loadu_ps (base + i), _mm_mul_ps (_mm_loadu_ps (delta + i), dv));
        const __m128 k1 = _mm_add_ps (_mm_loadu_ps (base + i + 4), _mm_mul_ps (_mm_loadu_ps (delta + i + 4), dv));
        acc0 = _mm_add_ps (acc0, _mm_mul_ps (k0, _mm_loadu_ps (x + i)));
        acc1 = _mm_add_ps (acc1, _mm_mul_ps (k1, _mm_loadu_ps (x + i + 4)));
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_add_ps (acc0, acc1));
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; i < count; ++i)
        sum += (base[i] + delta[i] * d) * x[i];
    return sum;
}

/** out[k] = sum of d[k + t] x r[t] for t < terms, for k < positions (d holds positions + terms - 1). */
inline void slidingDotProducts (const float* d, const float* r, int terms, int positions, float* out) noexcept
{
    int k = 0;
#if QUILLMOTH_SSE
    // Sixteen neighbouring outputs share each broadcast r[t].
    for (; k + 16 <= positions; k += 16)
    {
        __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps(), acc2 = _mm_setzero_ps(), acc3 = _mm_setzero_ps();
        const float* dk = d + k;
        for (int t = 0; t < terms; ++t)
        {
            const __m128 rt = _mm_set1_ps (r[t]);
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (dk + t), rt));
            acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_loadu_ps (dk + t + 4), rt));
            acc2 = _mm_add_ps (acc2, _mm_mul_ps (_mm_loadu_ps (dk + t + 8), rt));
            acc3 = _mm_add_ps (acc3, _mm_mul_ps (_mm_loadu_ps (dk + t + 12), rt));
        }
        _mm_storeu_ps (out + k, acc0);
        _mm_storeu_ps (out + k + 4, acc1);
        _mm_storeu_ps (out + k + 8, acc2);
        _mm_storeu_ps (out + k + 12, acc3);
    }
#endif
    for (; k < positions; ++k)
        out[k] = dotProduct (d + k, r, terms);
}
