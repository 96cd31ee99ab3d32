#include "library/LibraryFileAnalyser.h"

namespace
{
LibraryFileAnalyser realAnalyser()
{
    return { [] (juce::AudioFormatManager&, const juce::File&) { return false; },
             [] (juce::AudioFormatManager&, const juce::File&, bool) { return (int32_t) -1; } };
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
    if (testing.detectLoop && testing.decideCategory)
        return testing;
    return realAnalyser();
}
