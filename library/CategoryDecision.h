#pragma once

#include "library/SampleCategory.h"
#include "library/SampleFeatures.h"

#include <juce_audio_formats/juce_audio_formats.h>

/* The category of an indexed file from its name guess, its loop flag and a few seconds of its
   audio. Nothing here keeps state between calls: analysis threads run it at once, each with its
   own format manager. */

namespace CategoryAnalysis
{
constexpr double loopReadSeconds = 6.0;       // decoded per loop
constexpr double oneShotReadSeconds = 1.6;    // decoded per one-shot
constexpr double shortestOpenHatSec = 0.3;    // an unmarked hat this long rings open
constexpr double longestOpenHatSec = 2.5;
constexpr int refinedFolderCount = 4;         // parent folders consulted for a sub-type
} // namespace CategoryAnalysis

/** The category that the name guess, loop flag and features agree on, or -1. audioRead false
    means the file could not be decoded; tonal means a key was found in an unnamed loop. */
SampleCategory decideCategory (SampleCategory nameCategory, bool isLoop, bool audioRead,
                               const SampleFeatures& features, double durationSec, bool tonal);

/** Turns a one-shot of category 1..8 into a sub-type by the words of its own name and up to four
    parent folders; a hat of open-hat length that no name calls closed becomes an open hat. */
SampleCategory refineCategoryFromNames (const juce::File& file, SampleCategory category, bool isLoop,
                                        double durationSec);

/** The whole chain for one file: name guess, decoded features, decision and sub-type. A file no
    reader opens, or whose read fails, gives -1. Never throws. */
SampleCategory analyseFileCategory (juce::AudioFormatManager& formats, const juce::File& file, bool isLoop);
