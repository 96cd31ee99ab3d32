#include "engine/LogFile.h"

#include "engine/UserDataFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

juce::File LogFile::defaultLocation()
{
    return userDataFolder().getChildFile ("quillmoth_log.txt");
}

juce::String LogFile::formatLine (juce::Time time, const juce::String& message)
{
    return time.toString (false, true, true, true) + "  " + message + "\n";
}

std::mutex& LogFile::processMutex()
{
    static std::mutex mutex;
    return mutex;
}

void LogFile::append (const juce::File& file, const juce::String& message) noexcept
{
    try
    {
        const std::lock_guard<std::mutex> lock (processMutex());
        const auto folder = file.getParentDirectory();
        if (! folder.isDirectory())
            folder.createDirectory();
        if (file.getSize() > maxBytes)
            file.deleteFile();

        // One write to a file opened for appending: the kernel puts each line whole at the end, so
        // several plug-in processes writing the one log never overwrite or split each other's lines.
        const auto line = formatLine (juce::Time::getCurrentTime(), message).replace ("\r\n", "\n").replace ("\n", "\r\n");
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const char* bytes = line.toRawUTF8();
        size_t left = line.getNumBytesAsUTF8();
        while (left > 0)
        {
            const auto written = ::write (fd, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            bytes += written;
            left -= (size_t) written;
        }
        ::close (fd);
    }
    catch (...)
    {
    }
}
