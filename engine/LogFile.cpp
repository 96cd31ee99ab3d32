#include "engine/LogFile.h"

#include "engine/UserDataFolder.h"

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
        file.appendText (formatLine (juce::Time::getCurrentTime(), message), false, false, "\r\n");
    }
    catch (...)
    {
    }
}
