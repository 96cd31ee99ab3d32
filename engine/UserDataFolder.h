#pragma once

#include <juce_core/juce_core.h>

/** The folder of the plug-in's own files (log, library list, index cache, reports): Vantrel in
    the user's application-data folder. */
inline juce::File userDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vantrel");
}
