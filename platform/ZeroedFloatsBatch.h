#pragma once

/**
    While one lives, allocateZeroedFloats (ZeroedMemory.h) on the thread that made it carves its
    blocks out of a few large regions of fresh pages shared by them all: preparing dozens of delay
    lines then maps each line's pages in one request, where the heap would hand out reused memory
    it must clear first and fault in page by page. A region goes back to the system once the batch
    is over and every block in it has been freed. Never on the audio thread.
*/
class ZeroedFloatsBatch
{
public:
    ZeroedFloatsBatch() noexcept;
    ~ZeroedFloatsBatch();

    struct Region;

    /** The region this batch carves from now; null before its first block. */
    Region*& openRegion() noexcept { return open; }

    /** The batch living on this thread, innermost first; null when none. */
    static ZeroedFloatsBatch* current() noexcept;

private:
    ZeroedFloatsBatch* outer = nullptr;
    Region* open = nullptr;

    ZeroedFloatsBatch (const ZeroedFloatsBatch&) = delete;
    ZeroedFloatsBatch& operator= (const ZeroedFloatsBatch&) = delete;
};
