#pragma once

#include "library/NameKeywords.h"
#include "library/SampleCategory.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

/* Classification of samples by the words in their file and folder names. Everything here is
   pure: path functions only take names apart and never touch the disk, so any thread may call
   them. Byte-string arguments are the UTF-8 form of a name (file name without extension, or a
   folder's name). */

using NameTokens = std::vector<std::string>;

/** " " + the lower-cased name with each of _-.[](){}+&,; turned into a space + " ". */
juce::String normaliseName (const juce::String& name);

/** Splits a name into lower-case ASCII words at separators, lower-to-upper case steps, the end of
    an upper-case run before a lower-case letter, and letter-digit boundaries. Bytes of 128 and
    above are separators. */
NameTokens tokenizeName (std::string_view name);

/** Some token is a keyword, or a keyword + "s" or + "es". */
bool anyTokenMatchesWord (const NameTokens& tokens, KeywordList keywords);

/** As anyTokenMatchesWord, and also a token that begins with a keyword of at least 4 characters
    and is at most 4 characters longer than it. */
bool anyTokenMatchesStem (const NameTokens& tokens, KeywordList keywords);

/** The category a name speaks of: 0..3 or 5..9, or -1. Never PERC 2 or a sub-type. */
SampleCategory categoryFromName (std::string_view name);

/** The sub-type a name gives to a category, or the category unchanged. */
SampleCategory subtypeFromName (std::string_view name, SampleCategory category);

/** The file's own name first, then up to six parent folders, nearest first; -1 when none speaks. */
SampleCategory categoryFromPath (const juce::File& file);

/** The words name a whole drum loop: a breakbeat, an amen, a beat, a groove, a drum or full loop,
    a full kit. */
bool namesWholeDrumLoop (const NameTokens& tokens);

/** The file, its folder or the folder above call it a top loop or a whole drum loop. */
bool isTopLoopPath (const juce::File& file);

/** The file or its folder names a tom, which sounds like a kick but belongs with percussion. */
bool isTomPath (const juce::File& file);

/** An already normalised text contains a one-shot phrase. */
bool hasOneShotPhrase (const juce::String& normalisedText);

/** The file or one of its folders calls it a one-shot, and no nearer name calls it a loop. */
bool isOneShotPath (const juce::File& file);

/** The name speaks of a time signature other than 4/4 (6-8, 12_8, ...). */
bool hasOddMeterPhrase (const juce::String& name);

/** The name speaks of chords, melodies, keys, vocals and the like. */
bool hasMelodicPhrase (const juce::String& name);
