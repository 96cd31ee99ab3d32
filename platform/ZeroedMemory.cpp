#include "platform/ZeroedMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
 #ifndef MADV_POPULATE_WRITE
  #define MADV_POPULATE_WRITE 23
 #endif
#endif

void ZeroedFloatsDeleter::operator() (float* samples) const noexcept
{
    std::free (samples);
}

ZeroedFloats allocateZeroedFloats (size_t count) noexcept
{
    if (count == 0)
        return {};
    auto* samples = static_cast<float*> (std::calloc (count, sizeof (float)));
    if (samples == nullptr)
        return {};

    const size_t bytes = count * sizeof (float);
    size_t page = 4096;
    bool mapped = false;
#if defined(__linux__)
    if (const long size = sysconf (_SC_PAGESIZE); size > 0)
        page = (size_t) size;
    const auto start = reinterpret_cast<uintptr_t> (samples);
    const uintptr_t first = (start + page - 1) / page * page, last = (start + bytes) / page * page;
    mapped = last <= first || madvise (reinterpret_cast<void*> (first), last - first, MADV_POPULATE_WRITE) == 0;
#endif
    // Without the request (older kernels), a write to each page maps it; writing 0 keeps the content.
    const size_t step = page / sizeof (float);
    if (! mapped)
        for (size_t i = 0; i < count; i += step)
            samples[i] = 0.0f;
    samples[0] = samples[count - 1] = 0.0f;   // the partial pages at both ends
    return ZeroedFloats (samples);
}
