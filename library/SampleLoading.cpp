#include "engine/VantrelAudioProcessor.h"

#include "library/CategoryDecision.h"

SampleCategory VantrelAudioProcessor::analyseLibraryFile (const juce::File& file, bool isLoop)
{
    return analyseFileCategory (audioFormats, file, isLoop);
}
