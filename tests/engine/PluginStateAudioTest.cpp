// Saved clip audio and edit logs through a reopen, and the state reader's own budgets and checks.
#include "PluginStateSupport.h"
#include "engine/StateBlob.h"
#include "generation/ClipEditTestSupport.h"
#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/PackSample.h"
#include "support/PeakResidentMemory.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

namespace
{
/** A blob around XML text as the framework wraps it, built without parsing the text. */
juce::MemoryBlock rawBlob (const juce::String& xml)
{
    // The second integer counts the closing zero byte as well as the text, hence the 1 added to
    // the UTF-8 length.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.getNumBytesAsUTF8() + 1);
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

bool samePlayed (const SharedAudioBuffer& a, const SharedAudioBuffer& b)
{
    // A null on either side counts as a difference, so two lanes that both came back without audio
    // can't pass as equal.
    return a != nullptr && b != nullptr && clipfixtures::sameAudio (*a, *b);
}

SharedAudioBuffer noiseLoop (int frames, juce::int64 seed)
{
    return clipfixtures::noiseBuffer (frames, 2, seed);
}
} // namespace

TEST (PluginState, aLaneCopiedOntoAnotherPlaysTheSameFramesAfterAReopen)
{
    // A clap with a long tail, a decaying 808 and a two-bar drum loop: each lane kind prepares its
    // own kind of sample differently (drum window, leading silence, loop grid, level).
    fixtures::TempFolder folder ("quillmoth-lane-copy");
    const double rate = 44100.0;
    auto bass = fixtures::tone (rate, 1.6, 43.65, 0.8f);
    // The envelope falls by a factor of e every half second, so at 1.6 s the tone is down to exp
    // (-3.2), about 0.04 of its start.
    for (size_t i = 0; i < bass.size(); ++i)
        bass[i] *= (float) std::exp (-(double) i / rate / 0.5);
    struct Kind { const char* name; int lane; juce::File file; std::vector<float> audio; };
    // Four beats at 124 BPM last 240 / 124 = 1.935 s, so the loop's two bars run for about 3.87 s.
    const Kind kinds[] = {
        { "drum one-shot", 1, folder.file ("Kit/One Shots/CLP Clap 01.wav"),
          fixtures::afterSilence (rate, 0.02, fixtures::noiseBurst (rate, 0.9, 0.2, 0.8f)) },
        { "melodic one-shot", 5, folder.file ("Kit/One Shots/808 Sub C1.wav"), fixtures::afterSilence (rate, 0.05, bass) },
        { "loop", 8, folder.file ("Kit/Drum Loops/Beat 124bpm.wav"), fixtures::drumLoop (124.0, 2 * 240.0 / 124.0, 0.01) },
    };
    for (const auto& kind : kinds)
        ASSERT_TRUE (fixtures::writeWav (kind.file, kind.audio, rate)) << kind.name;

    // Three kinds give nine pairs, and the three that would copy a lane onto itself are skipped,
    // which leaves six copies.
    for (const auto& from : kinds)
        for (const auto& to : kinds)
        {
            if (from.lane == to.lane)
                continue;
            SCOPED_TRACE (juce::String (from.name) + " onto the " + to.name + " lane");
            // Each pair starts from new processors, so a lane overwritten by one copy is never the
            // source of the next.
            ProcessorProbe a;
            for (const auto& kind : kinds)
                ASSERT_TRUE (a.loadLaneSample (kind.lane, kind.file));
            ASSERT_TRUE (a.copyLaneContent (from.lane, to.lane));
            const auto copied = a.laneCopy (to.lane).playBuffer;

            // This instance gets only the saved state, so it has to arrive at the copied lane's
            // frames without the buffer that the first one holds.
            ProcessorProbe b;
            load (b, stateOf (a));
            const auto restored = b.laneCopy (to.lane).playBuffer;
            // The next line dereferences the buffer, so a missing one has to end the test here.
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getNumSamples(), copied->getNumSamples());
            EXPECT_TRUE (samePlayed (restored, copied));
        }
}

TEST (PluginState, audioTextReferencesAreTheReadersOwnAndDecodedWithinOneBudget)
{
    // One real 16 MiB clip, then OP elements that name its text as their own, as a crafted file would.
    juce::AudioBuffer<float> clip (1, (int) StateBlob::maxClipSamples);
    for (int i = 0; i < clip.getNumSamples(); ++i)
        clip.setSample (0, i, (float) (i % 97) / 97.0f);
    const auto clipText = fixtures::audioText (clip);
    // Keeps the real clip's byte count and dot, then puts "#0" where the encoded samples would
    // stand. That is the form of a reference to the first text taken out of the XML, but without
    // the marker the reader chose for this load.
    const auto forged = "<OP t=\"2\" clipFrames=\"" + juce::String (clip.getNumSamples()) + "\" clipChannels=\"1\" clip=\""
                        + clipText.upToFirstOccurrenceOf (".", true, false) + "#0\"/>";

    // 60 forged ops and the real one make a log the reader accepts, so each reference is judged by
    // itself. 60000 take the log past the reader's limit, and it is refused whole.
    for (int references : { 60, 60000 })
    {
        SCOPED_TRACE (references);
        juce::MemoryOutputStream xml;
        xml << "<VANTREL_LIBRARY stateVersion=\"14\"><TUNE channel=\"0\" volume=\"0.5\"><EDIT_LOG>"
            << "<OP t=\"2\" clipFrames=\"" << clip.getNumSamples() << "\" clipChannels=\"1\" clip=\"" << clipText << "\"/>";
        for (int i = 0; i < references; ++i)
            xml << forged;
        // Lane 3 comes after the crowded log, so its volume shows that reading went on past the
        // refused parts.
        xml << "</EDIT_LOG></TUNE><TUNE channel=\"3\" volume=\"0.25\"/></VANTREL_LIBRARY>";
        const auto blob = rawBlob (xml.toString());

        ProcessorProbe p;
        const int logLinesBefore = readLogLines().size();
        // The peak is reset once the blob exists, so an earlier high point of the process isn't
        // charged to the load. Where it can't be reset, the memory check is skipped.
        const bool peakKnown = PeakResidentMemory::reset();
        load (p, blob);
        if (peakKnown)
        {
            EXPECT_LT (PeakResidentMemory::peakBytes(), (size_t) 1200 << 20);
        }

        const auto lane0 = p.laneCopy (0);
        EXPECT_EQ (lane0.volume, 0.5f);
        EXPECT_EQ (p.laneCopy (3).volume, 0.25f);
        const auto lines = readLogLines();
        if (references == 60)
        {
            // A refused reference costs the op its clip, not its place in the log: one real op and
            // 60 forged ones stay 61.
            ASSERT_EQ (lane0.editOps.size(), 61u);
            EXPECT_NE (lane0.editOps[0].clip, nullptr);
            for (size_t i = 1; i < lane0.editOps.size(); ++i)
                EXPECT_EQ (lane0.editOps[i].clip, nullptr) << i;
            // Ops are counted from 0 in the log line. Op 0 is the real clip, so the first refused
            // one is op 1.
            EXPECT_GE (findLogLine (lines, "STATE LOAD  audio blocks refused: a reference the reader did not make: 60, the first lane 0 op 1 clip",
                                    logLinesBefore), 0);
        }
        else
        {
            EXPECT_TRUE (lane0.editOps.empty()) << "a log past the reader's limit is refused, the lane's other settings are not";
            EXPECT_GE (findLogLine (lines, "STATE LOAD  edit logs over", logLinesBefore), 0);
        }
        // The next save is small and quick again.
        EXPECT_LT (stateOf (p).getSize(), (size_t) 64 << 20);
    }
}

TEST (PluginState, aHundredThousandGainStepsComeBackAsTheyPlayedWithEveryOtherLane)
{
    const auto loop = noiseLoop (2048, 7), oneShot = noiseLoop (1500, 8);
    ProcessorProbe a;
    a.installPreparedSampleForTesting (8, packSample (loop, true));
    a.installPreparedSampleForTesting (2, packSample (oneShot, false));
    a.setLaneVolume (3, 0.3f);
    a.setLaneMute (6, true);
    a.setLanePan (2, -0.4f);
    a.grooveSettings.setMasterGain (1.2f);

    // A user holding Up and Down on one selection, never past +-12 dB in all.
    juce::Random random (31);
    float total = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        // At +12 the next step must be down and at -12 up; in between, the seeded generator picks.
        // The steps are whole numbers, which a float adds exactly, so the comparisons meet the
        // limits without rounding drift.
        const float step = total >= 12.0f ? -1.0f : total <= -12.0f ? 1.0f : random.nextBool() ? 1.0f : -1.0f;
        ASSERT_TRUE (a.setRangeGain (8, 0.25f, 0.75f, step));
        total += step;
    }
    ASSERT_TRUE (a.setRangeGain (2, 0.0f, 0.5f, -3.0f));
    const auto saved = stateOf (a);
    // Without this merging, the 100000 steps would be far past the reader's limit, which the 60001
    // ops of the test above already exceed.
    EXPECT_EQ (a.laneCopy (8).editOps.size(), 1u) << "one held change of one range is one op";

    ProcessorProbe b;
    // As the reload prepares the files.
    b.installPreparedSampleForTesting (8, packSample (loop, true));
    b.installPreparedSampleForTesting (2, packSample (oneShot, false));
    // The second instance starts from the unedited buffers, so any gain change it plays has to
    // come from the state.
    load (b, saved);
    EXPECT_TRUE (samePlayed (b.laneCopy (8).playBuffer, a.laneCopy (8).playBuffer));
    EXPECT_TRUE (samePlayed (b.laneCopy (2).playBuffer, a.laneCopy (2).playBuffer));
    // Comparing the bytes also covers what has no check of its own here: lane 3's volume, lane 6's
    // mute, lane 2's pan and the master gain.
    EXPECT_EQ (stateOf (b), saved) << "every lane and setting comes back";
}

TEST (PluginState, aLogLongerThanTheReaderTakesIsSavedAsItsAudioAndAnOlderOneLoadsWithoutIt)
{
    const auto loop = noiseLoop (2048, 9);
    ProcessorProbe a;
    a.installPreparedSampleForTesting (8, packSample (loop, true));
    a.setLaneVolume (3, 0.3f);
    // Two ranges in turn: every step is an op of its own.
    for (int i = 0; i <= StateBlob::maxLogOps; ++i)
        ASSERT_TRUE (a.setRangeGain (8, i % 2 == 0 ? 0.1f : 0.5f, i % 2 == 0 ? 0.3f : 0.7f, i % 4 < 2 ? 0.5f : -0.5f));
    // The loop ran one step past the limit. Steps 0 and 1 raise the two ranges by 0.5 dB, steps 2
    // and 3 lower them again, and so on, so neither range strays more than 0.5 dB from its start.
    const auto played = a.laneCopy (8).playBuffer;
    const int logLinesBefore = readLogLines().size();
    const auto saved = stateOf (a);
    EXPECT_GE (findLogLine (readLogLines(), "STATE SAVE  lane 8 edit log of " + juce::String (StateBlob::maxLogOps + 1)
                                                + " ops saved as its edited audio", logLinesBefore), 0);

    // A state an earlier build wrote: the same lane with its whole log.
    auto tree = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (tree, nullptr);
    auto* tune = tree->getChildByAttribute ("channel", "8");
    ASSERT_NE (tune, nullptr);
    auto* log = tune->createNewChildElement ("EDIT_LOG");
    for (int i = 0; i <= StateBlob::maxLogOps; ++i)
    {
        // These ops are not the edits that were made: each lowers a range by 1 dB. A reader that
        // replayed them would not match the audio played before the save.
        auto* op = log->createNewChildElement ("OP");
        op->setAttribute ("t", editOpGain);
        op->setAttribute ("b", 0.5);
        op->setAttribute ("c", -1.0);
    }
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*tree, older);

    // The cast gives both pointers one type, which a braced list in a range-based for needs.
    for (const juce::MemoryBlock* blob : { &saved, (const juce::MemoryBlock*) &older })
    {
        ProcessorProbe b;
        b.installPreparedSampleForTesting (8, packSample (loop, true));
        const int before = readLogLines().size();
        load (b, *blob);
        EXPECT_TRUE (samePlayed (b.laneCopy (8).playBuffer, played));
        // Empty for both blobs: the new one carries audio in place of the log, and the older one
        // has its log refused.
        EXPECT_TRUE (b.laneCopy (8).editOps.empty());
        EXPECT_EQ (b.getLaneVolume (3), 0.3f);
        if (blob == &older)
        {
            EXPECT_GE (findLogLine (readLogLines(), "STATE LOAD  edit logs over", before), 0);
        }
    }
}

TEST (PluginState, slipComesBackAsSavedAndEachKindOfClampIsLoggedOnce)
{
    ProcessorProbe a;
    a.installPreparedSampleForTesting (8, packSample (noiseLoop (2048, 3), true));
    a.editLane (8, [] (LaneState& l) { l.slip = 1.43f; });
    const auto saved = stateOf (a);

    ProcessorProbe b;
    b.installPreparedSampleForTesting (8, packSample (noiseLoop (2048, 3), true));
    load (b, saved);
    EXPECT_FLOAT_EQ (b.getSlip (8), 1.43f);

    b.installPreparedSampleForTesting (1, packSample (noiseLoop (500, 4), false));
    const int before = readLogLines().size();
    // Four values are out of range over the two lanes: the slip and volume of lane 1, and the
    // volume and pan of lane 2.
    load (b, blobOf ("<VANTREL_LIBRARY stateVersion=\"14\"><TUNE channel=\"1\" slip=\"1e30\" volume=\"9\"/>"
                     "<TUNE channel=\"2\" volume=\"-1\" pan=\"5\"/></VANTREL_LIBRARY>"));
    // 1e30 is finite, so it is brought down to the upper limit instead of being replaced by a
    // default.
    EXPECT_EQ (b.getSlip (1), (float) StateBlob::maxLogOps);
    const auto lines = readLogLines();
    const int clamped = findLogLine (lines, "STATE LOAD  values out of range clamped: 4, the first slip", before);
    EXPECT_GE (clamped, 0);
    // The search goes on from the line after the one found, so -1 means that one line stood for
    // all four values.
    EXPECT_EQ (findLogLine (lines, "STATE LOAD  values out of range", clamped + 1), -1);
}

TEST (PluginState, theCheckedReaderTakesAnotherRootOnlyWhenAskedAndNeverParsesDeepNesting)
{
    const auto hostState = blobOf ("<VST3PluginState><IComponent>AAAA</IComponent></VST3PluginState>");
    EXPECT_EQ (StateBlob::parse (hostState.getData(), hostState.getSize()).root, nullptr);
    // A null root name switches the root check off; the call above, with the default, refuses the
    // same bytes.
    const auto any = StateBlob::parse (hostState.getData(), hostState.getSize(), nullptr).root;
    ASSERT_NE (any, nullptr);
    EXPECT_TRUE (any->hasTagName ("VST3PluginState"));

    // The tags are never closed, so blobOf can't build this one: it dereferences the parsed tree.
    // With the root check off, the root's name can't be what gets the text refused.
    const auto deep = rawBlob ("<VST3PluginState>" + juce::String::repeatedString ("<a>", 200000));
    EXPECT_EQ (StateBlob::parse (deep.getData(), deep.getSize(), nullptr).root, nullptr);
}
