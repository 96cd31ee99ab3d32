#pragma once

/**
    The costliest sample loops are built twice: once for the baseline instruction set and once
    for AVX, whose three-operand forms save most of the register copies. Only AVX is asked for,
    never fused multiply-adds, so both builds round every step alike and give the same samples.
*/
#if defined(__x86_64__) || defined(__i386__)
 #define QUILLMOTH_AVX_TARGET __attribute__ ((target ("avx")))

/** Whether this processor runs the loops built for AVX; reads a flag the runtime set at start. */
inline bool processorHasAvx() noexcept
{
    return __builtin_cpu_supports ("avx");
}
#else
 #define QUILLMOTH_AVX_TARGET

inline bool processorHasAvx() noexcept
{
    return false;
}
#endif
