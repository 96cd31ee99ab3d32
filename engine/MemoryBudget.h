#pragma once

#include <cstddef>

/**
    What one instance may keep of audio it is not playing, in one place: the prepared-sample cache
    and the lanes' content undo. Together with the nine lanes' own audio and their pre-loaded next
    picks, they keep an instance auditioning grooves from a pack of long loops under 1 GB resident
    between generations; the work in flight keeps it there while a generation runs.
*/
namespace MemoryBudget
{
/** Prepared samples the cache keeps, and their audio bytes (buffers the lanes or their undo also
    hold are counted too: a pack of long loops must not fill memory). */
constexpr int preparedSampleCacheEntries = 48;
constexpr size_t preparedSampleCacheBytes = size_t (192) << 20;

/** Steps each of a lane's content undo and redo lists keeps. */
constexpr size_t laneContentUndoSteps = 8;

/** Audio bytes a lane's content undo list holds (buffers shared between its entries counted
    once); the newest step stays whatever its size. */
constexpr size_t laneContentUndoBytes = size_t (48) << 20;

/** Audio bytes the content undo lists of all an instance's lanes hold together (buffers shared
    between entries counted once); each lane's newest step stays whatever its size. */
constexpr size_t instanceContentUndoBytes = size_t (128) << 20;

/** Working memory the parallel loads and loop renders of one generation run may hold at once: a
    job that would pass it waits for earlier ones to finish (one job alone always runs). */
constexpr size_t generationWorkBytes = size_t (128) << 20;

/** A load and loop render job's working memory, in copies of its audio as 32-bit float (at most
    two channels): the decode, the stretch and its render, the analyses' mono mixes. */
constexpr size_t loopJobWorkingCopies = 4;

/** A job whose share of the working memory was this large or larger gives the heap it freed back to
    the system when it ends: the allocator would otherwise keep each worker thread's freed working
    copies resident, and the run would hold the sum of them instead of what its jobs hold at once. */
constexpr size_t releaseHeapAfterJobBytes = size_t (32) << 20;

/** Shared audio buffers this large or larger get a mapping of their own, which goes back to the
    system as soon as the buffer is freed. */
constexpr size_t ownMappingBytes = size_t (1) << 20;
} // namespace MemoryBudget
