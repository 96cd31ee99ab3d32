#include "library/SafeFileAccess.h"

#include "library/AudioFileOpening.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
/** A temporary name that no other writer uses at the same time, in this process or another: the
    process id and this process's own counter (the framework's shared random source is not safe
    for threads, so two threads could draw one name and write into one file). */
juce::File temporarySibling (const juce::File& target)
{
    static std::atomic<juce::uint64> counter { 0 };
    return target.getSiblingFile ("." + target.getFileName() + ".tmp-" + juce::String ((int) ::getpid()) + "-"
                                  + juce::String ((juce::int64) counter.fetch_add (1)));
}

bool writeAll (int fd, const void* data, size_t numBytes)
{
    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        numBytes -= (size_t) written;
    }
    return true;
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    try
    {
        if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
            return false;

        const auto temp = temporarySibling (target);
        const auto tempPath = temp.getFullPathName();
        const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool written = (numBytes == 0 || (data != nullptr && writeAll (fd, data, numBytes))) && ::fsync (fd) == 0;
        written = ::close (fd) == 0 && written;

        // rename swaps the whole file in one step: a reader, in this process or another, opens the
        // old content or the new, never a part of it and never no file.
        if (written && ::rename (tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
        ::unlink (tempPath.toRawUTF8());
        return false;
    }
    catch (...)
    {
        return false;
    }
}

std::optional<juce::MemoryBlock> readBoundedRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    try
    {
        if (! isRegularFile (file) || file.getSize() > maxBytes)
            return std::nullopt;

        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return std::nullopt;

        // The file may grow after the size check; never read more than one byte past the limit.
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
        if ((juce::int64) bytes.getSize() > maxBytes)
            return std::nullopt;
        return bytes;
    }
    catch (...)
    {
        return std::nullopt;
    }
}
