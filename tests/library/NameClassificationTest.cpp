/*
 * Checks how sample names become words, and how those words decide categories, sub-types, loop and
 * one-shot flags and lane match scores. The tests are mostly tables that run row by row through
 * one function and print the failing name. Some tables pass bare names, while the path tables go
 * through packFile so that folder names count as well. The closing test feeds random bytes through
 * the same functions and checks invariants instead of exact answers.
 */
#include "library/NameClassification.h"

#include <gtest/gtest.h>

namespace
{
// Short paths let a folder climb run on into the made-up folder and the temp directory above it.
// Those names therefore take part in the path tests and must not contain a keyword.
juce::File packFile (const juce::String& relativePath)
{
    // Only names are examined: nothing here is created on disk.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("quillmoth-names-never-created")
        .getChildFile (relativePath);
}

struct NameCase
{
    const char* name;
    SampleCategory expected;
};
} // namespace

// Each separator turns into exactly one space and one more is added at both ends, so the result is
// two characters longer than these inputs: "Kick_-Deep" goes from 10 to 12, and an empty name
// becomes two spaces. The padding lets a phrase written with spaces around it match at the very
// start or end of a name. A slash is kept.
TEST (NameNormalising, lowerCasesAndSpacesSeparatorsWithoutCollapsing)
{
    EXPECT_EQ (normaliseName ("Kick_-Deep"), " kick  deep ");
    EXPECT_EQ (normaliseName ("A[b](c){d}+e&f,g;h.i"), " a b  c  d  e f g h i ");
    EXPECT_EQ (normaliseName ("6/8"), " 6/8 ");
    EXPECT_EQ (normaliseName (""), "  ");
}

// A run of capitals gives its last letter to the lower-case word that follows, so "HHOpen" splits
// into "hh" and "open", while "KICK" stays whole. Digits and letters part in both directions, and
// names made only of separators give an empty list, not empty words.
TEST (NameTokens, splitAtCaseDigitAndSeparatorBoundaries)
{
    const std::vector<std::pair<const char*, NameTokens>> cases {
        { "kickDrum", { "kick", "drum" } },
        { "HHOpen", { "hh", "open" } },
        { "808Bass", { "808", "bass" } },
        { "Kick01", { "kick", "01" } },
        { "KICK", { "kick" } },
        { "Deep House_Kick-02.v3", { "deep", "house", "kick", "02", "v", "3" } },
        { "kick\xc3\xa9snare", { "kick", "snare" } },   // bytes of 128 and above separate
        { "\xe2\x80\x94\xc3\xa9", {} },
        { "__--  ", {} },
        { "", {} },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (tokenizeName (name), expected) << name;
}

TEST (NameTokens, stemsReachFourLettersFurtherAndShortStemsOnlyPlurals)
{
    // The two stems differ in length because the rule does: "kick" may be followed by up to four
    // more letters, whereas "hat" accepts only the endings "s" and "es".
    const KeywordList kick { "kick" }, hat { "hat" };

    for (auto token : { "kick", "kicks", "kickes", "kickdrum", "kicking" })
        EXPECT_TRUE (anyTokenMatchesStem ({ token }, kick)) << token;

    // "kickdrum" is the stem plus four letters and passes; "kickdrums" has five and fails.
    // "bigkick" fails because a token has to begin with the stem.
    EXPECT_FALSE (anyTokenMatchesStem ({ "kickdrums" }, kick));
    EXPECT_FALSE (anyTokenMatchesStem ({ "bigkick" }, kick));

    for (auto token : { "hat", "hats", "hates" })
        EXPECT_TRUE (anyTokenMatchesStem ({ token }, hat)) << token;

    // "hatch" is only two letters longer than "hat", as "hates" is, so the ending decides here and
    // not the length.
    EXPECT_FALSE (anyTokenMatchesStem ({ "hatch" }, hat));
    // Word matching is stricter than stem matching but still accepts the plural.
    EXPECT_TRUE (anyTokenMatchesWord ({ "kicks" }, kick));
    EXPECT_FALSE (anyTokenMatchesWord ({ "kicking" }, kick));
    EXPECT_FALSE (anyTokenMatchesWord ({}, kick));
}

TEST (CategoryFromName, namesFromPacks)
{
    // Many rows set two rules against each other, so changing the order of the steps shows up
    // here. "Top" by itself gives none while "Top Loop" gives a top loop: the word needs its
    // partner. Names that yield no tokens, such as the empty one, end as none.
    const NameCase cases[] = {
        { "Kick & Snare Loop", Category::topLoop },   // two kit pieces
        { "Snare Roll", Category::topLoop },
        { "Fill 03", Category::topLoop },
        { "808 Kick", Category::kick },               // kick comes before the bass words
        { "Sub Bass", Category::bass },
        { "Bass Drum", Category::kick },
        { "FX Kick", Category::kick },                // a drum word silences the fx words
        { "FX Downer", Category::fx },
        { "Top Loop", Category::topLoop },
        { "Drum Loop 124", Category::topLoop },
        { "DrumLoop_Funky", Category::topLoop },
        { "Top", Category::none },
        { "Shaker Melody", Category::synth },         // a melodic word blocks PERC
        { "Shaker 04", Category::perc },
        { "oh_02", Category::hiHat },
        { "Open Hat", Category::hiHat },
        { "HHOpen", Category::hiHat },
        { "kickDrum_01", Category::kick },
        { "Vox Chop", Category::vocal },
        { "Reese 3", Category::bass },
        { "Deep Keys", Category::synth },
        { "Vinyl Crackle", Category::fx },
        { "Untitled 7", Category::none },
        { "", Category::none },
        { "_-.[]", Category::none },
        { "\xc3\xa9\xc3\xa8", Category::none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (categoryFromName (c.name), c.expected) << c.name;
}

TEST (CategoryFromName, everyKeywordOnItsOwnGivesItsCategory)
{
    using namespace NameKeywords;
    // A word added to one of these lists is tested without further work, but a new list has to be
    // entered here by hand with its category.
    const std::pair<KeywordList, SampleCategory> lists[] = {
        { fillWords, Category::topLoop },     { drumLoopStems, Category::topLoop },
        { drumLoopWords, Category::topLoop }, { kickStems, Category::kick },
        { kickWords, Category::kick },        { clapStems, Category::clap },
        { clapWords, Category::clap },        { hatStems, Category::hiHat },
        { hatWords, Category::hiHat },        { percStems, Category::perc },
        { percWords, Category::perc },        { vocalStems, Category::vocal },
        { vocalWords, Category::vocal },      { bassStems, Category::bass },
        { bassWords, Category::bass },        { synthStems, Category::synth },
        { synthWords, Category::synth },      { fxStems, Category::fx },
        { fxWords, Category::fx },            { fxOnlyWords, Category::fx },
        { hatAbbreviationWords, Category::hiHat }, { fullDrumLoopWords, Category::topLoop },
    };

    // A keyword shadowed by an earlier step would show up here.
    for (const auto& [list, expected] : lists)
        for (auto keyword : list)
            EXPECT_EQ (categoryFromName (keyword), expected) << keyword;
}

TEST (CategoryFromName, theAbbreviationsAndWordsRealKitsUse)
{
    // Invented names in the habits of real kits: the category and sub-type a producer expects.
    using namespace Category;
    // The columns are name, category and sub-type; where the last two are equal, nothing in the
    // name refines the category. Loop words such as "Groove" or "Beat" give way to a named
    // instrument, so "Bass Groove" is bass and "Kick Beat 01" a kick. The hat abbreviations give
    // way too: "808 Kit OH" is an open hat, but "Oh Yeah" is a vocal.
    const std::tuple<const char*, SampleCategory, SampleCategory> cases[] = {
        { "SN_02", clap, snare },               { "sn_zome", clap, snare },
        { "Kit4 SN Tight", clap, snare },       { "Snap_03", perc, perc },          // "snap" is not "sn"
        { "Finger Snaps", perc, perc },         { "hhopen_01", hiHat, openHat },
        { "hhclosed_04", hiHat, hiHat },        { "closehihat3", hiHat, hiHat },
        { "openhihat 2", hiHat, openHat },      { "HH_Tight", hiHat, hiHat },
        { "808 Kit OH", hiHat, openHat },       { "Vinyl Kit CH 2", hiHat, hiHat },
        { "Oh Yeah", vocal, vocal },            { "CH Synth", synth, synth },
        { "Tom_Low_02", perc, perc },           { "floortom 1", perc, perc },
        { "Rack 3", perc, perc },               { "RackTom_Hi", perc, perc },
        { "Amen Break 136", topLoop, topLoop }, { "Breakbeat_170", topLoop, topLoop },
        { "Funk Beat 95", topLoop, topLoop },   { "Groove 04", topLoop, topLoop },
        { "Full Kit 120", topLoop, topLoop },   { "Drum Loop 90", topLoop, topLoop },
        { "Bass Groove", bass, bass },          { "Perc Groove 2", perc, perc },
        { "Kick Beat 01", kick, kick },         { "Snappy Clap", clap, clap },
    };

    for (const auto& [name, category, subtype] : cases)
    {
        EXPECT_EQ (categoryFromName (name), category) << name;
        // The expected category is passed in, not the computed one, so a wrong category above does
        // not also distort this check.
        EXPECT_EQ (subtypeFromName (name, category), subtype) << name;
    }
}

TEST (SubtypeFromName, refinesOnlyItsOwnCategory)
{
    // The given category acts as a gate. "Snare" refines clap to snare, but under kick or none the
    // category comes back unchanged, as it does for an empty name.
    const std::tuple<const char*, SampleCategory, SampleCategory> cases[] = {
        { "Open Hat", Category::hiHat, Category::openHat },
        { "HH_OH_3", Category::hiHat, Category::openHat },
        { "Closed Hat", Category::hiHat, Category::hiHat },
        { "Snare 01", Category::clap, Category::snare },
        { "SD hard", Category::clap, Category::snare },
        { "Snare Clap", Category::clap, Category::clap },   // both words: stays a clap
        { "Shaker 2", Category::perc, Category::shaker },
        { "Sub 808", Category::bass, Category::sub808 },
        { "Warm Pads", Category::synth, Category::padChord },
        { "Chord Stab", Category::synth, Category::padChord },
        { "Riser 8 bars", Category::fx, Category::riserImpact },
        { "Open Hat", Category::clap, Category::clap },     // not a hat category
        { "Snare", Category::kick, Category::kick },
        { "Snare", Category::none, Category::none },
        { "", Category::hiHat, Category::hiHat },
    };

    for (const auto& [name, category, expected] : cases)
        EXPECT_EQ (subtypeFromName (name, category), expected) << name << " / " << category;
}

TEST (CategoryCodes, parentsDisplayNamesAndMatchScores)
{
    // Codes 10 to 15 are sub-types that fold into a parent. The other codes listed return
    // themselves, even out-of-range ones such as 16 or -7, so a caller gets its own value back and
    // no error code.
    const std::pair<SampleCategory, SampleCategory> parents[] = {
        { 10, 1 }, { 11, 2 }, { 12, 3 }, { 13, 5 }, { 14, 6 }, { 15, 8 },
        { 0, 0 }, { 4, 4 }, { 9, 9 }, { -1, -1 }, { 16, 16 }, { -7, -7 },
    };

    for (const auto& [code, parent] : parents)
        EXPECT_EQ (parentCategory (code), parent) << code;

    EXPECT_EQ (categoryDisplayName (Category::hiHat), "HI-HAT");
    EXPECT_EQ (categoryDisplayName (Category::perc), "PERC");
    EXPECT_EQ (categoryDisplayName (Category::riserImpact), "RISER / IMPACT");
    EXPECT_EQ (categoryDisplayName (-1), "");
    EXPECT_EQ (categoryDisplayName (16), "");

    // The columns are lane, wanted sub-type, row category and score. A wanted value of 0 asks for
    // no particular sub-type. A score of 2 is a full fit, 1 means the right category without the
    // wanted sub-type, and 0 no fit. The sharing between lanes 3 and 4 runs one way: lane 4 takes
    // rows of category 3, but lane 3 refuses category 4. Equal codes are not enough either, since
    // -1 against -1 scores 0.
    const std::tuple<SampleCategory, SampleCategory, SampleCategory, int> scores[] = {
        { 1, 10, 1, 1 },   // wants snare, plain clap row
        { 1, 10, 10, 2 },
        { 1, 0, 10, 2 },   // a clap lane takes snares
        { 1, 0, 1, 2 },
        { 4, 0, 12, 2 },   // PERC 2 takes shakers
        { 4, 0, 3, 2 },
        { 3, 0, 4, 0 },
        { 2, 11, 3, 0 },
        { 0, 0, 5, 0 },
        { 5, 0, -1, 0 },   // an unidentified row fits no lane
        { -1, 0, -1, 0 },
    };

    for (const auto& [lane, wanted, row, expected] : scores)
        EXPECT_EQ (categoryMatchScore (lane, wanted, row), expected) << lane << "/" << wanted << "/" << row;
}

TEST (CategoryFromPath, fileNameFirstThenNearestFolder)
{
    // Folders are consulted only when the file name gives no category, and the nearest one with a
    // keyword wins: "Sample 01" says nothing, so "Kicks" decides before "Snares". In the long path
    // "f" is the first folder up and "Kicks" the seventh; without "f" it is the sixth and still
    // counts.
    const std::pair<const char*, SampleCategory> cases[] = {
        { "Kicks/Snare 01.wav", Category::clap },
        { "Snares/Kicks/Sample 01.wav", Category::kick },
        { "Vocals/Bass/Deep/Sample.wav", Category::bass },
        { "Kicks/a/b/c/d/e/f/Sample.wav", Category::none },   // seventh folder up is not read
        { "Kicks/a/b/c/d/e/Sample.wav", Category::kick },
        { "Misc/\xc3\xa9\xc3\xa9.wav", Category::none },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (categoryFromPath (packFile (path)), expected) << path;

    // Directly under the root there is no named folder to fall back on, so the climb has to end
    // there with none.
    EXPECT_EQ (categoryFromPath (juce::File ("/Sample.wav")), Category::none);
}

TEST (TopLoopPath, topAndWholeDrumLoopNamesOfFileFolderAndGrandparent)
{
    // Only the file name, its folder and the folder above that are read, so "Top Loops" counts
    // above "128" but not above "128/Extra". "Stop Loop" shows that "top" inside another word does
    // not match, and a "Loops" folder is not enough without a drum loop word.
    const std::pair<const char*, bool> cases[] = {
        { "Top 01.wav", true },
        { "TopLoop_124.wav", true },
        { "Tops/Groove 3.wav", true },
        { "Top Loops/128/Groove 3.wav", true },
        { "Top Loops/128/Extra/Shuffle 3.wav", false },
        { "Percussion/Stop Loop.wav", false },
        // Whole drum loops reach the top loop lane without the word "top".
        { "Loops/Amen Break 136.wav", true },
        { "Breaks/Funky 01.wav", true },
        { "Beats/Boom Bap 90.wav", true },
        { "Loops/Drum Loop 01.wav", true },
        { "Loops/Full Kit 120.wav", true },
        { "Grooves/Latin 3.wav", true },
        { "Loops/Synth 01.wav", false },
        { "Loops/Hats 124.wav", false },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (isTopLoopPath (packFile (path)), expected) << path;
}

TEST (OneShotPhrases, wholeWordsWhereTheyHaveSpaces)
{
    const std::pair<const char*, bool> cases[] = {
        { "Kick One Shot", true },
        { "Perc_One-Hit", true },
        { "oneshot 2", true },
        { "Hits", true },
        { "Snare Shot", true },
        { "hits2", false },
        { "shotgun", false },
        { "Kick", false },
    };

    // The phrase search expects a normalised name: "Perc_One-Hit" becomes " perc one hit ", where
    // the phrase can be found, while "hits2" stays one word and does not match.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (hasOneShotPhrase (normaliseName (name)), expected) << name;
}

TEST (OneShotPath, nearestLoopOrOneShotNameDecides)
{
    // The file name is judged first and then the folders upwards, stopping at the first loop or
    // one-shot word, so "Loops" directly above the file beats "One Shots" further up. Eight
    // folders are read: in the longest path "h" is the first and "One Shots" the ninth. With no
    // such word at all the answer is false.
    const std::pair<const char*, bool> cases[] = {
        { "Loops/One Shots/Kick.wav", true },
        { "One Shots/Loops/Kick.wav", false },
        { "One Shots/Kick Loop.wav", false },
        { "One Shots/Kick LP.wav", false },
        { "Loops/Kick One Shot.wav", true },
        { "One Shots/a/b/c/d/e/f/g/h/Kick.wav", false },   // ninth folder up is not read
        { "One Shots/a/b/c/d/e/f/g/Kick.wav", true },
        { "Drums/Kick.wav", false },
    };

    for (const auto& [path, expected] : cases)
        EXPECT_EQ (isOneShotPath (packFile (path)), expected) << path;

    EXPECT_FALSE (isOneShotPath (juce::File ("/Kick.wav")));
}

TEST (NamePhrases, oddMeterAndMelodic)
{
    // The meter must stand as whole numbers split by a separator that normalising turns into a
    // space. "16 8 Bars" contains "6 8" but fails because of the digit before it, and "6/8" fails
    // because the slash is kept.
    const std::pair<const char*, bool> meters[] = {
        { "Groove 6-8", true }, { "Shuffle_6_8_loop", true }, { "12-8 Perc", true },
        { "Waltz (3-4)", true }, { "Groove 6/8", false }, { "4-4 Beat", false }, { "16 8 Bars", false },
    };

    for (const auto& [name, expected] : meters)
        EXPECT_EQ (hasOddMeterPhrase (name), expected) << name;

    // Some words match only whole, others also as a beginning: "Lead_128" counts and "Leader" does
    // not, yet "Stabby" is accepted.
    const std::pair<const char*, bool> melodic[] = {
        { "Chord Loop", true }, { "Lead_128", true }, { "Warm Pads", true }, { "Stabby Loop", true },
        { "Melodic Top", true }, { "Sax Riff", true }, { "Leader", false }, { "Synthwave Drums", false },
        { "Kick Loop", false }, { "Popcorn", false },
    };

    for (const auto& [name, expected] : melodic)
        EXPECT_EQ (hasMelodicPhrase (name), expected) << name;
}

TEST (NameTokens, arbitraryBytesGiveLowerCaseAsciiWordsAndValidCategories)
{
    // The fixed seed produces the same 2000 names on each run, so a failure can be repeated.
    juce::Random random (11);

    for (int n = 0; n < 2000; ++n)
    {
        // Lengths run from 0 to 39, which leaves room for empty names.
        std::string name ((size_t) random.nextInt (40), ' ');

        for (auto& c : name)
            c = (char) random.nextInt (256);

        for (const auto& token : tokenizeName (name))
        {
            ASSERT_FALSE (token.empty());

            for (auto c : token)
                ASSERT_TRUE ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << token;
        }

        const auto category = categoryFromName (name);
        // The code perc2 lies inside the range 0 to 9 but must not come from a name; names with
        // percussion words give perc.
        EXPECT_TRUE (category == Category::none || (category >= 0 && category <= 9 && category != Category::perc2));

        // Whatever sub-type a name selects has to lead back to the category it was asked for: for
        // 1 the result may be 1 or 10, and both have parent 1.
        for (SampleCategory parent = 0; parent <= 9; ++parent)
            EXPECT_EQ (parentCategory (subtypeFromName (name, parent)), parent);
    }
}
