#pragma once

#include "engine/LogFile.h"

/** Reads back the lines of the log file that tests write through the processor. */
inline juce::StringArray readLogLines()
{
    juce::StringArray lines;
    lines.addLines (LogFile::defaultLocation().loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

/** Index of the first line at or after 'from' whose message starts with 'prefix', or -1. */
inline int findLogLine (const juce::StringArray& lines, const juce::String& prefix, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].fromFirstOccurrenceOf ("  ", false, false).startsWith (prefix))
            return i;
    return -1;
}
