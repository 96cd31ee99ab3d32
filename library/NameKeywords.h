#pragma once

#include <initializer_list>
#include <string_view>

/** An ordered list of lower-case ASCII words; order inside a list never changes a result. */
using KeywordList = std::initializer_list<std::string_view>;

/** Every word and phrase that file-name classification looks for, kept once so that the
    classifier and its tests read the same data. */
namespace NameKeywords
{
// Loop and kit words, checked before any single category.
extern const KeywordList loopStems;
extern const KeywordList fillWords;
extern const KeywordList kitKickStems;
extern const KeywordList kitKickWords;
extern const KeywordList kitClapStems;
extern const KeywordList kitClapWords;
extern const KeywordList kitHatWords;
extern const KeywordList fxOnlyWords;
extern const KeywordList fxDrumStems;
extern const KeywordList melodicStems;
extern const KeywordList melodicWords;
extern const KeywordList drumLoopStems;
extern const KeywordList drumLoopWords;
extern const KeywordList loopKindWords;

// One list pair per category, in the order the classifier tries them.
extern const KeywordList kickStems;
extern const KeywordList kickWords;
extern const KeywordList bassDrumStems;
extern const KeywordList bassDrumWords;
extern const KeywordList clapStems;
extern const KeywordList clapWords;
extern const KeywordList hatStems;
extern const KeywordList hatWords;
extern const KeywordList percStems;
extern const KeywordList percWords;
extern const KeywordList vocalStems;
extern const KeywordList vocalWords;
extern const KeywordList bassStems;
extern const KeywordList bassWords;
extern const KeywordList synthStems;
extern const KeywordList synthWords;
extern const KeywordList fxStems;
extern const KeywordList fxWords;
extern const KeywordList hatAbbreviationWords;   // only without a melodic or vocal word
extern const KeywordList fullDrumLoopWords;      // after every single category: a whole drum loop
extern const KeywordList fullKitWords;           // with a kit word: a whole drum loop
extern const KeywordList kitWords;
extern const KeywordList tomStems;               // toms stay PERC whatever their audio
extern const KeywordList tomWords;

// Sub-types.
extern const KeywordList snareStems;
extern const KeywordList snareWords;
extern const KeywordList snareBlockingClapStems;
extern const KeywordList openHatStems;
extern const KeywordList openHatWords;
extern const KeywordList closedHatStems;
extern const KeywordList closedHatWords;
extern const KeywordList shakerStems;
extern const KeywordList shakerWords;
extern const KeywordList subBassStems;
extern const KeywordList subBassWords;
extern const KeywordList padChordStems;
extern const KeywordList padChordWords;
extern const KeywordList riserImpactStems;

// Top loops.
extern const KeywordList topLoopStems;
extern const KeywordList topLoopWords;

// Phrases searched as plain substrings of a normalised name (spaces are part of a phrase).
extern const KeywordList loopPhrases;
extern const KeywordList oneShotPhrases;
extern const KeywordList oddMeterPhrases;
extern const KeywordList melodicPhrases;

// Substrings of a lower-cased, not normalised, file and folder name that mark a loop.
extern const KeywordList loopFileMarkers;
} // namespace NameKeywords
