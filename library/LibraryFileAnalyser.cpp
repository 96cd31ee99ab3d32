#include "library/LibraryFileAnalyser.h"

#include "library/LoopDetection.h"
#include "library/NameClassification.h"

namespace
{
LibraryFileAnalyser realAnalyser()
{
    return { [] (juce::AudioFormatManager& formats, const juce::File& file) { return isLoopFile (formats, file); },
             [] (juce::AudioFormatManager&, const juce::File& file, bool) { return categoryFromPath (file); } };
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
