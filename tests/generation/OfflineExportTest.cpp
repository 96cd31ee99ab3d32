/*
 * Checks renderOffline, exportWav and exportMidi on a processor: what they write, what they must
 * leave alone and how they fail. The fixture gives each test a fresh processor at 120 BPM with 32
 * steps, and a temporary folder for its files. Tests that need sound put a generated sample into a
 * lane through installSample, then export it and read the file back with JUCE. Lane -1 means all
 * lanes together, 0 to 8 a single one. The last test calls the MIDI track builders directly,
 * without a processor.
 */
#include "generation/MidiExport.h"
#include "library/SyntheticSignals.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace
{
constexpr double rate = 44100.0;

/** Puts a one-shot (or loop) made of the given samples into a lane. */
void installSample (ProcessorProbe& p, int lane, const std::vector<float>& mono, bool isLoop = false, int bars = 1)
{
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::make_shared<juce::AudioBuffer<float>> (fixtures::bufferOf (mono, &mono));
    s.isLoop = isLoop;
    s.bars = bars;
    s.fileName = "fixture.wav";
    p.installPreparedSampleForTesting (lane, s);
}

// The notes sound together, each at the given amplitude, so a triad at the default 0.25 peaks at
// 0.75 at most. Ramps of 88 samples, about 2 ms, keep the ends from clicking.
std::vector<float> toneOf (double seconds, std::initializer_list<double> notes, float amplitude = 0.25f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (double n : notes)
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double edge = std::min ({ 1.0, (double) i / 88.0, (double) (x.size() - i) / 88.0 });
            x[i] += (float) (amplitude * edge * std::sin (synth::twoPi * synth::noteHz (n) * (double) i / rate));
        }
    return x;
}

juce::MemoryBlock stateOf (VantrelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct ReadMidi
{
    juce::MidiFile file;
    int type = -1;
    bool ok = false;
};

ReadMidi readMidi (const juce::File& f)
{
    ReadMidi r;
    juce::FileInputStream in (f);
    // A file that did not open is never parsed, and type then stays -1. The true flag asks JUCE to
    // add note-offs that are missing.
    r.ok = in.openedOk() && r.file.readFrom (in, true, &r.type);
    return r;
}

std::vector<int> noteNumbers (const juce::MidiMessageSequence& track)
{
    std::vector<int> notes;
    for (const auto* e : track)
        if (e->message.isNoteOn())
            notes.push_back (e->message.getNoteNumber());
    return notes;
}

class OfflineExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A step is a sixteenth, 0.125 s at 120 BPM, so 32 steps make the 4 s render that several
        // tests below count on.
        processor.hostBpm.store (120.0);
        processor.grooveSettings.setStepCount (32);
    }

    ProcessorProbe processor;
    fixtures::TempFolder folder { "quillmoth-export" };
};
} // namespace

TEST_F (OfflineExport, ABadLaneReturnsFalseAndTouchesNoOutput)
{
    // One past the last lane, and one below -1, which is valid and means all lanes.
    for (int lane : { 9, -2 })
    {
        juce::AudioBuffer<float> out (1, 5);
        out.clear();
        out.setSample (0, 2, 0.75f);
        // The outputs start with values that a render would not produce, so any write to them
        // shows.
        double bpm = -7.0;
        int category = -7;
        std::vector<double> hits { 3.0 };
        EXPECT_FALSE (processor.renderOffline (lane, false, out, &bpm, &category, &hits));
        EXPECT_EQ (out.getNumChannels(), 1);
        EXPECT_EQ (out.getNumSamples(), 5);
        EXPECT_EQ (out.getSample (0, 2), 0.75f);
        EXPECT_EQ (bpm, -7.0);
        EXPECT_EQ (category, -7);
        EXPECT_EQ (hits, std::vector<double> { 3.0 });

        const auto target = folder.file ("bad.wav");
        EXPECT_FALSE (processor.exportWav (target, lane));
        int notes = 5;
        juce::String report ("old");
        EXPECT_FALSE (processor.exportMidi (target, lane, &notes, &report));
        // Unlike renderOffline, exportMidi does reset its outputs on failure: the count goes to 0
        // and the old report text is cleared.
        EXPECT_EQ (notes, 0);
        EXPECT_TRUE (report.isEmpty());
        EXPECT_FALSE (target.exists());
    }

    juce::AudioBuffer<float> out;
    double bpm = 0.0;
    EXPECT_TRUE (processor.renderOffline (-1, false, out, &bpm, nullptr, nullptr));   // no category pointer needed
    EXPECT_TRUE (processor.renderOffline (3, true, out, nullptr, nullptr, nullptr));
    EXPECT_EQ (bpm, 120.0);
}

TEST_F (OfflineExport, RenderingAndExportingChangeNothingInTheProcessor)
{
    installSample (processor, 2, toneOf (0.3, { 69 }));
    const auto before = stateOf (processor);
    // Comparing the pointer as well as the saved state also catches a snapshot that was published
    // again with equal content.
    const auto* snapshot = processor.getPublishedSnapshot();

    juce::AudioBuffer<float> out;
    int category = -1;
    ASSERT_TRUE (processor.renderOffline (2, false, out, nullptr, &category, nullptr));
    EXPECT_EQ (category, 2);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.01f);
    EXPECT_TRUE (processor.exportWav (folder.file ("mix.wav"), -1));
    EXPECT_TRUE (processor.exportMidi (folder.file ("all.mid"), -1));

    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.getPublishedSnapshot(), snapshot);
}

TEST_F (OfflineExport, RendersWhileAnotherThreadReplacesLaneSamples)
{
    installSample (processor, 3, toneOf (0.5, { 60 }));
    std::atomic<bool> stop { false };
    std::thread editor ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // Lengths from 0.05 to 0.09 s and changing pitches make sure that a buffer of another
            // size replaces the one a render may be reading.
            installSample (processor, 3, toneOf (0.05 + 0.01 * (i % 5), { 60.0 + i % 12 }));
            processor.editLane (4, [i] (LaneState& l) { l.volume = (float) (i % 3); });
        }
    });
    for (int i = 0; i < 20; ++i)
    {
        juce::AudioBuffer<float> out;
        // Alternates between the whole groove and lane 3, the lane being replaced, and sets the
        // second argument on every third pass.
        ASSERT_TRUE (processor.renderOffline (i % 2 == 0 ? -1 : 3, i % 3 == 0, out, nullptr, nullptr, nullptr));
        EXPECT_EQ (out.getNumChannels(), 2);
    }
    // Must come before join, since the editor thread loops until it sees the flag.
    stop = true;
    editor.join();
}

TEST_F (OfflineExport, WavIsTheWholeRenderIn24BitStereoAndReplacesAnOlderFile)
{
    installSample (processor, 3, toneOf (0.5, { 60 }));
    const auto target = folder.file ("groove.wav");
    target.replaceWithText ("an older file of the same name");

    ASSERT_TRUE (processor.exportWav (target, -1));
    juce::AudioBuffer<float> rendered;
    processor.renderOffline (-1, false, rendered, nullptr, nullptr, nullptr);

    juce::WavAudioFormat wav;
    // The reader takes over the stream, and the true flag has JUCE delete it if no reader can be
    // made, so the raw new does not leak.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (target), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) rendered.getNumSamples());
    // 4 s * 44100 = 176400 samples.
    EXPECT_EQ (reader->lengthInSamples, 176400);

    juce::AudioBuffer<float> back (2, rendered.getNumSamples());
    reader->read (&back, 0, back.getNumSamples(), 0, true, true);
    // One 24-bit step is 2^-23, about 1.2e-7, so the tolerance allows for rounding but not for two
    // whole steps. Every 331st sample is enough to show a shift or a wrong scale.
    for (int i = 0; i < back.getNumSamples(); i += 331)
        ASSERT_NEAR (back.getSample (0, i), rendered.getSample (0, i), 2.0e-7f) << i;
    EXPECT_TRUE (folder.root().findChildFiles (juce::File::findFiles, false, "*").size() == 1);   // no temporary left
}

TEST_F (OfflineExport, AFailedWriteLeavesTheOlderFileIntact)
{
    installSample (processor, 3, toneOf (0.5, { 60 }));
    const auto target = folder.file ("keep.wav");
    target.replaceWithText ("older export");

    // A file size limit makes every write past 64 KB fail, as a full disk does.
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead, so it has to be set before the limit is lowered.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, because an ordinary process cannot raise its hard limit
    // again. The 4 s stereo render at 24 bits takes about 1 MB, far more than 64 KB.
    small.rlim_cur = 64 * 1024;
    setrlimit (RLIMIT_FSIZE, &small);
    const bool written = processor.exportWav (target, -1);
    // Put back before the checks, so that neither the test output nor later tests run under the
    // limit.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "older export");
    // A single file in the folder means that the failed export left no partial file behind.
    EXPECT_EQ (folder.root().findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    const auto fifo = folder.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto subfolder = folder.file ("sub.wav");
    subfolder.createDirectory();
    // Neither target is a regular file. Both exports must refuse them, and the checks after the
    // loop make sure that the pipe and the folder were not replaced.
    for (const auto& target2 : { fifo, subfolder })
    {
        EXPECT_FALSE (processor.exportWav (target2, -1)) << target2.getFileName();
        EXPECT_FALSE (processor.exportMidi (target2, 3)) << target2.getFileName();
    }
    struct stat info {};
    ASSERT_EQ (stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_TRUE (subfolder.isDirectory());
}

TEST_F (OfflineExport, SilentGrooveWritesNoMidiAndReportsEveryLane)
{
    const auto target = folder.file ("silent.mid");
    int notes = 9;
    juce::String report;
    EXPECT_FALSE (processor.exportMidi (target, -1, &notes, &report));
    EXPECT_EQ (notes, 0);
    EXPECT_FALSE (target.exists());
    // Without trimEnd the last line break would add an empty tenth line.
    const auto lines = juce::StringArray::fromLines (report.trimEnd());
    ASSERT_EQ (lines.size(), 9);
    EXPECT_EQ (lines[0], "KICK: audio 4.0 s, peak -inf dB, type 0, steps 0, attacks 0, notes 0");
    // The report has its own lane order: BASS comes second, although the bass tests here use lane
    // 5.
    EXPECT_TRUE (lines[1].startsWith ("BASS: "));
    EXPECT_TRUE (lines[8].startsWith ("TOP LOOP: "));
}

TEST_F (OfflineExport, AllLanesMakeAFormat1FileWithAConductorAndNineNamedTracks)
{
    installSample (processor, 6, toneOf (1.0, { 60, 64, 67 }));
    const auto target = folder.file ("all.mid");
    int notes = 0;
    juce::String report;
    ASSERT_TRUE (processor.exportMidi (target, -1, &notes, &report));
    // One strike of the sample is one attack but three notes, one for each tone of the chord.
    EXPECT_EQ (notes, 3);
    EXPECT_TRUE (report.contains ("SYNTH: audio 4.0 s, peak ")) << report;
    EXPECT_TRUE (report.contains ("type 6, steps 1, attacks 1, notes 3")) << report;

    const auto midi = readMidi (target);
    ASSERT_TRUE (midi.ok);
    EXPECT_EQ (midi.type, 1);
    EXPECT_EQ (midi.file.getTimeFormat(), 960);
    ASSERT_EQ (midi.file.getNumTracks(), 10);
    const auto& conductor = *midi.file.getTrack (0);
    ASSERT_GE (conductor.getNumEvents(), 2);
    EXPECT_TRUE (conductor.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_TRUE (conductor.getEventPointer (1)->message.isTimeSignatureMetaEvent());

    for (int t = 1; t < 10; ++t)
    {
        // Track 0 is the conductor, so track t belongs to entry t - 1 of the export order.
        const int lane = midiExportLaneOrder[(size_t) t - 1];
        const auto& track = *midi.file.getTrack (t);
        EXPECT_EQ (track.getEventPointer (0)->message.getTextFromTextMetaEvent(),
                   juce::String ("QUILLMOTH ") + laneDisplayNames[lane]);
        // A silent lane still gets its named track, just without notes.
        const auto expected = lane == 6 ? std::vector<int> { 60, 64, 67 } : std::vector<int>();
        EXPECT_EQ (noteNumbers (track), expected) << lane;
    }
}

TEST_F (OfflineExport, OneLaneMakesAFormat0TrackWithNameNotesThenConductorAtTickZero)
{
    // Above the highest tempo an export writes, so the tempo event below must hold 60 / 240 = 0.25
    // s per beat.
    processor.hostBpm.store (250.0);
    std::vector<float> hat ((size_t) (0.2 * rate), 0.0f);
    synth::addBursts (hat, rate, { 0.0 }, 0.8f, 0.05);
    installSample (processor, 2, hat);

    const auto target = folder.file ("hat.mid");
    ASSERT_TRUE (processor.exportMidi (target, 2));
    const auto midi = readMidi (target);
    ASSERT_TRUE (midi.ok);
    EXPECT_EQ (midi.type, 0);
    ASSERT_EQ (midi.file.getNumTracks(), 1);
    const auto& track = *midi.file.getTrack (0);
    // Name, note-on, tempo and time signature all sit at tick 0 in this order, and the note-off
    // follows at a later tick.
    ASSERT_GE (track.getNumEvents(), 5);
    const auto& name = track.getEventPointer (0)->message;
    // Meta event type 3 is the track name in a MIDI file.
    EXPECT_EQ (name.getMetaEventType(), 3);
    EXPECT_EQ (name.getTextFromTextMetaEvent(), "QUILLMOTH HI-HAT");
    const auto& note = track.getEventPointer (1)->message;
    EXPECT_TRUE (note.isNoteOn());
    EXPECT_EQ (note.getTimeStamp(), 0.0);
    EXPECT_EQ (note.getChannel(), 10);
    EXPECT_EQ (note.getNoteNumber(), 42);
    const auto& tempo = track.getEventPointer (2)->message;
    ASSERT_TRUE (tempo.isTempoMetaEvent());
    EXPECT_NEAR (tempo.getTempoSecondsPerQuarterNote(), 0.25, 1e-9);   // 250 BPM exports at 240
    EXPECT_TRUE (track.getEventPointer (3)->message.isTimeSignatureMetaEvent());
}

TEST_F (OfflineExport, ABassLoopOfKnownNotesComesBackAsThoseNotes)
{
    const double notes[] = { 45, 48, 52, 55 };   // one per second of a two-bar loop at 120 BPM
    std::vector<float> loop;
    for (double n : notes)
    {
        auto tone = toneOf (0.9, { n }, 0.5f);
        loop.insert (loop.end(), tone.begin(), tone.end());
        // A tone of 0.9 s and 0.1 s of silence fill one second, so four of them last as long as
        // the two bars given to installSample.
        loop.resize (loop.size() + (size_t) (0.1 * rate), 0.0f);
    }
    installSample (processor, 5, loop, true, 2);

    const auto target = folder.file ("bass.mid");
    int count = 0;
    ASSERT_TRUE (processor.exportMidi (target, 5, &count));
    const auto midi = readMidi (target);
    ASSERT_TRUE (midi.ok);
    const auto& track = *midi.file.getTrack (0);
    EXPECT_EQ (noteNumbers (track), (std::vector<int> { 45, 48, 52, 55 }));
    EXPECT_EQ (count, 4);
    int k = 0;
    for (const auto* e : track)
        if (e->message.isNoteOn())
        {
            // At 960 ticks per beat the notes fall on 0, 1920, 3840 and 5760. The 40 ticks of
            // tolerance are about 21 ms.
            EXPECT_NEAR (e->message.getTimeStamp(), 1920.0 * k, 40.0) << k;   // one second = two beats
            EXPECT_EQ (e->message.getChannel(), 1);
            ++k;
        }
}

TEST (MidiExport, TicksChannelsAndTempo)
{
    // 0.5 s at 120 BPM is one beat, tick 960. The note lasts 0.0001 s, about 0.2 ticks, and would
    // end on the tick it starts on, so its end is moved to 961 to keep it from having no length.
    const auto track = buildLaneTrack (5, 5, { { 0.5, 0.5001, 60, 300 } }, 120.0);
    ASSERT_EQ (track.getNumEvents(), 3);
    EXPECT_EQ (track.getEventPointer (1)->message.getTimeStamp(), 960.0);
    // Velocity is cut to its low eight bits: 300 - 256 = 44.
    EXPECT_EQ (track.getEventPointer (1)->message.getVelocity(), 300 & 0xff);
    EXPECT_EQ (track.getEventPointer (2)->message.getTimeStamp(), 961.0);
    EXPECT_EQ (track.getIndexOfMatchingKeyUp (1), 2);

    // Categories 0 to 4 and 9 to 12 are drums and go to channel 10. The others go to channel 1,
    // including -1.
    const std::pair<int, int> channels[] = { { 0, 10 }, { 1, 10 }, { 4, 10 }, { 5, 1 }, { 8, 1 }, { 9, 10 },
                                             { 12, 10 }, { 13, 1 }, { 14, 1 }, { -1, 1 } };
    for (auto [category, channel] : channels)
        EXPECT_EQ (midiChannelForCategory (category), channel) << category;

    const auto conductor = buildConductorTrack (240.0);
    EXPECT_NEAR (conductor.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.25, 1e-12);
}
