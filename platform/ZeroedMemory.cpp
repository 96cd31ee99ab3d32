#include "platform/ZeroedMemory.h"

#include "platform/ZeroedFloatsBatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
 #ifndef MADV_POPULATE_WRITE
  #define MADV_POPULATE_WRITE 23
 #endif
#endif

struct ZeroedFloatsBatch::Region
{
    char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
    size_t liveBlocks = 0;
    bool open = true;   // a batch still carves from it
};

namespace
{
thread_local ZeroedFloatsBatch* currentBatch = nullptr;

size_t pageSize() noexcept
{
#if defined(__linux__)
    if (const long size = sysconf (_SC_PAGESIZE); size > 0)
        return (size_t) size;
#endif
    return 4096;
}

/** Maps the whole pages in [first, last) for writing (both page-aligned). */
void populate (uintptr_t first, uintptr_t last) noexcept
{
    if (last <= first)
        return;
#if defined(__linux__)
    if (madvise (reinterpret_cast<void*> (first), last - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Without the request (older kernels), a write to each page maps it; writing 0 keeps the content.
    for (uintptr_t p = first; p < last; p += pageSize())
        *reinterpret_cast<float*> (p) = 0.0f;
}

// Regions are carved by batches and freed block by block; the list is only touched while preparing
// and freeing, never on the audio thread.
std::mutex regionsMutex;
std::vector<ZeroedFloatsBatch::Region*>& regions()
{
    // Never destroyed: a line freed during static destruction still finds it.
    static auto* list = new std::vector<ZeroedFloatsBatch::Region*>();
    return *list;
}

constexpr size_t regionBytes = size_t (32) << 20;   // address space only: pages are mapped as carved
constexpr size_t blockAlignment = 64;

void releaseRegion (ZeroedFloatsBatch::Region* region) noexcept
{
#if defined(__linux__)
    munmap (region->base, region->size);
#endif
    delete region;
}

/** Unlists and frees a region nobody carves from or uses any more. Caller holds regionsMutex. */
void releaseIfUnused (ZeroedFloatsBatch::Region* region) noexcept
{
    if (region->open || region->liveBlocks > 0)
        return;
    auto& list = regions();
    list.erase (std::remove (list.begin(), list.end(), region), list.end());
    releaseRegion (region);
}

/** A new region of at least `bytes`; null on failure. Its pages are mapped only as blocks are carved. */
ZeroedFloatsBatch::Region* mapRegion (size_t bytes) noexcept
{
#if defined(__linux__)
    const size_t page = pageSize();
    const size_t size = std::max (regionBytes, (bytes + page - 1) / page * page);
    void* mapped = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* region = new (std::nothrow) ZeroedFloatsBatch::Region();
    if (region == nullptr)
    {
        munmap (mapped, size);
        return nullptr;
    }
    region->base = static_cast<char*> (mapped);
    region->size = size;
    return region;
#else
    (void) bytes;
    return nullptr;
#endif
}

/** count floats from the batch's open region (a new one when it is full); null when none can be had. */
float* carve (ZeroedFloatsBatch::Region*& open, size_t count) noexcept
{
    const size_t bytes = (count * sizeof (float) + blockAlignment - 1) / blockAlignment * blockAlignment;
    const std::lock_guard<std::mutex> lock (regionsMutex);
    if (open == nullptr || open->size - open->used < bytes)
    {
        auto* fresh = mapRegion (bytes);
        if (fresh == nullptr)
            return nullptr;
        try
        {
            regions().push_back (fresh);
        }
        catch (...)
        {
            releaseRegion (fresh);
            return nullptr;
        }
        if (open != nullptr)
        {
            open->open = false;
            releaseIfUnused (open);
        }
        open = fresh;
    }
    auto* block = open->base + open->used;
    open->used += bytes;
    ++open->liveBlocks;
    // The region is ours up to its page-aligned end, so the block's pages are mapped whole.
    const size_t page = pageSize();
    const auto from = reinterpret_cast<uintptr_t> (block);
    populate (from / page * page, (from + bytes + page - 1) / page * page);
    return reinterpret_cast<float*> (block);
}

/** Gives back a carved block; false when the pointer is not from a region. */
bool returnCarved (float* samples) noexcept
{
    const auto* p = reinterpret_cast<const char*> (samples);
    const std::lock_guard<std::mutex> lock (regionsMutex);
    for (auto* region : regions())
    {
        if (p >= region->base && p < region->base + region->size)
        {
            --region->liveBlocks;
            releaseIfUnused (region);
            return true;
        }
    }
    return false;
}
} // namespace

ZeroedFloatsBatch::ZeroedFloatsBatch() noexcept : outer (currentBatch)
{
    currentBatch = this;
}

ZeroedFloatsBatch* ZeroedFloatsBatch::current() noexcept
{
    return currentBatch;
}

ZeroedFloatsBatch::~ZeroedFloatsBatch()
{
    currentBatch = outer;
    if (open == nullptr)
        return;
    const std::lock_guard<std::mutex> lock (regionsMutex);
    open->open = false;
    releaseIfUnused (open);
}

void ZeroedFloatsDeleter::operator() (float* samples) const noexcept
{
    if (samples != nullptr && ! returnCarved (samples))
        std::free (samples);
}

ZeroedFloats allocateZeroedFloats (size_t count) noexcept
{
    if (count == 0)
        return {};
    if (auto* batch = ZeroedFloatsBatch::current())
        if (auto* carved = carve (batch->openRegion(), count))
            return ZeroedFloats (carved);

    auto* samples = static_cast<float*> (std::calloc (count, sizeof (float)));
    if (samples == nullptr)
        return {};
    const size_t page = pageSize();
    const auto start = reinterpret_cast<uintptr_t> (samples);
    populate ((start + page - 1) / page * page, (start + count * sizeof (float)) / page * page);
    samples[0] = samples[count - 1] = 0.0f;   // the partial pages at both ends
    return ZeroedFloats (samples);
}
