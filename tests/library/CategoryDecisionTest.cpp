/*
 * Follows the choice of a sample's category from plain numbers up to whole files. decideCategory
 * is tried with hand-made features, refineCategoryFromNames with paths alone, and
 * analyseFileCategory with written audio, where decoding, the name and the features come together.
 * The last test runs the full demo pack through isLoopFile first, since the loop flag is an input
 * to the category. Many rows come in pairs just either side of a limit, so a changed threshold
 * shows up as a single named row.
 */
#include "library/AudioFileOpening.h"
#include "library/CategoryDecision.h"
#include "library/LoopDetection.h"

#include "demopack/DemoPackWriter.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

namespace
{
constexpr double rate = 44100.0;

/** Valid features built from the six measured values. */
SampleFeatures features (double low, double lowMid, double high, double air, double decaySec, double activeSec)
{
    // Fields not set here keep their defaults, and valid has to be set by hand: a default
    // SampleFeatures stands for a failed measurement in the tables below.
    SampleFeatures f;
    f.valid = true;
    f.lowShare = low;
    f.lowMidShare = lowMid;
    f.highShare = high;
    f.airShare = air;
    f.decaySec = decaySec;
    f.activeSec = activeSec;
    return f;
}

// Strong lows, hardly any highs and a decay of 0.3 s make an unnamed one-shot a kick. The table
// reuses these values under other names to see which of them give way: a hat does, a bass does
// not.
const SampleFeatures kickLike = features (0.7, 0.8, 0.05, 0.01, 0.3, 0.4);
// Valid although each value is 0, so it still goes through the rules for unnamed one-shots and
// falls to the last one, where only the duration decides.
const SampleFeatures nothingInParticular = features (0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
} // namespace

TEST (DecideCategory, followsTheNameTheLoopFlagAndTheFeatures)
{
    using namespace Category;
    struct Case
    {
        const char* what;
        // The category that the file name suggests, or none when it suggests nothing.
        SampleCategory name;
        bool isLoop, audioRead;
        SampleFeatures f;
        double duration;
        bool tonal;
        SampleCategory expected;
    };

    // Neighbouring rows show where a limit lies. A kick loop keeps its name at a low share of 0.2
    // with a high share of 0.55, but becomes a top loop at 0.15 or at a high share of 0.56. A perc
    // loop turns into bass when the low-mid share goes from 0.64 to 0.65. A one-shot clap turns
    // into a kick at a low share of 0.6 but not at 0.59. Without audio that could be read the
    // result is none, even for a file named as a kick.
    const Case cases[] = {
        { "unreadable", kick, false, false, kickLike, 1.0, false, none },
        { "invalid features keep the name", perc, false, true, SampleFeatures(), 1.0, false, perc },
        { "invalid features, no name", none, true, true, SampleFeatures(), 4.0, true, none },
        { "name trusted without audio", synth, false, true, nothingInParticular, 1.0, false, synth },

        // Loops with a drum or bass name keep it only when the audio agrees.
        { "kick loop, low share 0.2", kick, true, true, features (0.2, 0.3, 0.55, 0.3, 0.1, 4), 4.0, false, kick },
        { "kick loop, low share 0.15", kick, true, true, features (0.15, 0.3, 0.2, 0.1, 0.1, 4), 4.0, false, topLoop },
        { "kick loop, too bright", kick, true, true, features (0.5, 0.6, 0.56, 0.1, 0.1, 4), 4.0, false, topLoop },
        { "clap loop", clap, true, true, features (0.3, 0.3, 0.18, 0.1, 0.1, 4), 4.0, false, clap },
        { "clap loop, too low", clap, true, true, features (0.31, 0.4, 0.5, 0.1, 0.1, 4), 4.0, false, topLoop },
        { "hat loop", hiHat, true, true, features (0.15, 0.2, 0.6, 0.18, 0.1, 4), 4.0, false, hiHat },
        { "hat loop, dull", hiHat, true, true, features (0.1, 0.2, 0.6, 0.17, 0.1, 4), 4.0, false, topLoop },
        { "perc loop that is a bass", perc, true, true, features (0.5, 0.65, 0.1, 0.06, 0.1, 4), 4.0, false, bass },
        { "perc loop", perc, true, true, features (0.5, 0.64, 0.1, 0.06, 0.1, 4), 4.0, false, perc },
        { "bass loop", bass, true, true, features (0.2, 0.3, 0.1, 0.0, 0.1, 4), 4.0, false, bass },
        { "bass loop without lows", bass, true, true, features (0.2, 0.29, 0.1, 0.0, 0.1, 4), 4.0, false, topLoop },
        { "vocal loop, mostly lows", vocal, true, true, features (0.6, 0.7, 0.1, 0.0, 0.1, 4), 4.0, false, topLoop },
        { "vocal loop, all air", vocal, true, true, features (0.08, 0.1, 0.7, 0.55, 0.1, 4), 4.0, false, topLoop },
        { "vocal loop", vocal, true, true, features (0.1, 0.2, 0.3, 0.1, 0.1, 4), 4.0, false, vocal },
        { "fx loop unchanged", fx, true, true, features (0.9, 0.9, 0.0, 0.0, 0.1, 4), 4.0, false, fx },

        // Unnamed loops.
        { "unnamed bass loop", none, true, true, features (0.5, 0.6, 0.05, 0.06, 0.1, 4), 4.0, true, bass },
        { "unnamed hat loop", none, true, true, features (0.08, 0.1, 0.8, 0.45, 0.1, 4), 4.0, true, hiHat },
        { "unnamed loop with a key", none, true, true, features (0.2, 0.3, 0.3, 0.1, 0.1, 4), 4.0, true, synth },
        { "unnamed loop without a key", none, true, true, features (0.2, 0.3, 0.3, 0.1, 0.1, 4), 4.0, false, topLoop },
        { "unnamed loop with a key, low 0.35", none, true, true, features (0.35, 0.4, 0.3, 0.1, 0.1, 4), 4.0, true, topLoop },

        // Named one-shots.
        // A one-shot is never a top loop, however long it rings or whatever its name says.
        { "kick of 9 s", kick, false, true, kickLike, 9.0, false, kick },
        { "perc of 8.5 s", perc, false, true, features (0.1, 0.1, 0.6, 0.4, 3.0, 8.5), 8.5, false, perc },
        { "bass of 9 s", bass, false, true, kickLike, 9.0, false, bass },
        { "fill one-shot goes by its sound", topLoop, false, true, kickLike, 1.5, false, kick },
        { "fill one-shot, sound unknown", topLoop, false, true, SampleFeatures {}, 1.5, false, none },
        { "kick that is all air", kick, false, true, features (0.05, 0.05, 0.9, 0.5, 0.1, 0.2), 0.5, false, hiHat },
        { "clap that is a kick", clap, false, true, features (0.6, 0.8, 0.05, 0.03, 0.3, 0.4), 0.5, false, kick },
        { "clap, kick-like with less low", clap, false, true, features (0.59, 0.8, 0.05, 0.03, 0.3, 0.4), 0.5, false, clap },
        { "hat that is a kick", hiHat, false, true, kickLike, 0.5, false, kick },
        { "bass kick-like stays", bass, false, true, kickLike, 0.5, false, bass },

        // Unnamed one-shots, rule by rule.
        { "rule 1 kick", none, false, true, kickLike, 0.5, false, kick },
        { "rule 2 hat", none, false, true, features (0.05, 0.05, 0.6, 0.33, 0.2, 0.2), 0.5, false, hiHat },
        { "rule 2 fails on air vs high", none, false, true, features (0.05, 0.05, 0.7, 0.3, 0.2, 0.2), 0.5, false, clap },
        { "rule 3 clap", none, false, true, features (0.1, 0.2, 0.5, 0.2, 0.03, 0.3), 0.5, false, clap },
        { "rule 3 fails on a short decay", none, false, true, features (0.1, 0.2, 0.5, 0.2, 0.02, 0.3), 0.5, false, perc },
        { "rule 4 bass", none, false, true, features (0.3, 0.7, 0.05, 0.08, 0.5, 0.7), 1.0, false, bass },
        { "rule 5 perc", none, false, true, features (0.35, 0.5, 0.2, 0.1, 0.3, 0.5), 1.0, false, perc },
        { "rule 6 bass", none, false, true, features (0.3, 0.5, 0.05, 0.05, 1.5, 0.5), 1.0, false, bass },
        { "rule 7 fx", none, false, true, features (0.1, 0.1, 0.2, 0.1, 1.5, 1.2), 1.5, false, fx },
        { "rule 8, 1.5 s", none, false, true, nothingInParticular, 1.5, false, perc },
        { "rule 8, 2.5 s", none, false, true, nothingInParticular, 2.5, false, fx },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decideCategory (c.name, c.isLoop, c.audioRead, c.f, c.duration, c.tonal), c.expected) << c.what;
}

TEST (RefineCategoryFromNames, oneShotsBecomeSubTypesByTheirNearestNames)
{
    using namespace Category;
    // No file is created under this folder: the path, the given category, the loop flag and the
    // duration are all the refinement is given.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pack");
    struct Case { const char* path; SampleCategory category; bool isLoop; double duration; SampleCategory expected; };

    // The file's own name is looked at first and then its folders, nearest first, until one says
    // something. A hat whose name says neither open nor closed goes by its length: 0.3 to 2.5 s
    // makes it open, while 0.29 and 2.6 leave it as it was. A name that does say open wins over
    // the length, as the row with 0.1 s shows. Snare names refine a clap only, so a kick with such
    // a name stays a kick.
    const Case cases[] = {
        { "Hats/Closed Hat 05.wav", hiHat, false, 1.0, hiHat },
        { "Closed Hats/Hat 05.wav", hiHat, false, 1.0, openHat },   // its own name ends the search
        { "Closed Hats/DP 05.wav", hiHat, false, 1.0, hiHat },       // a neutral name lets the folder speak
        { "Hats/Hat 05.wav", hiHat, false, 0.29, hiHat },
        { "Hats/Hat 05.wav", hiHat, false, 0.3, openHat },
        { "Hats/Hat 05.wav", hiHat, false, 2.5, openHat },
        { "Hats/Hat 05.wav", hiHat, false, 2.6, hiHat },
        { "Hats/CH 05.wav", hiHat, false, 1.0, hiHat },
        { "Hats/Open Hat 05.wav", hiHat, false, 0.1, openHat },
        { "Snares/Snare 01.wav", clap, false, 0.5, snare },
        { "Snares/DP 01.wav", clap, false, 0.5, snare },
        { "Snare 01.wav", kick, false, 0.5, kick },                  // a kick is never refined
        { "Loops/Snare 01.wav", clap, true, 4.0, clap },            // nor is a loop
        { "Perc/Shaker 01.wav", perc, false, 0.5, shaker },
        { "Bass/808 A.wav", bass, false, 0.9, sub808 },
        { "Synth/Warm Pad.wav", synth, false, 3.0, padChord },
        { "FX/Riser 01.wav", fx, false, 2.0, riserImpact },
        { "Shakers/Perc/Kick/Perc 01.wav", perc, false, 0.5, perc },
        { "Shakers/A/B/C/D/DP 01.wav", perc, false, 0.5, perc },    // five folders up is too far
        { "Shakers/A/B/C/DP 01.wav", perc, false, 0.5, shaker },
        { "Whatever.wav", none, false, 1.0, none },
    };

    for (const auto& c : cases)
        EXPECT_EQ (refineCategoryFromNames (root.getChildFile (c.path), c.category, c.isLoop, c.duration), c.expected)
            << c.path << " " << c.duration;

    // The walk stops at the root folder.
    EXPECT_EQ (refineCategoryFromNames (juce::File ("/Hat.wav"), hiHat, false, 1.0), openHat);
}

// Gives each test its own format manager and temporary folder, as GoogleTest builds a new fixture
// object per test. Files with the same name in two tests therefore do not share a fixture.
class AnalyseFileCategory : public ::testing::Test
{
protected:
    void SetUp() override { registerSampleFormats (formats); }

    juce::File wav (const juce::String& path, const std::vector<float>& mono, int bits = 24)
    {
        const auto file = folder.file (path);
        // ASSERT_TRUE cannot be used here, since it returns without a value and this method has to
        // return a file. After a failed write the test goes on and also fails on the category.
        EXPECT_TRUE (fixtures::writeWav (file, mono, rate, bits));
        return file;
    }

    juce::AudioFormatManager formats;
    fixtures::TempFolder folder { "quillmoth-category" };
};

TEST_F (AnalyseFileCategory, decodedAudioConfirmsOrReplacesTheName)
{
    using namespace Category;
    // Half a second of zeros: it decodes without trouble but says nothing about the sound, so the
    // category has to come from the name.
    const auto silence = std::vector<float> (22050, 0.0f);
    const auto kickHit = fixtures::kick (rate);
    struct Case { const char* path; std::vector<float> audio; bool isLoop; SampleCategory expected; };

    // The same kick sound is written under several names, so differing results are due to the name
    // and the loop flag alone. An unnamed sample, a snare and a roll all become kicks, while the
    // two toms stay perc. The cymbals of 8.5 and 9 s check that length does not turn a one-shot
    // into a loop.
    const Case cases[] = {
        { "Synth Stab 01.wav", silence, false, synth },            // trusted name, silent audio
        { "Boom FX 01.wav", silence, false, fx },
        { "Top Loop 01.wav", silence, true, topLoop },
        { "Perc 01.wav", silence, false, perc },                    // silent: the name stands
        { "Sample 01.wav", silence, false, none },
        { "Sample 02.wav", kickHit, false, kick },
        { "Sample 03.wav", fixtures::noiseBurst (rate, 0.25, 0.03), false, hiHat },
        { "Snare 01.wav", kickHit, false, kick },                      // kick-like: not refined to a snare
        { "Snare 02.wav", fixtures::noiseBurst (rate, 0.4, 0.05), false, snare },
        { "Kick 9s.wav", fixtures::kick (rate, 9.0), false, kick },
        { "Crash Long 02.wav", fixtures::noiseBurst (rate, 9.0, 2.5), false, perc },   // a one-shot cymbal is no top loop
        { "OH Long.wav", fixtures::noiseBurst (rate, 8.5, 2.5), false, openHat },
        { "Kick Roll 1.wav", kickHit, false, kick },                  // a fill one-shot goes by its sound
        { "Tom_Low_02.wav", kickHit, false, perc },                   // kick-like, but a tom
        { "Kit 3/floortom 1.wav", kickHit, false, perc },
        { "Sample 04.wav", fixtures::tone (rate, 4.0, 55.0), true, bass },
    };

    for (const auto& c : cases)
        EXPECT_EQ (analyseFileCategory (formats, wav (c.path, c.audio), c.isLoop), c.expected) << c.path;
}

TEST_F (AnalyseFileCategory, unreadableAndHostileFilesGiveNoCategory)
{
    // The names in this test all begin with Kick, so an answer taken from the name would be kick.
    // Getting none shows that a file has to be readable before its name counts.
    const auto garbage = folder.file ("Kick garbage.wav");
    garbage.replaceWithText ("this is not audio at all, just text that happens to be long enough");

    const auto lying = folder.file ("Kick lying.wav");
    // The header claims a rate of 2 GHz and almost 4 GB of audio, so a reader that believed it
    // would try to work through far more data than exists.
    fixtures::writeWavHeader (lying, 2000000000u, 2, 0xfffffff0u, 56);

    const auto empty = folder.file ("Kick empty.wav");
    // The header is well formed this time, but there is no audio behind it.
    fixtures::writeWavHeader (empty, 44100u, 1, 0, 0);

    const auto directory = folder.file ("Kick folder.wav");
    directory.createDirectory();

    const auto fifo = folder.file ("Kick fifo.wav");
    // Nothing ever writes to this pipe, so opening it for reading would block and the test would
    // hang instead of failing. It has to be recognised by its file type before it is opened.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // The last entry is a path at which nothing was created.
    for (const auto& file : { garbage, lying, empty, directory, fifo, folder.file ("Kick missing.wav") })
        EXPECT_EQ (analyseFileCategory (formats, file, false), Category::none) << file.getFileName();
}

TEST_F (AnalyseFileCategory, nonFiniteFloatSamplesAreSilence)
{
    auto audio = fixtures::kick (rate);
    // The new tail of 4410 samples, 0.1 s, is filled with NaN and its last sample then becomes
    // infinity, so both kinds follow an intact kick.
    audio.resize (audio.size() + 4410, std::numeric_limits<float>::quiet_NaN());
    audio.back() = std::numeric_limits<float>::infinity();
    // The file is written with 32 bits because integer samples cannot hold NaN or infinity. The
    // name suggests no category, so kick can only come from the sound in front of the bad tail.
    EXPECT_EQ (analyseFileCategory (formats, wav ("Sample nan.wav", audio, 32), false), Category::kick);

    const std::vector<float> allNan (22050, std::numeric_limits<float>::quiet_NaN());
    // With no usable sample at all the result matches that for silence: the name stands.
    EXPECT_EQ (analyseFileCategory (formats, wav ("Perc nan.wav", allNan, 32), false), Category::perc);
}

TEST_F (AnalyseFileCategory, everyDemoPackFileGetsTheCategoryItsNameSays)
{
    using Sound = DemoPackWriter::Sound;
    const DemoPackWriter writer;
    const auto files = writer.write (folder.root());
    const auto entries = writer.entries();
    // The loop below pairs files and entries by index, so a difference in number has to end the
    // test here.
    ASSERT_EQ (files.size(), entries.size());

    // Maps each sound to the category the finished analysis should give, after refinement and not
    // just after decideCategory.
    auto expectedFor = [] (const DemoPackWriter::Entry& e) -> SampleCategory
    {
        using namespace Category;
        // The switch has no default, so a compiler that warns about unhandled enumerators can
        // point out a new sound that lacks a category here.
        switch (e.sound)
        {
            case Sound::kick:        return kick;
            case Sound::clap:        return clap;
            case Sound::snare:       return snare;
            case Sound::closedHat:   return hiHat;
            case Sound::openHat:     return openHat;
            // Refinement into sub-types applies to one-shots only, so a shaker loop stays in the
            // broader perc. The pad below follows the same rule and stays synth as a loop.
            case Sound::shaker:      return e.isLoop ? perc : shaker;
            case Sound::perc:        return perc;
            case Sound::bass808:     return sub808;
            case Sound::bassLine:    return bass;
            case Sound::synthChords: return synth;
            case Sound::pad:         return e.isLoop ? synth : padChord;
            case Sound::vocal:       return vocal;
            case Sound::riser:       return riserImpact;
            case Sound::fullDrums:   return topLoop;
        }
        // Reached only for a value outside the cases above; without it the lambda could end
        // without returning anything.
        return none;
    };

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries.getReference (i);
        // The detected flag and not the entry's own is passed on below, so the test covers the two
        // steps as a chain. A wrong flag is reported by its own check first, which helps to
        // explain a wrong category after it.
        const bool isLoop = isLoopFile (formats, files[i]);
        EXPECT_EQ (isLoop, e.isLoop) << e.relativePath;
        EXPECT_EQ (analyseFileCategory (formats, files[i], isLoop), expectedFor (e)) << e.relativePath;
    }
}
