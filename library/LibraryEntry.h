#pragma once

#include <juce_core/juce_core.h>

/** One indexed file of the library. */
struct LibraryEntry
{
    juce::File file;
    int32_t category = -1;      // SampleCategory code, -1 when not identified
    int32_t packIndex = -1;
    bool isLoop = false;
};

/** One queued pack of the library worker. */
struct LibraryJob
{
    int32_t packIndex = -1;
    juce::File folder;
};
