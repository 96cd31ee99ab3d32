/*
 * Feeds synthetic loops to the vetting that decides whether a loop may play on a lane, and checks
 * the grounds for refusal: length, tempo, file and folder name, number of hits, brightness and
 * key. Most tests call vetPreparedLoop on values built in memory; after the file it takes the
 * lane's category, a sub-type, the host tempo, whether that tempo is known, and the strict flag.
 * The last test goes through the processor instead, from WAV files on disk to a verdict for a lane
 * index.
 */
#include "library/LoopVetting.h"

#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 44100.0;
using Prepared = VantrelAudioProcessor::PreparedSample;

// A hit repeated every `everySec` over a loop of `seconds`.
std::vector<float> repeated (const std::vector<float>& hit, double seconds, double everySec)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    // Steps of 0.25 and 0.5 are exact in binary, so the running time gathers no error: 2 s at 0.25
    // gives starts from 0 to 1.75, eight hits.
    for (double t = 0.0; t < seconds; t += everySec)
        for (size_t i = 0; i < hit.size(); ++i)
        {
            const auto k = (size_t) (t * rate) + i;
            // A hit that runs past the end is cut, not wrapped round to the start; hits that
            // overlap add up.
            if (k < x.size())
                x[k] += hit[i];
        }
    return x;
}

std::vector<float> hatLoop (double seconds = 2.0) { return repeated (fixtures::noiseBurst (rate, 0.1, 0.02), seconds, 0.25); }
std::vector<float> kickLoop (double seconds = 2.0) { return repeated (fixtures::kick (rate, 0.45), seconds, 0.5); }
std::vector<float> bassLoop (double seconds = 2.0) { return repeated (fixtures::tone (rate, 0.45, 70.0), seconds, 0.5); }

// One bar is set whatever the length, which matters to the tempo rules: a single bar cannot be
// read in half time, so tests of that set bars themselves. No key is set here; withKey adds one.
Prepared prepared (const std::vector<float>& mono, double bpm = 120.0, bool isLoop = true)
{
    Prepared p;
    p.buffer = std::make_shared<juce::AudioBuffer<float>> (fixtures::bufferOf (mono, &mono));
    p.sampleRate = rate;
    p.isLoop = isLoop;
    p.bpm = bpm;
    p.bars = 1;
    return p;
}

// Takes the loop by value, so the caller's key fields stay as they were; the audio itself is
// shared through the buffer pointer.
Prepared withKey (Prepared p, bool valid, double confidence)
{
    p.keyValid = valid;
    p.keyConfidence = confidence;
    return p;
}

// Only the words of the path count, since the audio comes from the Prepared value. This one has no
// melodic word and no odd metre, so the strict name rules let it pass.
const juce::File plainFile ("/packs/House/loop 01.wav");

// Categories, handed to vetPreparedLoop as plain ints. vetLoopCandidate takes a lane index
// instead, which is why 9 is the top category here and a refused index there.
enum Lane : int { kickLane = 0, clapLane = 1, hatLane = 2, percLane = 3, bassLane = 5, synthLane = 6, topLane = 9 };
} // namespace

// 1.4 s is 61740 samples and passes, so the limit is included; 1.3 s is 57330 samples and fails.
// The synth lane asks a plain tone for neither hits nor highs, which leaves the length to decide.
TEST (VetPreparedLoop, demandsALoopOfAtLeast1p4SecondsInBothModes)
{
    const auto tone = fixtures::tone (rate, 3.0, 440.0);
    for (const bool strict : { false, true })
    {
        EXPECT_TRUE (vetPreparedLoop (prepared ({ tone.begin(), tone.begin() + std::lround (1.4 * rate) }), plainFile, synthLane, 0, 120.0, true, strict));
        EXPECT_FALSE (vetPreparedLoop (prepared ({ tone.begin(), tone.begin() + std::lround (1.3 * rate) }), plainFile, synthLane, 0, 120.0, true, strict));
        // The full 3 s are long enough; it is isLoop being false that refuses this one.
        EXPECT_FALSE (vetPreparedLoop (prepared (tone, 120.0, false), plainFile, synthLane, 0, 120.0, true, strict));
    }

    Prepared noBuffer = prepared (tone);
    noBuffer.buffer = nullptr;
    EXPECT_FALSE (vetPreparedLoop (noBuffer, plainFile, synthLane, 0, 120.0, true, false));
    Prepared badRate = prepared (tone);
    badRate.sampleRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE (vetPreparedLoop (badRate, plainFile, synthLane, 0, 120.0, true, false));
}

// The deviation is taken from the host tempo held within 60 to 200. Its limit lies between the 17
// % that passes (150 against 128) and the 22 % that fails (100 against 128). Without the clamp, 70
// against 40 would be 75 % off; against 60 it is 17 %.
TEST (VetPreparedLoop, strictTempoRuleAgainstTheClampedHostTempo)
{
    const auto tone = fixtures::tone (rate, 2.0, 440.0);
    struct Case { double loopBpm, hostBpm; bool strictPasses; };
    const Case cases[] = {
        { 100.0, 128.0, false },   // 22 % off
        { 110.0, 128.0, true },    // 14 % off
        { 70.0, 40.0, true },      // the host counts as 60
        { 180.0, 250.0, true },    // the host counts as 200
        { 0.0, 128.0, true },      // no file tempo: no rule
        { 150.0, std::numeric_limits<double>::quiet_NaN(), true },   // 128 stands in
        { 100.0, std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vetPreparedLoop (prepared (tone, c.loopBpm), plainFile, synthLane, 0, c.hostBpm, true, true), c.strictPasses)
            << c.loopBpm << " " << c.hostBpm;
        // The lenient mode has no percentage rule, and no loop here is more than a factor of two
        // from its host tempo, so each row passes.
        EXPECT_TRUE (vetPreparedLoop (prepared (tone, c.loopBpm), plainFile, synthLane, 0, c.hostBpm, true, false));
    }
}

// Two limits meet here. In both modes some reading must come within a factor of two of a known
// host tempo: 160 / 60 = 2.67 does not, and a single bar cannot be halved. The strict mode then
// applies its percentage to the folded tempo, and does so even when the host tempo is not known
// yet, as the last row shows.
TEST (VetPreparedLoop, aLoopIsReadInDoubleOrHalfTimeAndRefusedWhenNoReadingCanFollowTheHost)
{
    const auto tone = fixtures::tone (rate, 2.0, 440.0);
    struct Case { double loopBpm; int bars; double hostBpm; bool known, strictPasses, lenientPasses; };
    const Case cases[] = {
        { 97.0, 2, 200.0, true, true, true },      // read as 194: 3 % off
        { 160.0, 2, 60.0, true, false, true },     // read as 80: warped, but 33 % off
        { 160.0, 1, 60.0, true, false, false },    // half time needs whole bars; 160 is beyond 2 x 60
        { 124.0, 1, 60.0, true, false, false },
        { 124.0, 1, 250.0, true, false, true },    // read as 248, 24 % above the 200 the strict rule takes
        { 160.0, 1, 60.0, false, false, true },    // no host tempo yet: nothing to follow
    };
    for (const auto& c : cases)
    {
        auto p = prepared (tone, c.loopBpm);
        p.bars = c.bars;
        EXPECT_EQ (vetPreparedLoop (p, plainFile, synthLane, 0, c.hostBpm, c.known, true), c.strictPasses)
            << c.loopBpm << " x" << c.bars << " at " << c.hostBpm;
        EXPECT_EQ (vetPreparedLoop (p, plainFile, synthLane, 0, c.hostBpm, c.known, false), c.lenientPasses)
            << c.loopBpm << " x" << c.bars << " at " << c.hostBpm;
    }
}

// Each pair of calls differs in the strict flag alone, with the same audio, so the path is what
// bars the hat loop.
TEST (VetPreparedLoop, strictNameRules)
{
    const auto hats = prepared (hatLoop());
    const juce::File oddMeter ("/packs/Grooves/groove 6-8 shuffle.wav");
    const juce::File melodicFolder ("/packs/Chord Loops/hat 01.wav");

    EXPECT_TRUE (vetPreparedLoop (hats, plainFile, hatLane, 0, 120.0, true, true));
    EXPECT_FALSE (vetPreparedLoop (hats, oddMeter, hatLane, 0, 120.0, true, true));
    EXPECT_TRUE (vetPreparedLoop (hats, oddMeter, hatLane, 0, 120.0, true, false));
    EXPECT_FALSE (vetPreparedLoop (hats, melodicFolder, hatLane, 0, 120.0, true, true));    // the folder speaks too
    EXPECT_TRUE (vetPreparedLoop (hats, melodicFolder, hatLane, 0, 120.0, true, false));

    // Melodic words only bar drum and top lanes.
    const auto tone = prepared (fixtures::tone (rate, 2.0, 440.0));
    EXPECT_TRUE (vetPreparedLoop (tone, melodicFolder, synthLane, 0, 120.0, true, true));
}

TEST (VetPreparedLoop, drumLanesNeedTwoStrongHits)
{
    auto single = fixtures::afterSilence (rate, 0.2, fixtures::noiseBurst (rate, 0.1, 0.02));
    // Silence up to 2 s keeps the loop above the 1.4 s minimum, so its single hit is not refused
    // for length. Lane 5 is in neither list below because bass also demands a key.
    single.resize ((size_t) (2.0 * rate), 0.0f);
    for (const bool strict : { false, true })
    {
        for (const int lane : { 0, 1, 2, 3, 4, 9 })
            EXPECT_FALSE (vetPreparedLoop (prepared (single), plainFile, lane, 0, 120.0, true, strict)) << lane;
        for (const int lane : { 6, 7, 8 })
            EXPECT_TRUE (vetPreparedLoop (prepared (single), plainFile, lane, 0, 120.0, true, strict)) << lane;
    }
}

TEST (VetPreparedLoop, soundMustSuitTheLane)
{
    const auto hats = prepared (hatLoop());
    const auto kicks = prepared (kickLoop());

    // Kick lanes refuse bright loops in both modes; top loops need some brightness.
    EXPECT_TRUE (vetPreparedLoop (kicks, plainFile, kickLane, 0, 120.0, true, false));
    EXPECT_FALSE (vetPreparedLoop (hats, plainFile, kickLane, 0, 120.0, true, false));
    EXPECT_TRUE (vetPreparedLoop (hats, plainFile, topLane, 0, 120.0, true, false));
    EXPECT_FALSE (vetPreparedLoop (kicks, plainFile, topLane, 0, 120.0, true, false));

    // Hat-like lanes and sub-types want highs under the strict rules only.
    EXPECT_TRUE (vetPreparedLoop (hats, plainFile, hatLane, 0, 120.0, true, true));
    EXPECT_FALSE (vetPreparedLoop (kicks, plainFile, hatLane, 0, 120.0, true, true));
    EXPECT_TRUE (vetPreparedLoop (kicks, plainFile, hatLane, 0, 120.0, true, false));
    EXPECT_FALSE (vetPreparedLoop (kicks, plainFile, percLane, 11, 120.0, true, true));   // an open-hat perc
    EXPECT_FALSE (vetPreparedLoop (kicks, plainFile, clapLane, 0, 120.0, true, true));
    EXPECT_FALSE (vetPreparedLoop (kicks, plainFile, percLane, 0, 120.0, true, true));
    EXPECT_TRUE (vetPreparedLoop (hats, plainFile, percLane, 0, 120.0, true, true));
}

// A confidence of 0.7 still passes, and 0.9 does not help when keyValid is false. The last two
// loops carry a good key and fail on their sound: hats, and a tone at 440 Hz.
TEST (VetPreparedLoop, bassNeedsAConfidentKeyAndLowSound)
{
    const auto bass = bassLoop();
    for (const bool strict : { false, true })
    {
        EXPECT_TRUE (vetPreparedLoop (withKey (prepared (bass), true, 0.8), plainFile, bassLane, 0, 120.0, true, strict));
        EXPECT_TRUE (vetPreparedLoop (withKey (prepared (bass), true, 0.7), plainFile, bassLane, 0, 120.0, true, strict));
        EXPECT_FALSE (vetPreparedLoop (withKey (prepared (bass), true, 0.69), plainFile, bassLane, 0, 120.0, true, strict));
        EXPECT_FALSE (vetPreparedLoop (withKey (prepared (bass), false, 0.9), plainFile, bassLane, 0, 120.0, true, strict));
        EXPECT_FALSE (vetPreparedLoop (withKey (prepared (hatLoop()), true, 0.9), plainFile, bassLane, 0, 120.0, true, strict));
        EXPECT_FALSE (vetPreparedLoop (withKey (prepared (fixtures::tone (rate, 2.0, 440.0)), true, 0.9), plainFile,
                                       bassLane, 0, 120.0, true, strict));   // no low end
    }
}


// The verdict is the loaded loop itself or nullptr, so a missing file, a refused loop and a lane
// index out of range look alike to the caller.
TEST (VetLoopCandidate, loadsTheFileAndVetsItForTheLane)
{
    const fixtures::TempFolder folder ("vetting");
    const auto hatFile = folder.file ("Hats/hat loop 120.wav");
    const auto shortFile = folder.file ("Hats/hat loop short.wav");
    // 4 s at 120 BPM is eight beats, two whole bars, so the audio agrees with the tempo in the
    // file name; the other file's 1.2 s is below the minimum.
    ASSERT_TRUE (fixtures::writeWav (hatFile, fixtures::bufferOf (hatLoop (4.0)), rate));
    ASSERT_TRUE (fixtures::writeWav (shortFile, fixtures::bufferOf (hatLoop (1.2)), rate));

    ProcessorProbe processor;
    processor.hostBpm = 120.0;

    const auto accepted = processor.vetLoopCandidate (hatLane, hatFile, true);
    ASSERT_NE (accepted, nullptr);
    EXPECT_TRUE (accepted->isLoop);
    EXPECT_EQ (processor.vetLoopCandidate (kickLane, hatFile, false), nullptr);   // too bright for a kick lane
    EXPECT_EQ (processor.vetLoopCandidate (hatLane, shortFile, false), nullptr);
    EXPECT_EQ (processor.vetLoopCandidate (hatLane, folder.file ("missing loop.wav"), false), nullptr);
    EXPECT_EQ (processor.vetLoopCandidate (9, hatFile, false), nullptr);
    EXPECT_EQ (processor.vetLoopCandidate (-1, hatFile, false), nullptr);

    // The lane's own category decides, not its index.
    processor.editLane (4, [] (LaneState& lane) { lane.category = 0; });
    // Category 0 makes lane 4 a kick lane, which refuses the bright hats. With -1 the same lane
    // takes the same file, so the category was the cause.
    EXPECT_EQ (processor.vetLoopCandidate (4, hatFile, false), nullptr);
    processor.editLane (4, [] (LaneState& lane) { lane.category = -1; });
    EXPECT_NE (processor.vetLoopCandidate (4, hatFile, false), nullptr);
}
