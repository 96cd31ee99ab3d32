#pragma once

#include <cstddef>
#include <memory>

/** Frees what allocateZeroedFloats returned. */
struct ZeroedFloatsDeleter
{
    void operator() (float* samples) const noexcept;
};

using ZeroedFloats = std::unique_ptr<float[], ZeroedFloatsDeleter>;

/** count floats of 0, with their pages already mapped, so the audio thread never faults on them;
    empty when the memory is not there. Large blocks come zeroed from the system and are mapped in
    one request instead of being written page by page, which makes preparing a new sample rate cheap. */
ZeroedFloats allocateZeroedFloats (size_t count) noexcept;
