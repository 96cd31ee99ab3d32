#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>

/** How an analysis thread judges one file: loop detection first, then the category. */
struct LibraryFileAnalyser
{
    std::function<bool (juce::AudioFormatManager&, const juce::File&)> detectLoop;
    std::function<int32_t (juce::AudioFormatManager&, const juce::File&, bool isLoop)> decideCategory;
};

/** The analysis used for indexing: the test override when one is set, else the real one. */
LibraryFileAnalyser currentLibraryFileAnalyser();

/** Test seam: when both functions are set, indexing uses them instead of the real analysis. */
LibraryFileAnalyser& libraryFileAnalyserOverrideForTesting();
