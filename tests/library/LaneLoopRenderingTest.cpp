/*
 * Exercises the rendering of a loop for a lane, from the log line and residual measurement up to
 * complete renders through a processor. Synthetic loops with known hits go in, and the tests check
 * the returned audio, the facts about how it was made, the log and the dumped files. The fixture
 * shares one processor and one facts object, which each render overwrites, so a test reads the
 * facts before it renders again. Lane edits, swing and generation settings persist between renders
 * within a test, so the order of steps matters there.
 */
#include "engine/CancelFlag.h"
#include "engine/LaneView.h"
#include "library/LaneLoopRendering.h"
#include "library/LoopTempoRules.h"
#include "library/LoopVetting.h"
#include "library/LoopWarpEngine.h"

#include "library/PitchMeasurement.h"
#include "library/SyntheticSignals.h"
#include "support/AudioFixtures.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 44100.0;
using Prepared = VantrelAudioProcessor::PreparedSample;

// Two bars at 124 BPM of noise bursts on the given sixteenths, a few ms off the grid.
std::shared_ptr<Prepared> preparedLoop (std::initializer_list<int> sixteenths = { 0, 2, 4, 6, 8, 10, 12, 14 })
{
    // A sixteenth is a quarter of a beat, so 15 / 124 gives about 0.121 s. The eight beats of two
    // bars come to 170710 samples.
    const double bpm = 124.0, sixteenth = 15.0 / bpm;
    const int n = (int) std::llround (8 * 60.0 / bpm * rate);
    std::vector<float> mono ((size_t) n, 0.0f);
    synth::Lcg jitter (3);
    for (int bar = 0; bar < 2; ++bar)
        for (int s : sixteenths)
        {
            // Only the very first hit is left unmoved, which keeps an onset exactly at the start
            // of the loop.
            const double wobble = bar + s == 0 ? 0.0 : 0.003 * jitter.next();
            // Hits on the beat are louder than those between. The last argument differs for each
            // position but is the same on every run, so the loop is repeatable.
            synth::addBursts (mono, rate, { (bar * 16 + s) * sixteenth + wobble }, s % 4 == 0 ? 0.8f : 0.5f, 0.012,
                              (uint32_t) (bar * 16 + s));
        }

    auto p = std::make_shared<Prepared>();
    p->buffer = std::make_shared<juce::AudioBuffer<float>> (2, n);
    for (int c = 0; c < 2; ++c)
        p->buffer->copyFrom (c, 0, mono.data(), n);
    p->sampleRate = rate;
    p->isLoop = true;
    p->bars = 2;
    p->bpm = bpm;
    p->fileName = "test loop.wav";
    return p;
}

/** A processor at a known host tempo of 128 BPM, with the lines it logs from here on. */
class LaneLoopRenderingTest : public ::testing::Test
{
protected:
    LaneLoopRenderingTest()
    {
        processor.hostBpm = 128.0;
        processor.hostTempoKnown = true;
        processor.grooveSettings.setSwing (0.0f);
        // Read last, so that lines logged while the processor is being built and set up are not
        // counted as a test's own.
        firstLine = readLogLines().size();
    }

    ~LaneLoopRenderingTest() override { loopDumpFolder().deleteRecursively(); }

    juce::StringArray loopLines() const
    {
        // Whatever precedes the first double space in a log line is cut off before comparing. A
        // line without a double space yields an empty string and is never counted.
        juce::StringArray found;
        const auto lines = readLogLines();
        for (int i = firstLine; i < lines.size(); ++i)
            if (lines[i].fromFirstOccurrenceOf ("  ", false, false).startsWith ("LOOP lane "))
                found.add (lines[i].fromFirstOccurrenceOf ("  ", false, false));
        return found;
    }

    SharedAudioBuffer render (int lane, std::shared_ptr<const Prepared> p, bool forGeneration = false)
    {
        return processor.renderLoopForLane (lane, std::move (p), madeWith, forGeneration);
    }

    ProcessorProbe processor;
    int firstLine = 0;
    // Values that no test expects, so a zero found here after a render was written by that render.
    LoopRenderFacts madeWith { -99.0, -99.0, -1.0f };
};

// Makes the flag the current cancel flag for the life of the scope. The flag must outlive it, and
// scopes must not be nested, because the end of one sets the pointer to null rather than back to
// an earlier flag.
struct CancelScope
{
    explicit CancelScope (std::atomic<bool>& flag) { currentCancelFlag = &flag; }
    ~CancelScope() { currentCancelFlag = nullptr; }
};
} // namespace

//==============================================================================
TEST (FormatLoopLaneLine, writesEveryPartInItsOrder)
{
    LoopRenderReport full;
    full.lane = 3;
    full.fileName = "Funky Loop.wav";
    full.bars = 2;
    full.fileBpm = 124.0;
    full.hostBpm = 128.0;
    full.hostTempoKnown = true;
    full.rendered = true;
    full.targetBpm = 128.0;
    full.semis = 0.0;
    full.alignMs = 3.25;
    // The residual is inserted as ready-made text, including its own double space before the hit
    // count.
    full.residual = "0.12  strongHits=16 off>2ms=0";
    // A drift state of 1 adds the drift part, which gives the median before the maximum: 1.0/3.0.
    full.driftState = 1;
    full.closedLoopFirstMs = 1.534;
    full.closedLoopBestMs = 0.876;
    full.biasFixMs = 0.9;
    full.driftMaxMs = 3.0;
    full.driftMedianMs = 1.0;
    EXPECT_EQ (formatLoopLaneLine (full),
               "LOOP lane 3  Funky Loop.wav  bars=2  fileBpm=124.00  host=128.00  render=128.00  semis=0.0  alignMs=3.3  "
               "residualMs=0.12  strongHits=16 off>2ms=0  closedLoop first=1.53ms best=0.88ms biasFix=0.90ms  drift=1.0/3.0ms");

    // Fields left at their defaults decide the rest of this line: the host tempo is marked
    // unknown, the render is none, the residual is n/a, and the closed loop and drift parts are
    // left out altogether.
    LoopRenderReport bare;
    bare.lane = 6;
    bare.fileName = "pad.wav";
    bare.bars = 4;
    bare.fileBpm = 90.5;
    bare.hostBpm = 128.0;
    bare.semis = -2.5;
    // Rounds to zero at one decimal and has to be printed as 0.0, without a minus sign.
    bare.alignMs = -0.04;
    EXPECT_EQ (formatLoopLaneLine (bare),
               "LOOP lane 6  pad.wav  bars=4  fileBpm=90.50  host=128.00 (unknown)  render=none  semis=-2.5  alignMs=0.0  residualMs=n/a");

    // A measured render without closed loop or bias fix, and no drift.
    bare.closedLoopFirstMs = bare.closedLoopBestMs = 0.4;
    EXPECT_TRUE (formatLoopLaneLine (bare).endsWith ("residualMs=n/a  closedLoop first=0.40ms best=0.40ms"));
}

TEST (MeasureLoopResidual, countsStrongHitsOffTheGrid)
{
    // The fixture's hits are up to 3 ms off; a few of them more than 2 ms.
    const auto loop = preparedLoop();
    const auto text = measureLoopResidual (*loop->buffer, rate, 124.0);
    // Each question mark stands for exactly one character, so this asks for 10 to 19 strong hits
    // and a single-digit count of late or early ones. The fixture has 16 hits, eight in each bar.
    EXPECT_TRUE (text.matchesWildcard ("*.??  strongHits=1? off>2ms=?", false)) << text;
    EXPECT_GT (text.fromLastOccurrenceOf ("off>2ms=", false, false).getIntValue(), 0) << text;

    // A short silent buffer and a tempo of zero both give n/a instead of a number.
    juce::AudioBuffer<float> shortLoop (2, 16383);
    shortLoop.clear();
    EXPECT_EQ (measureLoopResidual (shortLoop, rate, 124.0), "n/a");
    EXPECT_EQ (measureLoopResidual (*loop->buffer, rate, 0.0), "n/a");
}

TEST (WriteDebugWav, replacesTheFileWithA24BitWavOfTheWholeBuffer)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("debug", ".wav");
    // Far longer than any WAV written below, whose audio takes at most 1000 * 3 channels * 3 bytes
    // = 9000 bytes, so the old content has to be replaced and not just written over at the front.
    file.replaceWithText (juce::String::repeatedString ("x", 500000));

    for (const int channels : { 1, 2, 3 })
    {
        juce::AudioBuffer<float> buffer (channels, 1000);
        // The channel number shifts the phase, so that the comparison of the last channel below
        // would notice swapped or repeated channels.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 1000; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (0.01 * i + c));
        writeDebugWav (file, buffer, 48000.0);

        juce::WavAudioFormat wav;
        // The reader takes over the released stream and deletes it even if opening fails. It goes
        // out of scope at the end of each pass, which closes the file before the next write.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, channels);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 1000);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        juce::AudioBuffer<float> back (channels, 1000);
        reader->read (&back, 0, 1000, 0, true, true);
        // One step of 24-bit audio is about 1.2e-7, well inside this tolerance.
        EXPECT_NEAR (back.getSample (channels - 1, 700), buffer.getSample (channels - 1, 700), 1e-5f);
    }

    // Nothing to write: the old file is gone and nothing is reported.
    writeDebugWav (file, juce::AudioBuffer<float> (2, 100), std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE (file.exists());
}

//==============================================================================
TEST_F (LaneLoopRenderingTest, rendersAtTheHostTempoAndLogsTheRender)
{
    processor.editLane (6, [] (LaneState& lane) { lane.semitones = 2; });
    processor.grooveSettings.setSwing (0.25f);
    const auto loop = preparedLoop();

    const auto rendered = render (6, loop);
    ASSERT_NE (rendered, nullptr);
    // Going from 124 to 128 BPM shortens 170710 samples to 165375. The transposition by 2
    // semitones must not alter that length.
    EXPECT_EQ (rendered->getNumSamples(), (int) std::llround (loop->buffer->getNumSamples() * 124.0 / 128.0));
    EXPECT_EQ (madeWith.semitones, 2.0);
    EXPECT_EQ (madeWith.bpm, 128.0);
    EXPECT_FLOAT_EQ (madeWith.swing, 0.25f);

    const auto lines = loopLines();
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("LOOP lane 6  test loop.wav  bars=2  fileBpm=124.00  host=128.00  render=128.00  "
                                      "semis=2.0  alignMs="))
        << lines[0];
    EXPECT_TRUE (lines[0].contains ("  residualMs=")) << lines[0];
    // The source has hits more than 2 ms off the grid, as the residual test shows, so a count of 0
    // means the render pulled them in.
    EXPECT_TRUE (lines[0].matchesWildcard ("* strongHits=1? off>2ms=0  *", false)) << lines[0];
    EXPECT_TRUE (lines[0].contains ("  drift=")) << lines[0];
}

TEST_F (LaneLoopRenderingTest, loopsFarFromTheHostTempoAreWarpedInDoubleOrHalfTime)
{
    // Two bars of a 440 Hz tone with a hit on every beat, at tempos far from the host's: each is
    // installed and warped, keeps its pitch, and fills a whole number of host bars.
    constexpr int synthLane = 6;
    for (const double host : { 60.0, 90.0, 174.0, 200.0 })
        for (const double bpm : { 70.0, 97.0, 124.0, 160.0 })
        {
            // A bar of four beats lasts 240 / bpm seconds.
            const int n = (int) std::llround (2 * 240.0 / bpm * rate);
            auto mono = synth::tones (n, rate, { 440.0 }, 0.3f);
            synth::addBursts (mono, rate, synth::gridTimes (0.0, 60.0 / bpm, 8), 0.5f, 0.01);
            auto p = std::make_shared<Prepared>();
            p->buffer = std::make_shared<juce::AudioBuffer<float>> (fixtures::bufferOf (mono, &mono));
            p->isLoop = true;
            p->bars = 2;
            p->bpm = bpm;
            p->fileName = "far loop.wav";

            processor.hostBpm = host;
            const auto what = juce::String (bpm) + " BPM at host " + juce::String (host);
            // Vetting has to come before the render. It works on the loop itself, so the bars and
            // tempo are read back from it further down instead of being taken from the values set
            // above.
            ASSERT_TRUE (vetPreparedLoop (*p, juce::File ("/packs/far loop.wav"), synthLane, 0, host, true, false)) << what;
            const auto rendered = render (synthLane, p, true);
            ASSERT_NE (rendered, nullptr) << what;
            EXPECT_EQ (madeWith.bpm, host) << what;

            // The lane plays the render over the bars of the reading it was warped from.
            LaneState lane;
            lane.isLoop = true;
            lane.loopBars = p->bars;
            lane.fileBpm = p->bpm;
            lane.renderBpm = madeWith.bpm;
            const int bars = LaneView::fromLane (lane, synthLane).loopBars;
            // At a host tempo of 60 a bar lasts 4 s, or 176400 samples. One sample of tolerance
            // allows for rounding.
            EXPECT_NEAR (rendered->getNumSamples(), bars * 240.0 / host * rate, 1.0) << what;
            const std::vector<float> out (rendered->getReadPointer (0), rendered->getReadPointer (0) + rendered->getNumSamples());
            EXPECT_NEAR (pitch::errorCents (out, 440.0, rate), 0.0, 5.0) << what;
        }
}

TEST_F (LaneLoopRenderingTest, withoutAHostTempoOnlyTransposes)
{
    processor.hostTempoKnown = false;
    const auto loop = preparedLoop();

    // With neither a tempo to warp to nor a transposition there is nothing to render, so the
    // result is null and the facts are zeroed. The attempt is still logged.
    EXPECT_EQ (render (6, loop), nullptr);
    EXPECT_EQ (madeWith.semitones, 0.0);
    EXPECT_EQ (madeWith.bpm, 0.0);

    processor.editLane (6, [] (LaneState& lane) { lane.semitones = 3; });
    const auto transposed = render (6, loop);
    ASSERT_NE (transposed, nullptr);
    // The loop keeps its own tempo, so the length stays the same and the facts give 0 as the
    // render tempo.
    EXPECT_EQ (transposed->getNumSamples(), loop->buffer->getNumSamples());
    EXPECT_EQ (madeWith.semitones, 3.0);
    EXPECT_EQ (madeWith.bpm, 0.0);

    const auto lines = loopLines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].contains ("  host=128.00 (unknown)  render=none  semis=0.0  alignMs=0.0  residualMs=")) << lines[0];
    // A render without a tempo is logged as 0.00, which sets it apart from none, where nothing was
    // rendered.
    EXPECT_TRUE (lines[1].contains ("  render=0.00  semis=3.0  ")) << lines[1];
}

TEST_F (LaneLoopRenderingTest, transposesTowardsTheTargetKeyUnlessGenerationResetsTheTuning)
{
    // Target A minor, loop in D minor sung 20 cents sharp: 5 down, less the detuning.
    auto loop = preparedLoop();
    // D is pitch class 2 and the target A is 9. Both keys are minor, so the distance of 7 up is
    // folded to 5 down.
    loop->keyValid = true;
    loop->keyMinor = true;
    loop->keyPitchClass = 2;
    loop->keyIsRootNote = true;
    loop->keyCents = 20.0;
    processor.editLane (5, [] (LaneState& lane) {
        lane.semitones = 4;
        lane.tuneLocked = false;
        lane.targetRoot = 9;
        lane.targetMinor = true;
    });

    ASSERT_NE (render (5, loop), nullptr);
    // The lane's own 4 semitones are added to the automatic shift: 4 - 5 - 0.2 = -1.2.
    EXPECT_NEAR (madeWith.semitones, 4.0 - 5.0 - 0.2, 1e-9);

    // Rendering for generation drops both the lane's own semitones and the automatic shift while
    // the tuning is not locked.
    ASSERT_NE (render (5, loop, true), nullptr);
    EXPECT_EQ (madeWith.semitones, 0.0);

    // The protocol's flag has the same effect as the argument, so a plain render is reset too. It
    // stays on for the rest of this test.
    processor.generationProtocol.setGenerationRendering (true);
    ASSERT_NE (render (5, loop), nullptr);
    EXPECT_EQ (madeWith.semitones, 0.0);

    // A locked tuning outranks both generation switches and brings the full -1.2 back.
    processor.editLane (5, [] (LaneState& lane) { lane.tuneLocked = true; });
    ASSERT_NE (render (5, loop, true), nullptr);
    EXPECT_NEAR (madeWith.semitones, -1.2, 1e-9);

    // The automatic shift is for melodic lanes only, and a transposition never passes 18 semitones.
    processor.editLane (2, [] (LaneState& lane) { lane.semitones = 40; lane.targetRoot = 9; });
    // Generation rendering is still on, and tuneLocked was not touched for this lane. The 40
    // semitones are therefore limited to 18 and not reset to 0.
    ASSERT_NE (render (2, loop), nullptr);
    EXPECT_EQ (madeWith.semitones, 18.0);
}

TEST_F (LaneLoopRenderingTest, preloadSwingTakesPrecedence)
{
    // Straight hits on every sixteenth; the odd ones come out late when the render swings.
    const auto loop = preparedLoop ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
    // Both measures take the same audio at the same tempo and differ only in whether the grid is
    // swung. The smaller error tells which grid the hits follow.
    auto swungError = [] (const juce::AudioBuffer<float>& b) { return measureGridError (b, rate, 128.0, 0.5, false, true).meanAbsMs; };
    auto straightError = [] (const juce::AudioBuffer<float>& b) { return measureGridError (b, rate, 128.0, 0.5, false, false).meanAbsMs; };

    // The groove's swing is still 0 here, so a swung result can only come from the preload value.
    processor.generationProtocol.setPrefetchSwing (0.5f);
    const auto preloaded = render (6, loop);
    ASSERT_NE (preloaded, nullptr);
    EXPECT_LT (swungError (*preloaded), straightError (*preloaded));

    // A negative preload swing means none is set, and the groove's own swing applies again: 0
    // first, then 0.5 below.
    processor.generationProtocol.setPrefetchSwing (-1.0f);
    const auto straight = render (6, loop);
    ASSERT_NE (straight, nullptr);
    EXPECT_LT (straightError (*straight), swungError (*straight));

    processor.grooveSettings.setSwing (0.5f);
    const auto swung = render (6, loop);
    ASSERT_NE (swung, nullptr);
    EXPECT_LT (swungError (*swung), straightError (*swung));
}

TEST_F (LaneLoopRenderingTest, dumpsSourceRenderAndFactsWhileTheMarkerExists)
{
    // The fixture's destructor deletes this folder, so the marker does not switch dumping on for
    // later tests.
    const auto folder = loopDumpFolder();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("ON.txt").create());
    const auto loop = preparedLoop();

    const auto rendered = render (6, loop);
    ASSERT_NE (rendered, nullptr);
    // The lines end in CR LF, and the tempos have three decimals where the log has two.
    EXPECT_EQ (folder.getChildFile ("lane6_info.txt").loadFileAsString(),
               "test loop.wav\r\nbars=2\r\nfileBpm=124.000\r\nhostBpm=128.000\r\nrate=44100.0\r\n");
    juce::WavAudioFormat wav;
    // The source is dumped at its original length and the render at its warped one, so the two
    // files cannot be mixed up unnoticed.
    for (const auto& [name, length] : { std::pair { "lane6_source.wav", loop->buffer->getNumSamples() },
                                        std::pair { "lane6_render.wav", rendered->getNumSamples() } })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (folder.getChildFile (name).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->lengthInSamples, length) << name;
        EXPECT_EQ (reader->numChannels, 2u) << name;
    }

    // Files in the way end the dump quietly; the render and its log line stand.
    folder.getChildFile ("lane7_render.wav").getChildFile ("blocker").create();
    // A folder with the name of an output file keeps that file from being written. The blocker
    // above did the same for the render by turning its name into a folder that is not empty.
    folder.getChildFile ("lane7_info.txt").createDirectory();
    EXPECT_NE (render (7, loop), nullptr);
    EXPECT_EQ (loopLines().size(), 2);

    // No marker, no dump.
    folder.getChildFile ("ON.txt").deleteFile();
    // The marker is looked up again for each render, so removing it takes effect at once.
    EXPECT_NE (render (8, loop), nullptr);
    EXPECT_FALSE (folder.getChildFile ("lane8_source.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("lane8_info.txt").exists());
}

TEST_F (LaneLoopRenderingTest, refusesWhatIsNoLoopOfALane)
{
    auto oneShot = preparedLoop();
    oneShot->isLoop = false;
    auto noAudio = preparedLoop();
    noAudio->buffer = nullptr;

    // The first two pairs have a good loop but a lane outside the range, and the rest a valid lane
    // with an unusable sample. The null sample is spelled out with its type because all pairs in
    // the list must have the same one.
    for (const auto& [lane, sample] : { std::pair { -1, preparedLoop() }, std::pair { 9, preparedLoop() },
                                        std::pair { 0, std::shared_ptr<Prepared>() }, std::pair { 0, oneShot },
                                        std::pair { 0, noAudio } })
    {
        // Reset on each pass, so the zeros below come from this refusal and not from the one
        // before.
        madeWith = { -99.0, -99.0, -1.0f };
        EXPECT_EQ (render (lane, sample), nullptr);
        EXPECT_EQ (madeWith.semitones, 0.0);
        EXPECT_EQ (madeWith.bpm, 0.0);
    }
    EXPECT_TRUE (loopLines().isEmpty());
}

TEST_F (LaneLoopRenderingTest, cancelledJobRendersAndLogsNothing)
{
    // Already set before the render starts, so the job is cancelled from the outset.
    std::atomic<bool> flag { true };
    {
        const CancelScope scope (flag);
        EXPECT_EQ (render (6, preparedLoop()), nullptr);
    }
    EXPECT_EQ (madeWith.semitones, 0.0);
    EXPECT_EQ (madeWith.bpm, 0.0);
    EXPECT_TRUE (loopLines().isEmpty());
}
