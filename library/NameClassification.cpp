/*
 * Sorts audio samples by the words in their file and folder names. Two routes lead from a name to
 * a decision: tokenizeName cuts it into lower-case tokens that are compared with keyword lists as
 * whole words or stems, while normaliseName keeps it as one spaced text that is searched for
 * phrases. The category and one-shot lookups try the file name first and then climb the parent
 * folders until a name decides; the top-loop and tom tests join a fixed number of names into one
 * text instead. Nothing is kept between calls.
 */
#include "library/NameClassification.h"

namespace
{
// ASCII only, independent of the C locale: bytes of 128 and above are never letters.
bool isLowerAscii (unsigned char c) noexcept { return c >= 'a' && c <= 'z'; }
bool isUpperAscii (unsigned char c) noexcept { return c >= 'A' && c <= 'Z'; }
bool isDigitAscii (unsigned char c) noexcept { return c >= '0' && c <= '9'; }

bool isAlnumAscii (unsigned char c) noexcept
{
    return isLowerAscii (c) || isUpperAscii (c) || isDigitAscii (c);
}

char toLowerAscii (unsigned char c) noexcept
{
    return (char) (isUpperAscii (c) ? c - 'A' + 'a' : c);
}

bool startsWith (std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && text.compare (0, prefix.size(), prefix) == 0;
}

// Accepts the keyword itself or its plural: "claps" fits "clap", "clapper" does not. Tokens arrive
// in lower case, so a keyword with a capital can never match.
bool isWordForm (std::string_view token, std::string_view keyword) noexcept
{
    if (! startsWith (token, keyword))
        return false;

    const auto ending = token.substr (keyword.size());
    return ending.empty() || ending == "s" || ending == "es";
}

// Allows up to four more characters after a keyword of at least four: "kickdrum" fits "kick",
// "kickdrums" with five more does not. Shorter keywords fall back to the plural rule above.
bool isStemForm (std::string_view token, std::string_view keyword) noexcept
{
    if (isWordForm (token, keyword))
        return true;

    // Short stems such as "hat" would match far too many unrelated words.
    return keyword.size() >= 4 && startsWith (token, keyword) && token.size() - keyword.size() <= 4;
}

// Compares one token with one keyword at a time. As tokenizeName splits at separators and between
// letters and digits, a keyword such as "sub 808" or "sub808" could never match.
template <typename Matcher>
bool anyTokenMatches (const NameTokens& tokens, KeywordList keywords, Matcher matches)
{
    for (const auto& token : tokens)
        for (auto keyword : keywords)
            if (matches (std::string_view (token), keyword))
                return true;

    return false;
}

// Plain, case-sensitive substring search; the phrases are ASCII, so searching the UTF-8 bytes
// finds exactly what a character search would.
bool containsAny (const juce::String& text, KeywordList phrases)
{
    const auto utf8 = text.toStdString();

    for (auto phrase : phrases)
        if (utf8.find (phrase) != std::string::npos)
            return true;

    return false;
}

// Both loop and oneShot end the search in isOneShotPath; undecided sends it on to the next folder.
enum class NameVerdict { loop, oneShot, undecided };

// Loop phrases are tested first, so a name that holds both kinds counts as a loop.
NameVerdict oneShotVerdictOf (const juce::String& name)
{
    const auto text = normaliseName (name);

    if (containsAny (text, NameKeywords::loopPhrases))
        return NameVerdict::loop;

    return hasOneShotPhrase (text) ? NameVerdict::oneShot : NameVerdict::undecided;
}

// Folders keep their full name, because a dot there starts no extension: "Vol.2 Kicks" would
// otherwise shrink to "Vol" and lose its keyword.
std::string utf8Name (const juce::File& fileOrFolder)
{
    return fileOrFolder.getFileName().toStdString();
}

std::string utf8NameWithoutExtension (const juce::File& file)
{
    return file.getFileNameWithoutExtension().toStdString();
}

// Both limits count folders from the file's own parent upwards.
constexpr int maxCategoryFolders = 6;
constexpr int maxOneShotFolders = 8;

// A drive root ("C:\") is three characters long and must never be read as a pack folder.
constexpr int shortestExaminedFolderPath = 4;
} // namespace

// The two paired conditions need a hit from each list, anywhere in the tokens and in either order;
// one half alone decides nothing.
bool namesWholeDrumLoop (const NameTokens& tokens)
{
    using namespace NameKeywords;
    auto stem = [&tokens] (KeywordList list) { return anyTokenMatchesStem (tokens, list); };
    auto word = [&tokens] (KeywordList list) { return anyTokenMatchesWord (tokens, list); };

    return stem (drumLoopStems) || word (drumLoopWords) || word (fullDrumLoopWords)
        || (word (loopKindWords) && stem (loopStems)) || (word (fullKitWords) && word (kitWords));
}

// "Kick_One-Shot" becomes " kick one shot ". The outer spaces let a phrase that begins or ends
// with a space match at the edges of the name. Characters are replaced by position, so a further
// separator needs a further space in the second string. Runs are not collapsed: "one - shot" keeps
// three spaces between its words.
juce::String normaliseName (const juce::String& name)
{
    return " " + name.toLowerCase().replaceCharacters ("_-.[](){}+&,;", "             ") + " ";
}

// Splits at every character that is not an ASCII letter or digit, and at changes of case or
// between letters and digits: "DrumLoop_120BPM" gives "drum", "loop", "120", "bpm".
NameTokens tokenizeName (std::string_view name)
{
    NameTokens tokens;
    std::string current;

    auto closeToken = [&]
    {
        if (! current.empty())
            tokens.push_back (std::move (current));

        // A moved-from string has an unspecified value, so it is emptied before the next token
        // starts.
        current.clear();
    };

    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto c = (unsigned char) name[i];

        // The bytes of accented UTF-8 letters land here too, so such a letter separates the parts
        // around it.
        if (! isAlnumAscii (c))
        {
            closeToken();
            continue;
        }

        // A non-empty token means the byte before this one was appended to it.
        if (! current.empty())
        {
            // Read from the name, not from current, which has already lost the original case.
            const auto previous = (unsigned char) name[i - 1];
            const bool nextIsLower = i + 1 < name.size() && isLowerAscii ((unsigned char) name[i + 1]);

            // The second test ends a run of capitals before its last letter when a lower-case one
            // follows: "FXLoop" splits at the L into "fx" and "loop", while "BPM" stays whole.
            if ((isLowerAscii (previous) && isUpperAscii (c))
                || (isUpperAscii (previous) && isUpperAscii (c) && nextIsLower)
                || isDigitAscii (previous) != isDigitAscii (c))
                closeToken();
        }

        current += toLowerAscii (c);
    }

    // The last token has no separator behind it to close it.
    closeToken();
    return tokens;
}

bool anyTokenMatchesWord (const NameTokens& tokens, KeywordList keywords)
{
    return anyTokenMatches (tokens, keywords, isWordForm);
}

bool anyTokenMatchesStem (const NameTokens& tokens, KeywordList keywords)
{
    return anyTokenMatches (tokens, keywords, isStemForm);
}

// The first test that matches wins, so the order of the tests is the precedence between
// categories, and moving one changes the result for names with several keywords.
SampleCategory categoryFromName (std::string_view name)
{
    using namespace NameKeywords;

    const auto tokens = tokenizeName (name);

    if (tokens.empty())
        return Category::none;

    auto stem = [&tokens] (KeywordList list) { return anyTokenMatchesStem (tokens, list); };
    auto word = [&tokens] (KeywordList list) { return anyTokenMatchesWord (tokens, list); };

    const bool loopWord = stem (loopStems);

    if (word (fillWords))
        return Category::topLoop;

    // A name that mentions two kit pieces describes a drum loop, not a single hit.
    const int kitPieces = (stem (kitKickStems) || word (kitKickWords) ? 1 : 0)
                        + (stem (kitClapStems) || word (kitClapWords) ? 1 : 0)
                        + (stem (hatStems) || word (kitHatWords) ? 1 : 0);

    if (kitPieces >= 2)
        return Category::topLoop;

    // With a drum stem present the name is not settled here and goes on to the drum tests below.
    if (word (fxOnlyWords) && ! stem (fxDrumStems))
        return Category::fx;

    const bool melodicWord = stem (melodicStems) || word (melodicWords);

    // Stands before the single drums, so a drum loop that also names one kit piece is still a
    // loop.
    if (stem (drumLoopStems) || word (drumLoopWords) || (word (loopKindWords) && loopWord))
        return Category::topLoop;

    // The bass drum pair needs both halves, and is tested ahead of bass so that a name with a bass
    // keyword as well still becomes a kick.
    if (stem (kickStems) || word (kickWords) || (stem (bassDrumStems) && word (bassDrumWords)))
        return Category::kick;

    if (stem (clapStems) || word (clapWords))
        return Category::clap;

    if (stem (hatStems) || word (hatWords))
        return Category::hiHat;

    // "Shaker Melody" is a melodic loop, not percussion.
    if (! melodicWord && (stem (percStems) || word (percWords)))
        return Category::perc;

    const bool vocalWord = stem (vocalStems) || word (vocalWords);

    // Kits abbreviate their hats ("808 Kit OH"); "Oh Yeah" stays a vocal.
    if (! melodicWord && ! vocalWord && word (hatAbbreviationWords))
        return Category::hiHat;

    // Comes after the drum tests: a name with both a clap and a vocal keyword is a clap.
    if (vocalWord)
        return Category::vocal;

    if (stem (bassStems) || word (bassWords))
        return Category::bass;

    if (stem (synthStems) || word (synthWords))
        return Category::synth;

    if (stem (fxStems) || word (fxWords))
        return Category::fx;

    // A last resort for the full-kit and full-loop words, which give way to any more specific
    // category above.
    if (namesWholeDrumLoop (tokens))
        return Category::topLoop;

    return Category::none;
}

// Refines a category already found. One without a case here, or without a matching keyword in the
// name, comes back unchanged.
SampleCategory subtypeFromName (std::string_view name, SampleCategory category)
{
    using namespace NameKeywords;

    const auto tokens = tokenizeName (name);
    auto stem = [&tokens] (KeywordList list) { return anyTokenMatchesStem (tokens, list); };
    auto word = [&tokens] (KeywordList list) { return anyTokenMatchesWord (tokens, list); };

    switch (category)
    {
        case Category::clap:
            // "Snare & Clap" stays a clap.
            if ((stem (snareStems) || word (snareWords)) && ! stem (snareBlockingClapStems))
                return Category::snare;
            break;

        case Category::hiHat:
            if (stem (openHatStems) || word (openHatWords))
                return Category::openHat;
            break;

        case Category::perc:
            if (stem (shakerStems) || word (shakerWords))
                return Category::shaker;
            break;

        case Category::bass:
            if (stem (subBassStems) || word (subBassWords))
                return Category::sub808;
            break;

        case Category::synth:
            if (stem (padChordStems) || word (padChordWords))
                return Category::padChord;
            break;

        case Category::fx:
            if (stem (riserImpactStems))
                return Category::riserImpact;
            break;

        default:
            break;
    }

    return category;
}

SampleCategory categoryFromPath (const juce::File& file)
{
    const auto fromFileName = categoryFromName (utf8NameWithoutExtension (file));

    // Relies on Category::none being negative and on real categories starting at zero.
    if (fromFileName >= 0)
        return fromFileName;

    auto folder = file.getParentDirectory();

    for (int i = 0; i < maxCategoryFolders; ++i)
    {
        const auto fromFolder = categoryFromName (utf8Name (folder));

        if (fromFolder >= 0)
            return fromFolder;

        const auto parent = folder.getParentDirectory();

        // A root is its own parent, which ends the climb before the folder limit.
        if (parent == folder)
            break;

        folder = parent;
    }

    return Category::none;
}

// The file name and its two nearest folders form one text, so a pair of keywords may be split
// between them, and no name outranks another.
bool isTopLoopPath (const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    const auto text = file.getFileNameWithoutExtension() + " " + parent.getFileName() + " "
                    + parent.getParentDirectory().getFileName();
    const auto tokens = tokenizeName (text.toStdString());

    return anyTokenMatchesStem (tokens, NameKeywords::topLoopStems)
        || anyTokenMatchesWord (tokens, NameKeywords::topLoopWords)
        || namesWholeDrumLoop (tokens);
}

// Looks no further than the file's own folder.
bool isTomPath (const juce::File& file)
{
    const auto text = file.getFileNameWithoutExtension() + " " + file.getParentDirectory().getFileName();
    const auto tokens = tokenizeName (text.toStdString());
    return anyTokenMatchesStem (tokens, NameKeywords::tomStems) || anyTokenMatchesWord (tokens, NameKeywords::tomWords);
}

// Expects text from normaliseName; the two phrase tests at the end take a raw name and normalise
// it themselves.
bool hasOneShotPhrase (const juce::String& normalisedText)
{
    return containsAny (normalisedText, NameKeywords::oneShotPhrases);
}

// A one-shot folder inside a loop folder gives true, the reverse false. Without any verdict the
// answer is false.
bool isOneShotPath (const juce::File& file)
{
    // The nearest name that speaks of either a loop or a one-shot decides.
    const auto fromFileName = oneShotVerdictOf (file.getFileNameWithoutExtension());

    if (fromFileName != NameVerdict::undecided)
        return fromFileName == NameVerdict::oneShot;

    auto folder = file.getParentDirectory();

    for (int i = 0; i < maxOneShotFolders; ++i)
    {
        if (folder.getFullPathName().length() < shortestExaminedFolderPath)
            break;

        const auto fromFolder = oneShotVerdictOf (folder.getFileName());

        if (fromFolder != NameVerdict::undecided)
            return fromFolder == NameVerdict::oneShot;

        const auto parent = folder.getParentDirectory();

        if (parent == folder)
            break;

        folder = parent;
    }

    return false;
}

bool hasOddMeterPhrase (const juce::String& name)
{
    return containsAny (normaliseName (name), NameKeywords::oddMeterPhrases);
}

bool hasMelodicPhrase (const juce::String& name)
{
    return containsAny (normaliseName (name), NameKeywords::melodicPhrases);
}
