/*
 * Decides a sample's category by weighing what its path suggests against what its decoded start
 * sounds like. Control runs from an exception barrier into the analysis, which takes the name
 * category, opens and reads the file, measures features where the name alone is not enough, and
 * applies separate rules for loops, named one-shots and unnamed one-shots. A last pass over the
 * file and folder names can narrow a one-shot to a subtype. A file that cannot be opened or read
 * ends as none, whatever its name says.
 */
#include "library/CategoryDecision.h"

#include "library/AnalysisNumerics.h"
#include "library/AudioFileOpening.h"
#include "library/KeyDetection.h"
#include "library/NameClassification.h"
#include "library/SamplePreparation.h"

#include <algorithm>

using namespace AnalysisNumerics;

namespace
{
// A named loop keeps its category only while its spectrum agrees; most contradictions fall back to
// topLoop. A loop named kick with a lowShare of 0.1 becomes topLoop, for example. Only the none
// case reads tonal, which is why analyse asks for the key test just there.
SampleCategory decideLoop (SampleCategory nameCategory, const SampleFeatures& f, bool tonal)
{
    switch (nameCategory)
    {
        case Category::kick:
            return f.lowShare >= 0.2 && f.airShare <= 0.3 && f.highShare <= 0.55 ? Category::kick : Category::topLoop;
        case Category::clap:
            return f.highShare >= 0.18 && f.lowShare <= 0.3 ? Category::clap : Category::topLoop;
        case Category::hiHat:
            return f.airShare >= 0.18 && f.lowShare <= 0.15 ? Category::hiHat : Category::topLoop;
        case Category::perc:
            return f.lowMidShare >= 0.65 && f.airShare <= 0.06 ? Category::bass : Category::perc;
        case Category::bass:
            return f.lowMidShare >= 0.3 ? Category::bass : Category::topLoop;
        case Category::vocal:
            if (f.lowShare >= 0.6 || (f.airShare >= 0.55 && f.lowShare <= 0.08))
                return Category::topLoop;
            return Category::vocal;
        // Order matters: with airShare 0.5 and lowShare 0.05 a tonal loop is still a hiHat,
        // because the air test precedes the tonal one.
        case Category::none:
            if (f.lowMidShare >= 0.6 && f.airShare <= 0.06)
                return Category::bass;
            if (f.airShare >= 0.45 && f.lowShare <= 0.08)
                return Category::hiHat;
            if (tonal && f.lowShare < 0.35)
                return Category::synth;
            return Category::topLoop;
        default:
            return nameCategory;
    }
}

SampleCategory decideNamedOneShot (SampleCategory nameCategory, const SampleFeatures& f)
{
    // A kick name gives way only to a sound that is at least half air with almost no lows.
    if (nameCategory == Category::kick)
        return f.airShare >= 0.5 && f.lowShare <= 0.05 ? Category::hiHat : Category::kick;

    // The range test relies on the order of the enumerators from clap to perc; a category inserted
    // between them would come under this rule as well.
    if (nameCategory >= Category::clap && nameCategory <= Category::perc
        && f.isKickLike() && f.lowShare >= 0.6 && f.airShare <= 0.03)
        return Category::kick;

    return nameCategory;
}

// The first matching rule wins, so the tests run from distinctive sounds to broad leftovers, and
// moving one changes results for sounds that satisfy several.
SampleCategory decideUnnamedOneShot (const SampleFeatures& f, double durationSec)
{
    if (f.isKickLike())
        return Category::kick;

    // With highShare 0.6, airShare 0.36 and lowShare 0.02, both this test (0.36 >= 0.33) and the
    // clap test below (0.36 < 0.361) can pass; being first, hiHat takes it.
    if (f.airShare >= 0.3 && f.lowShare <= 0.05 && f.decaySec <= 1.2 && f.airShare >= 0.55 * f.highShare)
        return Category::hiHat;

    if (f.lowShare <= 0.3 && f.highShare >= 0.3 && f.airShare < 0.6 * f.highShare + 0.001
        && f.decaySec >= 0.03 && f.decaySec <= 1.0)
        return Category::clap;

    // Long activity and slow decay are both required, so a short low hit moves on to the
    // percussion test.
    if (f.lowMidShare >= 0.45 && f.airShare <= 0.08 && f.lowMidShare >= 0.7 && f.activeSec >= 0.7
        && f.decaySec >= 0.5)
        return Category::bass;

    if (f.decaySec <= 1.0 && f.activeSec <= 2.0 && f.lowShare <= 0.65 && ! f.isKickLike() && f.activeSec >= 0.03)
        return Category::perc;

    if (f.isBassLike() && f.activeSec >= 0.25)
        return Category::bass;

    if (f.activeSec >= 1.2)
        return Category::fx;

    // Nothing matched, so the file's length decides: a click active for 0.02 s is perc in a 1.5 s
    // file and fx in a 3 s one.
    return durationSec < 2.0 ? Category::perc : Category::fx;
}

bool namesClosedHat (const std::string& name)
{
    const auto tokens = tokenizeName (name);
    return anyTokenMatchesStem (tokens, NameKeywords::closedHatStems)
        || anyTokenMatchesWord (tokens, NameKeywords::closedHatWords);
}

/** The file's own name, then its folders nearest first, stopping at the drive root. */
std::vector<std::string> namesNearestFirst (const juce::File& file)
{
    std::vector<std::string> names { file.getFileNameWithoutExtension().toStdString() };
    auto folder = file.getParentDirectory();

    for (int i = 0; i < CategoryAnalysis::refinedFolderCount; ++i)
    {
        names.push_back (folder.getFileName().toStdString());
        const auto parent = folder.getParentDirectory();

        // JUCE returns the root itself as the root's parent; without this stop its name would be
        // added again on each remaining pass.
        if (parent == folder)
            break;

        folder = parent;
    }

    return names;
}

// For these categories analyse skips the measurement and passes features with only valid set. The
// loop rules can take that for synth and fx because their default case returns the name category
// without reading a share.
bool trustsNameWithoutAudio (SampleCategory nameCategory, bool isLoop)
{
    return nameCategory == Category::synth || nameCategory == Category::fx || (isLoop && nameCategory >= Category::topLoop);
}

/** The features of the decoded start of a file; with keyTest, tonal tells whether a key was found. */
SampleFeatures measureStart (const juce::AudioBuffer<float>& audio, unsigned int fileChannels, double sampleRate,
                             bool keyTest, bool& tonal)
{
    const int count = audio.getNumSamples();
    std::vector<float> mono ((size_t) count);
    const auto* left = audio.getReadPointer (0);
    // Needs a buffer of two channels even for a mono file, which analyse allocates.
    const auto* right = audio.getReadPointer (1);

    // A mono file uses the left channel alone, others the mean of the first two: 0.5 and 0.1 give
    // 0.3. Further channels are ignored.
    for (int i = 0; i < count; ++i)
        mono[(size_t) i] = fileChannels < 2 ? (float) finiteOrZero (left[i])
                                            : (float) finiteOrZero (((double) left[i] + right[i]) * 0.5);

    const auto features = extractSampleFeatures (mono.data(), count, sampleRate);

    // When the test is skipped, tonal keeps the caller's value, so it must be initialised before
    // the call.
    if (keyTest && features.valid)
    {
        const float* channels[] = { mono.data() };
        tonal = detectKey (channels, 1, count, sampleRate, false).valid;
    }
    return features;
}

SampleCategory analyse (juce::AudioFormatManager& formats, const juce::File& file, bool isLoop)
{
    const auto nameCategory = categoryFromPath (file);
    bool tonal = false, audioRead = false;
    double durationSec = 0.0;
    SampleFeatures features;

    if (const auto opened = openForDecoding (formats, file); opened.refusal == DecodeRefusal::none)
    {
        const auto& reader = opened.reader;
        durationSec = (double) reader->lengthInSamples / reader->sampleRate;

        // A trusted name needs no features, but a probe still tells a file with nothing
        // decodable, which the loader would refuse.
        const auto readSeconds = trustsNameWithoutAudio (nameCategory, isLoop) ? SamplePreparation::shortestShortReadSec
                               : isLoop                                ? CategoryAnalysis::loopReadSeconds
                                                                       : CategoryAnalysis::oneShotReadSeconds;
        // The int cast fits because openForDecoding has already refused lengths above 26460000
        // frames.
        juce::AudioBuffer<float> audio (2, (int) std::min<int64_t> (reader->lengthInSamples,
                                                                    truncToInt64 (reader->sampleRate * readSeconds)));
        const auto outcome = readFromStart (*reader, file, audio);
        audioRead = outcome != StartReadOutcome::failed;

        // The loader keeps only what a stopped decoder gave, so the length is judged the same way.
        if (outcome == StartReadOutcome::shortened)
            durationSec = audio.getNumSamples() / reader->sampleRate;

        if (audioRead && trustsNameWithoutAudio (nameCategory, isLoop))
            features.valid = true;
        else if (audioRead)
            features = measureStart (audio, reader->numChannels, reader->sampleRate,
                                     isLoop && nameCategory == Category::none, tonal);
    }

    // If opening or reading failed, audioRead is still false here and the result is none.
    auto category = decideCategory (nameCategory, isLoop, audioRead, features, durationSec, tonal);

    // A tom is tuned low and rings like a kick; its name is trusted over the kick-like test.
    if (! isLoop && category == Category::kick && nameCategory == Category::perc && isTomPath (file))
        category = Category::perc;

    return refineCategoryFromNames (file, category, isLoop, durationSec);
}
} // namespace

// The guards run in a fixed order: unread audio beats any name, then topLoop is dropped for
// one-shots, and only then may a name stand in for missing features. A one-shot named topLoop
// without valid features therefore ends as none, not topLoop.
SampleCategory decideCategory (SampleCategory nameCategory, bool isLoop, bool audioRead,
                               const SampleFeatures& features, double durationSec, bool tonal)
{
    if (! audioRead)
        return Category::none;

    // A one-shot is never a top loop: a fill or a layered hit goes by its sound.
    if (! isLoop && nameCategory == Category::topLoop)
        nameCategory = Category::none;

    if (! features.valid)
        return nameCategory >= 0 ? nameCategory : Category::none;

    if (isLoop)
        return decideLoop (nameCategory, features, tonal);

    if (nameCategory >= 0)
        return decideNamedOneShot (nameCategory, features);

    return decideUnnamedOneShot (features, durationSec);
}

// Applies only to one-shots from clap to fx in enumerator order; others return unchanged. Names
// are searched from the file outwards, and the first one that yields a subtype decides.
SampleCategory refineCategoryFromNames (const juce::File& file, SampleCategory category, bool isLoop,
                                        double durationSec)
{
    if (isLoop || category < Category::clap || category > Category::fx)
        return category;

    bool calledClosed = false;

    for (const auto& name : namesNearestFirst (file))
    {
        const auto subtype = subtypeFromName (name, category);

        // Getting the same category back means this name holds no subtype.
        if (subtype != category)
            return subtype;

        // Being called closed does not end the search; it only blocks the length rule after the
        // loop.
        if (category == Category::hiHat && namesClosedHat (name))
            calledClosed = true;

        // A name with a category of its own ends the search: folders further up do not count.
        if (categoryFromName (name) >= 0)
            break;
    }

    // Length decides only for a hat that no searched name called closed or gave a subtype; both
    // limits are inclusive.
    if (category == Category::hiHat && ! calledClosed
        && durationSec >= CategoryAnalysis::shortestOpenHatSec && durationSec <= CategoryAnalysis::longestOpenHatSec)
        return Category::openHat;

    return category;
}

// Turns any exception from decoding or analysis into none, the same answer an unreadable file
// gets, so one bad file cannot throw into the caller.
SampleCategory analyseFileCategory (juce::AudioFormatManager& formats, const juce::File& file, bool isLoop)
{
    try
    {
        return analyse (formats, file, isLoop);
    }
    catch (...)
    {
        return Category::none;
    }
}
