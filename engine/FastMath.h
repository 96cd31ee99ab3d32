#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

/** Single-precision 2^x and log2 for gain laws that only steer a smoothed gain: relative error
    near 1e-7, a fraction of the cost of the library calls. The four-wide form gives exactly the
    scalar form's results, so a stage may use either. */
namespace fastMath
{
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int32_t __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Long4 = int64_t __attribute__ ((vector_size (32)));

constexpr float log2Of10Over20 = 0.16609640474f;    // dB to the exponent of 2
constexpr float decibelsPerOctave = 6.0205999133f;  // 20 log10 2

inline float fromBits (uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

/** The polynomial of 2^y / 2^whole for |x - whole| <= 1/2, in either width. */
template <typename T>
inline T exp2Fraction (T fraction) noexcept
{
    const T y = fraction * 0.69314718f;
    return 1.0f + y * (1.0f + y * (0.5f + y * (1.0f / 6.0f + y * (1.0f / 24.0f + y * (1.0f / 120.0f + y * (1.0f / 720.0f))))));
}

/** 2^x, x clamped to +-126. */
inline float exp2 (float x) noexcept
{
    x = std::min (std::max (x, -126.0f), 126.0f);
    const int whole = (int) (x + (x >= 0.0f ? 0.5f : -0.5f));
    return fromBits ((uint32_t) (whole + 127) << 23) * exp2Fraction (x - (float) whole);
}

/** 2^x of four values at once. */
inline Float4 exp2 (Float4 x) noexcept
{
    const Float4 low = Float4 {} - 126.0f, high = Float4 {} + 126.0f;
    x = x < low ? low : x;
    x = x > high ? high : x;
    const Float4 zero {};
    const Float4 half = x >= zero ? zero + 0.5f : zero - 0.5f;
    const Int4 whole = __builtin_convertvector (x + half, Int4);
    Float4 scale;
    const Int4 bits = (whole + 127) << 23;
    std::memcpy (&scale, &bits, sizeof scale);
    return scale * exp2Fraction (x - __builtin_convertvector (whole, Float4));
}

/** The series of ln m for 1/sqrt 2 <= m <= sqrt 2, in either width. */
template <typename T>
inline T lnNearOne (T m) noexcept
{
    const T t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    return 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
}

/** log2 of four positive normal floats. */
inline Float4 log2 (Float4 x) noexcept
{
    Int4 bits;
    std::memcpy (&bits, &x, sizeof bits);
    Int4 exponent = ((bits >> 23) & 255) - 127;
    const Int4 mantissaBits = (bits & 0x7fffff) | 0x3f800000;
    Float4 m;
    std::memcpy (&m, &mantissaBits, sizeof m);
    const Int4 high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    exponent = high ? exponent + 1 : exponent;
    return __builtin_convertvector (exponent, Float4) + lnNearOne (m) * 1.44269504f;
}

/** log2 of a positive normal float. */
inline float log2 (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    int exponent = (int) ((bits >> 23) & 255u) - 127;
    float m = fromBits ((bits & 0x7fffffu) | 0x3f800000u);   // 1 <= m < 2
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++exponent;
    }
    return (float) exponent + lnNearOne (m) * 1.44269504f;
}
} // namespace fastMath

/** Four-wide single-precision curves for waveshapers whose output is stored as float: absolute
    error near 1e-7 over the whole range. */
namespace fastMath
{
inline Float4 select (Int4 mask, Float4 yes, Float4 no) noexcept { return mask ? yes : no; }

/** atan: reduced to |x| <= tan (pi / 8), then an odd polynomial. */
inline Float4 atan (Float4 x) noexcept
{
    const Float4 zero {};
    const Float4 ax = select (x < zero, -x, x);
    const Int4 beyond = ax > 2.4142135623730950f, middle = ax > 0.4142135623730950f;
    const Float4 offset = select (beyond, zero + 1.5707963267948966f, select (middle, zero + 0.7853981633974483f, zero));
    const Float4 r = select (beyond, -1.0f / ax, select (middle, (ax - 1.0f) / (ax + 1.0f), ax));
    const Float4 z = r * r;
    const Float4 y = offset + ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * r + r);
    return select (x < zero, -y, y);
}

/** sin for |x| below about 1e5: whole turns removed in two steps, folded to |r| <= pi / 2, then
    the series to r^11. */
inline Float4 sin (Float4 x) noexcept
{
    const Float4 zero {};
    const Float4 turns = (x * 0.15915494309189535f + 12582912.0f) - 12582912.0f;   // rounded
    Float4 r = (x - turns * 6.28125f) - turns * 1.9353071795864769e-3f;
    const Float4 halfPi = zero + 1.5707963267948966f, pi = zero + 3.1415926535897932f;
    r = select (r > halfPi, pi - r, select (r < -halfPi, -pi - r, r));
    const Float4 r2 = r * r;
    return r + r * r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f + r2 * (1.0f / 362880.0f + r2 * (-1.0f / 39916800.0f)))));
}

/** e^x, x clamped to +-87. */
inline Float4 exp (Float4 x) noexcept { return exp2 (x * 1.44269504088896341f); }
} // namespace fastMath
