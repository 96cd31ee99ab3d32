#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    Replaces a file's content all at once: the data goes to a hidden temporary file in the same
    folder, is flushed to disk, and only a complete temporary file is renamed over the target. A
    crash or a full disk mid-write leaves the old file as it was. Creates the folder when missing.
    Returns false on any failure; never throws.
*/
bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

/**
    Reads a whole regular file of at most maxBytes. Empty for anything else: a missing file, a
    folder, a FIFO or device (which could block or never end), or a file that is too large.
*/
std::optional<juce::MemoryBlock> readBoundedRegularFile (const juce::File& file, juce::int64 maxBytes);
