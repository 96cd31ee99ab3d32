#include "library/SafeFileAccess.h"

#include "library/AudioFileOpening.h"

bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    try
    {
        if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
            return false;

        juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temp.getFile());
            if (out.failedToOpen())
                return false;
            if (numBytes > 0 && ! out.write (data, numBytes))
                return false;
            out.flush();
            if (out.getStatus().failed())
                return false;
        }
        return temp.getFile().getSize() == (juce::int64) numBytes && temp.overwriteTargetFileWithTemporary();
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
