/*
 * Checks that a processor's state and groove files come back as they were written, and that
 * damaged input either changes nothing or ends in defaults and limits. The usual path is to set up
 * one processor, take its blob with stateOf, load it into a second and compare lanes, or save
 * again and compare bytes; other tests write the XML by hand to reach values a processor would not
 * save. The audio text decoder and the lane writer are also called directly, with budgets of known
 * size. One groove file test changes limits of the whole process and has to put them back.
 */
#include "PluginStateSupport.h"
#include "engine/LaneStateXml.h"
#include "engine/RenderHarness.h"
#include "engine/StateBlob.h"
#include "generation/ClipEditTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/PackSample.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Each channel runs seven frames ahead of the one before, so swapped or merged channels show up.
// At scale 1, frame 9 is 0.09 in channel 0 and 0.16 in channel 1. The pattern repeats every 100
// frames.
std::shared_ptr<juce::AudioBuffer<float>> ramp (int channels, int frames, float scale)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, scale * (float) ((i + 7 * c) % 100) / 100.0f);
    return b;
}

/** Every lane field the state holds, away from its default (the loader's forced values aside). */
void setOffDefaults (ProcessorProbe& p)
{
    for (int lane = 0; lane < laneCount; ++lane)
        p.editLane (lane, [lane] (LaneState& l)
        {
            l.targetRoot = 3;
            l.targetMinor = true;
            l.eqOn = true;
            l.eqOutDb = 2.5f;
            l.eqAdaptiveQ = true;
            l.fadeIn = 0.1f;
            l.fadeOut = 0.2f;
            l.trimStart = 0.1f;
            l.trimEnd = 0.9f;
            l.searchLoop = false;
            // The category is the lane's own number. The reader puts some pairs of category and
            // subtype back to subtype 0, as lanes 3 and 4 show in the test of its defaults, so
            // only lane 1 gets a subtype other than 0 here.
            l.category = lane == 1 ? 1 : lane;
            l.subtype = lane == 1 ? 10 : 0;
            l.repeatCycleBeats = 8;
            l.patternLength = 24;
            l.volume = 0.5f;
            l.pan = -0.3f;
            l.density = 0.7f;
            l.hold = l.mute = l.solo = true;
            l.playbackEnabled = false;
            for (int s = 0; s < maxSteps; ++s)
            {
                // Steps 0, 3, 6 and so on are on, while velocity and delay rise with the step
                // number, so a pattern shifted by one step would not compare equal. Velocities
                // start at 20, clear of the 0 that the reader raises to 1.
                l.steps[(size_t) s] = (uint8_t) (s % 3 == 0);
                l.stepVel[(size_t) s] = (uint8_t) (20 + s);
                l.stepDelay[(size_t) s] = (uint8_t) s;
            }
            l.pump = PumpSettings { true, 0.4f, 0.3f, 2, 3 };
            l.transientShaper.on = true;
            l.transientShaper.a[2] = 0.5f;
            l.transientShaper.clip = true;
            l.eqBands[3][4].gainDb = -6.0f;
            l.eqBands[3][4].type = eqNotch;
            l.fxSlots[fxDelay].on = true;
            // The lowest allowed value is still in range, so loading has no reason to clamp it.
            l.fxSlots[fxDelay].p[0] = fxParamSpec (fxDelay, 0).minValue;
        });
}

// Gives -1 for a name that isn't listed. Numbers belong to one processor's list, so each test asks
// the processor it is checking.
int32_t packIndexNamed (VantrelAudioProcessor& p, const juce::String& name)
{
    return (int32_t) p.getPackNames().indexOf (name);
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST (PluginState, aStateWithEveryFieldSetComesBackByteForByteAndTheForcedValuesHold)
{
    ScratchFolder scratch;
    const auto packA = scratch.folder.getChildFile ("Pack A"), packB = scratch.folder.getChildFile ("Pack B");
    packB.createDirectory();
    const auto kickFile = packA.getChildFile ("kick.wav");
    packA.createDirectory();
    ASSERT_TRUE (fixtures::writeWav (kickFile, fixtures::kick (44100.0), 44100.0));

    ProcessorProbe a;
    a.addPack (packA, true);
    a.addPack (packB, true);
    a.setScope (packIndexNamed (a, "Pack B"));
    a.grooveSettings.setGrooveStyle (2);
    a.grooveSettings.setMasterGain (0.7f);
    a.setSwing (0.3f);
    a.grooveSettings.setStepCount (16);
    a.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    ASSERT_TRUE (a.loadLaneSample (0, kickFile));
    // Comes after the sample is loaded, so these values stand over whatever loading set on lane 0.
    setOffDefaults (a);
    FxSlot stereo = defaultFxSlot (fxStereo);
    stereo.on = true;
    stereo.p[0] = fxParamSpec (fxStereo, 0).maxValue;
    // The stereo slot goes through the host parameters and not through the lane's own slots, so
    // setOffDefaults can't cover it.
    a.pushStereoSlotToHostParameters (4, stereo, false);
    a.editLane (0, [] (LaneState& l)
    {
        // A new buffer of the same shape replaces the one made from the kick file. The lane now
        // plays something the file alone can't give back, so the audio has to travel in the state.
        l.playBuffer = ramp (l.playBuffer->getNumChannels(), l.playBuffer->getNumSamples(), 0.5f);
        l.cuts = { 0.25f, 0.75f };
        // The large negative number needs more than 32 bits, so a reader or writer that narrowed
        // it would change the second save.
        EditOp paste { editOpPaste, 0.1, 0.2, 0.3, -1234567890123LL, -1, ramp (2, 300, 0.25f) };
        EditOp gain { editOpGain, 0.0, 0.5, -6.0, 0, 0, nullptr };
        l.editOps = { paste, gain };
        // Only the first of the two ops is active, but the inactive one has to survive the reopen
        // too.
        l.activeOps = 1;
        l.clipCount = 1;
        l.clipA = 0.125;
        l.clipB = 0.5;
        l.flipSrc = 0;
    });

    const auto saved = stateOf (a);
    // The wrapper alone takes 9 bytes, two 4-byte integers and a closing zero, so a state with any
    // text is longer.
    ASSERT_GT (saved.getSize(), 9u);

    ProcessorProbe b;
    load (b, saved);
    const auto again = stateOf (b);
    // Both states are printed as XML, because a bare mismatch of two binary blocks would not show
    // which field differs.
    if (again != saved)
        FAIL() << "first:\n" << juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->toString()
               << "\nrestored:\n" << juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize())->toString();
    EXPECT_EQ (b.laneCopy (0).editOps[0].clip->getNumSamples(), 300);
    // The pack is looked up in the restored processor, since its number there need not be the one
    // it had in the first.
    EXPECT_EQ (b.getScopes(), std::vector<int32_t> { packIndexNamed (b, "Pack B") });

    // What the loader forces, whatever was saved.
    a.grooveSettings.setGenerateQuantize (0);
    // The values set here are ones the loader overrides: five semitones must come back as 0, an
    // unlocked tune as locked, and repeat and sequencer as off. setOffDefaults leaves them out, as
    // they could make the second save differ from the first.
    a.setLaneSemitones (6, 5);
    a.setLaneRepeatEnabled (6, true);
    a.setLaneSequencerEnabled (6, true);
    a.editLane (6, [] (LaneState& l) { l.tuneLocked = false; });
    load (b, stateOf (a));
    const auto lane6 = b.laneCopy (6);
    EXPECT_EQ (b.grooveSettings.generateQuantize(), 3);
    EXPECT_EQ (lane6.semitones, 0);
    EXPECT_TRUE (lane6.tuneLocked);
    EXPECT_FALSE (lane6.repeatEnabled);
    EXPECT_FALSE (lane6.sequencerEnabled);
}

namespace
{
/** Every lane field off its default, with edited audio and edit-log clips of awkward sizes (a
    3-sample group split between channels, mono, odd tails) and a sample path that needs escaping. */
void setUpSavedBytesFixture (ProcessorProbe& p)
{
    setOffDefaults (p);
    p.grooveSettings.setGrooveStyle (1);
    p.grooveSettings.setMasterGain (1.3f);
    p.setSwing (0.15f);
    for (int lane = 0; lane < laneCount; ++lane)
        p.editLane (lane, [lane] (LaneState& l)
        {
            // Even lanes are stereo and odd ones mono, so both layouts are in the saved bytes.
            const int channels = lane % 2 == 0 ? 2 : 1;
            // The path holds a two-byte UTF-8 letter, an ampersand, both kinds of quote, angle
            // brackets and a line break, so a change in how attributes are escaped changes the
            // bytes.
            l.samplePath = juce::String::fromUTF8 ("/Samples/Dr\xc3\xbcms & \"Loops\" <") + juce::String (lane) + ">\n'kick'.wav";
            l.sourceBuffer = ramp (channels, 100 + lane, 0.5f);
            // The buffers differ in length and level, which makes the lane an edited one. Lane 4
            // shares a single buffer for both and has no cuts, so the unedited case is in the
            // bytes as well.
            l.playBuffer = lane == 4 ? l.sourceBuffer : ramp (channels, 101 + lane, 1.0f);
            l.cuts = lane == 4 ? std::vector<float> {} : std::vector<float> { 0.125f * (float) lane, 0.3f };
            // The frames per channel run up from 49, so the remainder after groups of three goes
            // 1, 2, 0 and round again: 49 is 16 groups and one over, 51 is 17 exactly.
            EditOp paste { editOpPaste, 0.1, 0.2, 0.3, -1234567890123LL, -1, ramp (2, 49 + lane, 0.25f) };
            EditOp fromState { editOpPaste, 0.2, 0.4, 0.0, 7, 0, ramp (1, 20, 0.5f) };
            EditOp gain { editOpGain, 0.0, 0.5, -6.0, 0, 0, nullptr };
            l.editOps = { paste, fromState, gain };
            l.activeOps = 2;
            l.clipCount = 1;
            l.clipA = 0.125;
            l.clipB = 0.5;
            l.flipSrc = 0;
        });
}
} // namespace

TEST (PluginState, theSavedBytesOfAnEditedGrooveStayAsEarlierBuildsWroteThem)
{
    ProcessorProbe p;
    setUpSavedBytesFixture (p);
    const auto saved = stateOf (p);
    const auto expectedFile = juce::File (QUILLMOTH_TEST_DATA).getChildFile ("edited-groove.qmgroove");
    juce::MemoryBlock expected;
    // An expected file that can't be read takes the same path as a difference, so in both cases
    // the new state is written out for comparison.
    if (! expectedFile.loadFileAsData (expected) || saved != expected)
    {
        ScratchFolder scratch;
        // FAIL returns from the test and so destroys the scratch folder; without this flag the
        // file named in the message would be gone.
        scratch.keep = true;
        const auto written = scratch.folder.getChildFile ("edited-groove.qmgroove");
        written.replaceWithData (saved.getData(), saved.getSize());
        FAIL() << "the saved state differs from " << expectedFile.getFullPathName() << "; this build's state is in "
               << written.getFullPathName() << " (replace the file only when the format is meant to change)";
    }
}

TEST (PluginState, hostileBlobsAreRefusedWithoutChangingAnything)
{
    ScratchFolder scratch;
    ProcessorProbe p;
    // A volume off its default makes a refused load visible even if all it did was reset the
    // processor.
    p.setLaneVolume (2, 0.25f);
    const auto before = stateOf (p);

    const auto valid = blobOf ("<VANTREL_LIBRARY stateVersion=\"14\" masterGain=\"0.1\"/>");
    // Writes the length it is given, whatever the text's real size, and adds no closing zero byte,
    // so the header can contradict what follows.
    auto withHeader = [] (uint32_t magic, int32_t length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (length);
        out << text;
        return out.getMemoryBlock();
    };
    const auto fuzzFinding = [] (const char* name)
    {
        juce::MemoryBlock bytes;
        juce::File (QUILLMOTH_FUZZ_FINDINGS).getChildFile (name).loadFileAsData (bytes);
        return bytes;
    };
    const auto deep = juce::String::repeatedString ("<a>", 200000);
    // Comes to 1.7 million characters of elements side by side, where the text above goes 200000
    // levels deep.
    const auto repeated = juce::String::repeatedString ("<PACK path=\"/x\"/>", 100000);

    // The texts that get as far as naming a master gain ask for 0.1, so one that was applied even
    // in part would change the saved state.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs = {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", withHeader (0x12345678, 40, "<VANTREL_LIBRARY masterGain=\"0.1\"/>") },
        { "negative length", withHeader (0x21324356, -5, "<VANTREL_LIBRARY masterGain=\"0.1\"/>") },
        { "zero length", withHeader (0x21324356, 0, "<VANTREL_LIBRARY masterGain=\"0.1\"/>") },
        { "truncated", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "wrong root", blobOf ("<OTHER_ROOT masterGain=\"0.1\"/>") },
        { "deep nesting", withHeader (0x21324356, deep.length(), "<VANTREL_LIBRARY>" + deep) },
        { "repeated elements", withHeader (0x21324356, 1 << 30, "<VANTREL_LIBRARY>" + repeated + "</VANTREL_LIBRARY>") },
        { "malformed reference", withHeader (0x21324356, 200, "<VANTREL_LIBRARY masterGain=\"0.1\"><PACK path=\"a &b\"/></VANTREL_LIBRARY>") },
        { "inner instruction", withHeader (0x21324356, 200, "<VANTREL_LIBRARY masterGain=\"0.1\"><?x?></VANTREL_LIBRARY>") },
        { "not UTF-8", fuzzFinding ("state-not-utf8") },
    };
    for (const auto& [name, blob] : blobs)
    {
        SCOPED_TRACE (name);
        // This call returns nothing, so an unchanged state is the only sign of refusal. The same
        // bytes then go in as a groove file, where the result can be checked as well.
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (stateOf (p), before);
        const auto file = scratch.folder.getChildFile (juce::String (name) + ".qmgroove");
        file.replaceWithData (blob.getData(), blob.getSize());
        EXPECT_FALSE (p.loadGrooveFile (file));
        EXPECT_EQ (stateOf (p), before);
    }

    // Opening a pipe for reading normally waits for a writer, and none ever comes. A loader that
    // opened the file before checking its kind would hang here.
    const auto fifo = scratch.folder.getChildFile ("fifo.qmgroove");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto huge = scratch.folder.getChildFile ("huge.qmgroove");
    { juce::FileOutputStream out (huge); }
    // 3 GiB is more than a signed 32-bit integer holds, so the value is widened before the shift.
    // A size narrowed to 32 bits on the way could look harmless.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), juce::int64 (3) << 30), 0);   // sparse
    for (const auto& file : { fifo, huge, scratch.folder, scratch.folder.getChildFile ("missing.qmgroove") })
        EXPECT_FALSE (p.loadGrooveFile (file)) << file.getFullPathName();
    EXPECT_EQ (stateOf (p), before);
}

TEST (PluginState, hostileValuesLoadAsDefaultsOrClampedAndBadPathsAreTreatedAsMissing)
{
    ScratchFolder scratch;
    const auto fifo = scratch.folder.getChildFile ("sample.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    juce::String lanes;
    // One path for each of lanes 0 to 4: a pipe, a folder, a relative path, a drive-letter path
    // and another user's home. None is an absolute path to a regular file here.
    const juce::StringArray paths { fifo.getFullPathName(), scratch.folder.getFullPathName(), "relative/kick.wav",
                                    "C:\\Samples\\kick.wav", "~root/kick.wav" };
    for (int lane = 0; lane < paths.size(); ++lane)
        lanes << "<TUNE channel=\"" << lane << "\" samplePath=\"" << paths[lane] << "\" volume=\"nan\" pan=\"inf\""
              << " fadeIn=\"-inf\" trimStart=\"nan\" trimEnd=\"nan\" density=\"nan\" pumpDepth=\"inf\""
              << " repeatCycleBeats=\"99999999999\" patternLength=\"-99999999999999999999\" category=\"99\""
              << " targetRoot=\"99999999999\" eqOut=\"nan\">"
              << "<TSHAPER sens=\"nan\" x0=\"inf\"/><FX e=\"0\" on=\"1\" p0=\"nan\" p1=\"inf\"/>"
              << "<EQBAND set=\"99999999999\" i=\"2\" type=\"2\" freq=\"nan\" gain=\"inf\" q=\"nan\"/>"
              << "<EDITED_AUDIO frames=\"1\" channels=\"1\" data=\"-1.AAAA\"/>"
              << "<EDIT_LOG><OP t=\"2\" seed=\"99999999999999999999999\" clipFrames=\"100000000\" clipChannels=\"1\" clip=\"400000000.AAAA\"/></EDIT_LOG>"
              << "</TUNE>";
    // Taken as packs, these two paths would stand for the whole disk and the user's home folder,
    // so the list of packs must stay as it was.
    const auto blob = blobOf ("<VANTREL_LIBRARY stateVersion=\"14\" masterGain=\"nan\" swing=\"inf\" grooveStyle=\"99999999999\">"
                              "<PACK path=\"/\"/><PACK path=\"~\"/>" + lanes + "</VANTREL_LIBRARY>");

    ProcessorProbe p;
    const auto packsBefore = p.getPackNames();
    load (p, blob);

    // A value that isn't finite gives way to the default, whereas a number that is merely too
    // large is brought to the nearest limit, as with the groove style of 3.
    EXPECT_EQ (p.grooveSettings.masterGain(), 1.0f);
    EXPECT_EQ (p.grooveSettings.swing(), 0.0f);
    EXPECT_EQ (p.grooveSettings.grooveStyle(), 3);
    EXPECT_EQ (p.getPackNames(), packsBefore);
    for (int lane = 0; lane < paths.size(); ++lane)
    {
        SCOPED_TRACE (lane);
        const auto l = p.laneCopy (lane);
        EXPECT_EQ (l.playBuffer, nullptr);
        EXPECT_TRUE (l.samplePath.isEmpty());
        EXPECT_EQ (l.volume, defaultLaneVolume (lane));
        EXPECT_EQ (l.pan, 0.0f);
        EXPECT_EQ (l.fadeIn, 0.0f);
        EXPECT_EQ (l.trimStart, 0.0f);
        EXPECT_EQ (l.trimEnd, 1.0f);
        EXPECT_EQ (l.density, 0.5f);
        EXPECT_EQ (l.pump.depth, 0.5f);
        // 99999999999 doesn't fit 32 bits and the pattern length below doesn't even fit 64, so
        // both must stop at a limit and not wrap round. The category is treated differently: 99
        // becomes -1, not the highest one.
        EXPECT_EQ (l.repeatCycleBeats, 32);
        EXPECT_EQ (l.patternLength, 8);
        EXPECT_EQ (l.category, -1);
        EXPECT_EQ (l.targetRoot, 11);
        EXPECT_EQ (l.eqOutDb, 0.0f);
        EXPECT_EQ (l.transientShaper.sens, 0.5f);
        EXPECT_EQ (l.transientShaper.x[0], 150.0f);
        EXPECT_EQ (l.fxSlots[fxSaturator].p[0], fxParamSpec (fxSaturator, 0).defaultValue);
        EXPECT_EQ (l.fxSlots[fxSaturator].p[1], fxParamSpec (fxSaturator, 1).defaultValue);
        // The huge set number is clamped to set 4, so that is where the band's values have to be
        // looked for.
        const auto& band = l.eqBands[4][2];
        EXPECT_EQ (band.freq, defaultEqBandSet()[2].freq);
        EXPECT_EQ (band.gainDb, 0.0f);
        EXPECT_EQ (band.q, defaultEqBandSet()[2].q);
        // The op stays although its clip is refused. The clip's byte count agrees with its frames,
        // 100000000 times 4, and only the four characters of text give it away.
        ASSERT_EQ (l.editOps.size(), 1u);
        EXPECT_EQ (l.editOps[0].seed, std::numeric_limits<int64_t>::max());
        EXPECT_EQ (l.editOps[0].clip, nullptr);
    }
}

TEST (PluginState, audioTextIsCheckedBeforeItIsDecoded)
{
    const auto good = ramp (2, 10, 1.0f);
    const auto text = fixtures::audioText (*good);
    // 2 channels of 10 frames are 20 floats or 80 bytes, which is why the texts below begin with
    // "80.".
    EXPECT_EQ ((juce::int64) text.length(), StateBlob::encodedAudioLength (20));
    StateBlob::TakenAudio none;
    const auto decoded = StateBlob::decodeAudio (text, none, 10, 2, 100);
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->getSample (1, 9), good->getSample (1, 9));

    juce::AudioBuffer<float> withNan (1, 4);
    withNan.clear();
    withNan.setSample (0, 2, notANumber);
    const auto cleaned = StateBlob::decodeAudio (fixtures::audioText (withNan), none, 4, 1, 100);
    ASSERT_NE (cleaned, nullptr);
    // A sample that isn't a number is replaced by silence; the rest of the block is still
    // accepted.
    EXPECT_EQ (cleaned->getSample (0, 2), 0.0f);

    // The last three columns are the frames, channels and sample cap passed to the decoder. The
    // cap counts samples over all channels: the block of 20 passes at 100 and is refused at 19.
    const struct { const char* name; juce::String text; juce::int64 frames, channels, cap; } refused[] = {
        { "negative count", "-1.AAAA", 1, 1, 100 },
        { "huge count", "400000000.AAAA", 100000000, 1, 1LL << 40 },
        { "count of other size", juce::String ("79") + text.fromFirstOccurrenceOf (".", true, false), 10, 2, 100 },
        { "short text", text.dropLastCharacters (1), 10, 2, 100 },
        { "one byte short", fixtures::audioText (*ramp (2, 10, 1.0f)).replaceFirstOccurrenceOf ("80.", "79."), 10, 2, 100 },
        { "over the cap", text, 10, 2, 19 },
        { "three channels", text, 10, 3, 100 },
        { "no dot", "80", 10, 2, 100 },
        { "foreign characters", text.replaceSection (5, 1, "!"), 10, 2, 100 },
        { "reference to no text", "80.#1", 10, 2, 100 },
        { "reference with more after it", "80.#0A", 10, 2, 100 },
        { "reference with a leading zero", "80.#00", 10, 2, 100 },
        { "reference to a text of another size", "40.#0", 5, 2, 100 },
    };
    // Long texts are taken out of the XML before parsing and referred to by number.
    const auto characters = text.fromFirstOccurrenceOf (".", false, false).toStdString();
    StateBlob::TakenAudio taken { { characters } };
    const auto fromTaken = StateBlob::decodeAudio ("80.#0", taken, 10, 2, 100);
    ASSERT_NE (fromTaken, nullptr);
    EXPECT_EQ (fromTaken->getSample (1, 9), good->getSample (1, 9));
    for (const auto& r : refused)
    {
        // Decoding uses a taken text up, so each case gets its own. With a shared one, a case
        // could be refused just because the text was gone.
        StateBlob::TakenAudio fresh { { characters } };
        EXPECT_EQ (StateBlob::decodeAudio (r.text, fresh, r.frames, r.channels, r.cap), nullptr) << r.name;
    }

    // A text is decoded once, only through the reader's own marker, and all blocks share one budget.
    EXPECT_EQ (StateBlob::decodeAudio ("80.#0", taken, 10, 2, 100), nullptr) << "a second reference to the text";
    // With this marker a reference is "#f00x" followed by the text's number. The refused "#0"
    // doesn't use the text up, so the proper reference after it still decodes.
    StateBlob::TakenAudio marked { { characters }, "#f00x" };
    EXPECT_EQ (StateBlob::decodeAudio ("80.#0", marked, 10, 2, 100), nullptr) << "a reference the reader did not make";
    EXPECT_NE (StateBlob::decodeAudio ("80.#f00x0", marked, 10, 2, 100), nullptr);
    // The budget is in bytes and starts at 100. The first block takes 80 and leaves 20, too little
    // for the same block again.
    StateBlob::TakenAudio budget { {}, "#", {}, 100 };
    EXPECT_NE (StateBlob::decodeAudio (text, budget, 10, 2, 100), nullptr);
    EXPECT_EQ (budget.budgetBytes, 20);
    EXPECT_EQ (StateBlob::decodeAudio (text, budget, 10, 2, 100), nullptr) << "over the budget left";
}

TEST (PluginState, audioPastTheStatesBudgetIsLeftOutAndNamed)
{
    LaneState lane;
    lane.sourceBuffer = ramp (2, 1000, 0.5f);
    lane.playBuffer = ramp (2, 1000, 1.0f);
    const FxSlot stereo {};
    StateBlobWriter blob;

    // Room for exactly 2 times 1000 samples is enough, and the budget for 1999 further down is
    // not, so the limit itself is still allowed.
    AudioTextBudget roomy { StateBlob::encodedAudioLength (2000), {} };
    EXPECT_NE (writeLaneElement (lane, 3, stereo, roomy, blob)->getChildByName ("EDITED_AUDIO"), nullptr);
    EXPECT_TRUE (roomy.skipped.isEmpty());

    AudioTextBudget tight { StateBlob::encodedAudioLength (1999), {} };
    EXPECT_EQ (writeLaneElement (lane, 3, stereo, tight, blob)->getChildByName ("EDITED_AUDIO"), nullptr);
    EXPECT_EQ (tight.skipped, juce::StringArray ("lane 3 edited audio"));
}

TEST (PluginState, loadedEditedAudioDropsTheLanesOlderClipUndo)
{
    ProcessorProbe saved, p;
    for (auto* processor : { &saved, &p })
    {
        processor->installPreparedSampleForTesting (2, makeDc (4410, 0.5f, 44100.0));
        ASSERT_TRUE (processor->setRangeGain (2, 0.0f, 0.5f, -6.0f));
    }
    ASSERT_NE (p.peekClipUndo (2, false), 0);
    // Undoing turns the step into a redo, so the processor enters the load with its audio unedited
    // and a redo waiting, which the load must clear too.
    ASSERT_TRUE (p.undoClipEdit (2, false));
    ASSERT_NE (p.peekClipUndo (2, true), 0);

    load (p, stateOf (saved));
    EXPECT_EQ (p.laneCopy (2).playBuffer->getSample (0, 0), saved.laneCopy (2).playBuffer->getSample (0, 0));
    EXPECT_EQ (p.peekClipUndo (2, false), 0) << "undo would bring back the audio the lane had before";
    EXPECT_EQ (p.peekClipUndo (2, true), 0);
}

TEST (PluginState, theReaderAppliesItsDefaultsClampsAndPackNumbering)
{
    ScratchFolder scratch;
    juce::String packs;
    for (auto name : { "one", "two", "three" })
    {
        scratch.folder.getChildFile (name).createDirectory();
        packs << "<PACK path=\"" << scratch.folder.getChildFile (name).getFullPathName() << "\"/>";
    }
    // The row order names only eight lanes, the step count is one the loader doesn't keep, and the
    // last TUNE has channel 9, one past the last lane.
    const auto blob = blobOf ("<VANTREL_LIBRARY stateVersion=\"14\" stepCount=\"24\" rowOrder=\"0,5,2,1,3,4,6,7\" scopes=\"1\">" + packs
        + "<TUNE channel=\"2\" patternLength=\"12\" stepVel=\"200,0\" steps=\"1\" subtype=\"11\" category=\"2\""
          " trimStart=\"0.6\" trimEnd=\"0.2\" pumpDepth=\"1\" pumpRelease=\"0\" pumpSource=\"12\">"
          "<EQBAND i=\"0\" freq=\"nan\" on=\"0\"/><EQBAND set=\"1\" i=\"3\" type=\"9\"/><EQBAND i=\"8\" gain=\"9\"/>"
          "<EDITED_AUDIO frames=\"2\" channels=\"1\" data=\"7.AAAAAAAAAA\"/>"
          "<EDIT_LOG active=\"9\"><OP t=\"0\"/><OP t=\"3\" a=\"0.25\"/></EDIT_LOG></TUNE>"
          "<TUNE channel=\"3\" subtype=\"11\" category=\"5\"/><TUNE channel=\"4\" subtype=\"7\" category=\"4\"/>"
          "<TUNE channel=\"9\" volume=\"0\"/></VANTREL_LIBRARY>");

    ProcessorProbe p;
    // An order unlike the expected one is set first, so the check can't pass on what was there
    // before the load.
    p.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    load (p, blob);

    EXPECT_EQ (p.getRowOrder(), (std::array<int, laneCount> { 0, 5, 2, 1, 3, 4, 6, 7, 8 }));
    EXPECT_EQ (p.grooveSettings.stepCount(), 16);
    // Lane 0 has no element of its own and ends with the groove's step count; lane 2 keeps the 12
    // it was saved with.
    EXPECT_EQ (p.laneCopy (0).patternLength, 16);
    // The saved scope counts the state's own packs from 0, so 1 is "two", whatever number that
    // pack has in this processor.
    EXPECT_EQ (p.getScopes(), std::vector<int32_t> { packIndexNamed (p, "two") });

    const auto l = p.laneCopy (2);
    EXPECT_EQ (l.patternLength, 12);
    EXPECT_EQ (l.stepVel[0], 127);
    EXPECT_EQ (l.stepVel[1], 1);
    EXPECT_EQ (l.stepVel[2], 100);
    EXPECT_EQ (l.steps[0], 1);
    EXPECT_EQ (std::count (l.steps.begin(), l.steps.end(), 1), 1);
    EXPECT_EQ (l.subtype, 11);
    // The saved end, 0.2, lies before the start, 0.6. The end is moved up to the start, so the
    // range is empty but never reversed.
    EXPECT_EQ (l.trimEnd, l.trimStart);
    EXPECT_EQ (l.pump.depth, 0.95f);
    EXPECT_EQ (l.pump.release, 0.1f);
    EXPECT_EQ (l.pump.source, 9);
    EXPECT_EQ (l.eqBands[0][0].type, eqLowShelf);
    EXPECT_EQ (l.eqBands[0][0].freq, 60.0f);
    EXPECT_FALSE (l.eqBands[0][0].on);
    EXPECT_EQ (l.eqBands[1][3].type, eqHighCut);
    EXPECT_EQ (l.playBuffer, nullptr);   // the audio text holds one byte fewer than two floats
    // The op of type 0 is dropped and the one of type 3 stays. The active count of 9 is then cut
    // to the single op left.
    ASSERT_EQ (l.editOps.size(), 1u);
    EXPECT_EQ (l.editOps[0].type, editOpReverse);
    EXPECT_EQ (l.activeOps, 1);
    EXPECT_EQ (p.laneCopy (3).subtype, 0);
    EXPECT_EQ (p.laneCopy (4).subtype, 0);

    // Wrong-length row orders restore the default; a repeated entry changes nothing.
    p.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    load (p, blobOf ("<VANTREL_LIBRARY rowOrder=\"0,0,2,1,3,4,6,7,8\"/>"));
    // The list has nine entries, but 0 is there twice and 5 not at all. Had it been applied, the
    // first row would be 0; it is still the 8 set before.
    EXPECT_EQ (p.getRowOrder()[0], 8);
}

TEST (PluginState, anOlderStateRestoresOnlyTheFieldsItKnew)
{
    ProcessorProbe p;
    const auto before = p.laneCopy (1);
    // Version 13 is one below the version the other tests write. The swing, step count, volume,
    // mute and steps are there in the text but must be ignored, while the groove style, fade,
    // cycle, root and EQ switch are taken.
    load (p, blobOf ("<VANTREL_LIBRARY stateVersion=\"13\" swing=\"0.5\" stepCount=\"16\" grooveStyle=\"2\">"
                     "<TUNE channel=\"1\" samplePath=\"/no/such.wav\" volume=\"0.1\" mute=\"1\" steps=\"1111\""
                     " fadeIn=\"0.3\" repeatCycleBeats=\"2\" targetRoot=\"4\" eqOn=\"1\"/></VANTREL_LIBRARY>"));
    const auto l = p.laneCopy (1);
    EXPECT_EQ (p.grooveSettings.grooveStyle(), 2);
    EXPECT_EQ (p.grooveSettings.swing(), 0.0f);
    EXPECT_EQ (p.grooveSettings.stepCount(), 32);
    EXPECT_EQ (l.fadeIn, 0.3f);
    EXPECT_EQ (l.repeatCycleBeats, 2);
    EXPECT_EQ (l.targetRoot, 4);
    EXPECT_TRUE (l.eqOn);
    EXPECT_EQ (l.volume, before.volume);
    EXPECT_EQ (l.mute, before.mute);
    EXPECT_EQ (l.steps, before.steps);
}

TEST (GrooveFiles, saveReplacesTheQmgrooveFileWholeOrNotAtAll)
{
    ScratchFolder scratch;
    ProcessorProbe p;
    const auto target = scratch.folder.getChildFile ("beat.qmgroove");
    target.replaceWithText ("old groove");

    // The name asked for ends in .txt, but the save goes to the same name with .qmgroove, and so
    // replaces the old file there.
    ASSERT_TRUE (p.saveGrooveFile (scratch.folder.getChildFile ("beat.txt")));
    EXPECT_FALSE (scratch.folder.getChildFile ("beat.txt").exists());
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, stateOf (p));
    EXPECT_TRUE (p.loadGrooveFile (target));

    // A disk that fills up mid-write: the file size limit stands in for it.
    p.setLaneVolume (0, 0.1f);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    ::getrlimit (RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    // Only the soft limit is lowered. The hard one stays as it was, so the process may raise its
    // limit again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored; a check
    // that failed earlier would have to report under the 1000-byte limit.
    const bool saved = p.saveGrooveFile (target);
    ::setrlimit (RLIMIT_FSIZE, &oldLimit);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (saved);
    juce::MemoryBlock kept;
    ASSERT_TRUE (target.loadFileAsData (kept));
    // The file must still hold the first save, without the volume changed since, and not a cut-off
    // start of the new one.
    EXPECT_EQ (kept, written);
}

TEST (GrooveFiles, aReadOnlyGrooveFileIsRefusedAndKeptAsItWas)
{
    ScratchFolder scratch;
    ProcessorProbe p;
    const auto target = scratch.folder.getChildFile ("locked.qmgroove");
    target.replaceWithText ("locked groove");
    // Renaming a new file over this one needs write access to the folder only and would succeed.
    // The refusal therefore has to come from looking at the file's own permissions.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);

    const int before = readLogLines().size();
    EXPECT_FALSE (p.saveGrooveFile (target));
    EXPECT_EQ (target.loadFileAsString(), "locked groove");
    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits, which stat returns in the same field.
    EXPECT_EQ (info.st_mode & 0777, 0444u);
    EXPECT_GE (findLogLine (readLogLines(), "GROOVE SAVE refused", before), 0);
}
