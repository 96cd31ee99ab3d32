#pragma once

#include <atomic>

/**
    The costliest sample loops are built twice: once for the baseline instruction set and once
    for AVX, whose three-operand forms save most of the register copies. Only AVX is asked for,
    never fused multiply-adds, so both builds round every step alike and give the same samples.
*/

/** Cleared only by the tests that compare the two builds' samples, so that the baseline build can
    run on a processor with AVX; read once a block. */
inline std::atomic<bool> avxBuildsAllowed { true };

#if defined(__x86_64__) || defined(__i386__)
 #define QUILLMOTH_AVX_TARGET __attribute__ ((target ("avx")))

/** Whether the loops built for AVX run: allowed, and this processor has it (a flag the runtime
    set at start). */
inline bool processorHasAvx() noexcept
{
    return avxBuildsAllowed.load (std::memory_order_relaxed) && __builtin_cpu_supports ("avx");
}
#else
 #define QUILLMOTH_AVX_TARGET

inline bool processorHasAvx() noexcept
{
    return false;
}
#endif
