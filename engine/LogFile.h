#pragma once

#include <juce_core/juce_core.h>
#include <mutex>

/** The plug-in's text log: one time-stamped line per event, CRLF line ends, restarted when large. */
class LogFile
{
public:
    static constexpr juce::int64 maxBytes = 300000;

    /** The user application-data folder Vantrel, child quillmoth_log.txt. */
    static juce::File defaultLocation();

    /** "H:MM:SS" on the 24-hour clock, two blanks, the message and a line feed. */
    static juce::String formatLine (juce::Time time, const juce::String& message);

    /** Appends one line; never throws and never reports failure (a lost line is acceptable). */
    static void append (const juce::File& file, const juce::String& message) noexcept;

    /** Shared by every instance in the process, since they all write the same file. */
    static std::mutex& processMutex();
};
