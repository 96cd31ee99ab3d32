/*
 * Supplies the pair of functions an indexing batch judges its files with: a copy of the
 * process-wide test override when it is complete, otherwise the real loop detection and category
 * analysis.
 */
#include "library/LibraryFileAnalyser.h"

#include "library/CategoryDecision.h"
#include "library/LoopDetection.h"

namespace
{
LibraryFileAnalyser realAnalyser()
{
    return { [] (juce::AudioFormatManager& formats, const juce::File& file) { return isLoopFile (formats, file); },
             [] (juce::AudioFormatManager& formats, const juce::File& file, bool isLoop) { return analyseFileCategory (formats, file, isLoop); } };
}
} // namespace

LibraryFileAnalyser& libraryFileAnalyserOverrideForTesting()
{
    static LibraryFileAnalyser analyser;
    return analyser;
}

LibraryFileAnalyser currentLibraryFileAnalyser()
{
    const auto& testing = libraryFileAnalyserOverrideForTesting();
    // A half-filled override is ignored, so a caller gets two functions from the same source.
    if (testing.detectLoop && testing.decideCategory)
        return testing;
    return realAnalyser();
}
