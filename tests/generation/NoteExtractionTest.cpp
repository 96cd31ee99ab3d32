/*
 * Feeds generated signals to extractNotes and checks the times, pitches and velocities of the
 * notes, and the statistics filled in beside them. addTone, addKick and the burst helper from
 * synth mix sounds into a buffer at known times, and extract then runs the extraction at a fixed
 * rate and 120 BPM. Tests that pass trigger times check what is made of given hits; those that
 * leave them empty depend on onsets being found in the audio. Bad rates and tempos go to
 * extractNotes directly, since extract fixes both.
 */
#include "generation/NoteExtraction.h"
#include "library/SampleCategory.h"
#include "library/SyntheticSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;

/** Adds a sine burst with 2 ms ramps at both ends. */
void addTone (std::vector<float>& x, double startSec, double lengthSec, double hz, float amplitude)
{
    const auto start = (int64_t) std::llround (startSec * rate), length = (int64_t) (lengthSec * rate);
    const double ramp = 0.002 * rate;
    // Only the end of the buffer is checked, so startSec must not be negative.
    for (int64_t k = 0; k < length && start + k < (int64_t) x.size(); ++k)
    {
        // The ramp is 88.2 samples long. The smallest of the three terms wins, so the level rises,
        // holds at 1 and falls again.
        const double edge = std::min ({ 1.0, (double) k / ramp, (double) (length - k) / ramp });
        x[(size_t) (start + k)] += (float) (amplitude * edge * std::sin (synth::twoPi * hz * (double) k / rate));
    }
}

/** A kick-like hit: a falling sine with a fast decay. */
void addKick (std::vector<float>& x, double startSec)
{
    const auto start = (int64_t) std::llround (startSec * rate);
    double phase = 0.0;
    for (int64_t k = 0; k < (int64_t) (0.2 * rate) && start + k < (int64_t) x.size(); ++k)
    {
        const double t = (double) k / rate;
        // The frequency falls from 150 towards 50 Hz, so the phase is summed step by step;
        // computing it as frequency times time would bend the pitch wrongly.
        phase += synth::twoPi * (50.0 + 100.0 * std::exp (-t * 40.0)) / rate;
        x[(size_t) (start + k)] += (float) (0.8 * std::exp (-t * 18.0) * std::sin (phase));
    }
}

std::vector<ExtractedNote> extract (const std::vector<float>& x, int32_t type, const std::vector<double>& hits = {},
                                    NoteExtractionStats* stats = nullptr)
{
    return extractNotes (x, rate, type, hits, 120.0, stats);
}
} // namespace

TEST (NoteExtraction, ShortOrSilentSignalsGiveNoNotes)
{
    std::vector<float> shortSignal (2047, 0.0f);
    shortSignal[100] = 0.5f;
    NoteExtractionStats stats;
    // A preset value shows that attackCount is left alone when there is nothing to extract, while
    // the peak and the duration are still written.
    stats.attackCount = 7;
    EXPECT_TRUE (extract (shortSignal, Category::kick, { 0.0 }, &stats).empty());
    // The single sample of 0.5 sets the peak: 20 * log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (stats.peakDb, -6.02f, 0.01f);
    EXPECT_DOUBLE_EQ (stats.durationSec, 2047.0 / rate);
    EXPECT_EQ (stats.attackCount, 7);

    EXPECT_TRUE (extract (synth::silence (44100), Category::bass, { 0.0, 0.5 }, &stats).empty());
    // Silence has no finite level in dB, so -100 is reported in its place.
    EXPECT_EQ (stats.peakDb, -100.0f);
    EXPECT_EQ (stats.attackCount, 7);
}

TEST (NoteExtraction, KickTriggersGiveOneShortNote36Each)
{
    std::vector<float> x ((size_t) (4 * rate), 0.0f);
    const auto beats = synth::gridTimes (0.0, 0.5, 8);
    for (double t : beats)
        addKick (x, t);
    NoteExtractionStats stats;
    const auto notes = extract (x, Category::kick, beats, &stats);
    ASSERT_EQ (notes.size(), beats.size());
    EXPECT_EQ (stats.attackCount, 8);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ (notes[i].note, 36);
        EXPECT_DOUBLE_EQ (notes[i].startSec, beats[i]);
        // At 120 BPM a sixteenth lasts 15 / 120 = 0.125 s, the longest a kick note may be here.
        // The small margin absorbs rounding in the subtraction.
        EXPECT_LE (notes[i].endSec - notes[i].startSec, 0.125 + 1e-9);
        EXPECT_GT (notes[i].endSec, notes[i].startSec);
    }
}

TEST (NoteExtraction, OnsetsCloserThanTheMinimumGapCountOnce)
{
    std::vector<float> drums ((size_t) rate, 0.0f);
    // Two starts 30 ms apart on a drum lane must merge. The bass case below does the same with 70
    // ms, even though the pitch changes at the second start.
    synth::addBursts (drums, rate, { 0.3, 0.33 }, 0.8f, 0.05);
    NoteExtractionStats stats;
    extract (drums, Category::clap, {}, &stats);
    EXPECT_EQ (stats.attackCount, 1);

    std::vector<float> bass ((size_t) rate, 0.0f);
    addTone (bass, 0.3, 0.07, synth::noteHz (45), 0.5f);
    addTone (bass, 0.37, 0.4, synth::noteHz (52), 0.5f);
    extract (bass, Category::bass, {}, &stats);
    EXPECT_EQ (stats.attackCount, 1);
}

TEST (NoteExtraction, TopLoopHitsAreNamedByWhatTheyAdd)
{
    // A low body, a body in the middle, a bright top that stops at once or rings on.
    struct Case
    {
        double hz, lengthSec;
        int32_t note;
    } cases[] = { { 60.0, 0.1, 36 }, { 1500.0, 0.1, 38 }, { 6000.0, 0.1, 42 }, { 6000.0, 0.2, 46 } };
    // The two 6 kHz cases differ in length alone: 0.1 s must read as a closed hat (42), 0.2 s as
    // an open one (46).
    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) rate, 0.0f);
        addTone (x, 0.2, c.lengthSec, c.hz, 0.5f);
        const auto notes = extract (x, Category::topLoop, { 0.2 });
        ASSERT_EQ (notes.size(), 1u) << c.hz;
        EXPECT_EQ (notes[0].note, c.note) << c.hz << " Hz for " << c.lengthSec << " s";
    }
}

TEST (NoteExtraction, VelocityFollowsTheLevelBelowTheLoudestSegment)
{
    std::vector<float> x ((size_t) (2 * rate), 0.0f);
    // The expected values fit a straight line from 127 at the loudest to 20 at 30 dB below it: 127
    // - 107 * 14.95 / 30 = 73.7, which rounds to 74. At 35 dB the line has ended and the velocity
    // stays at 20.
    const double dbBelow[] = { 0.0, 14.95, 35.0 };
    for (int i = 0; i < 3; ++i)
        addTone (x, 0.2 + 0.5 * i, 0.2, 1000.0, (float) (0.5 * std::pow (10.0, -dbBelow[i] / 20.0)));
    const auto notes = extract (x, Category::clap, { 0.2, 0.7, 1.2 });
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].velocity, 127);
    EXPECT_EQ (notes[1].velocity, 74);
    EXPECT_EQ (notes[2].velocity, 20);
}

TEST (NoteExtraction, ABassToneGivesItsNoteFromOnsetToSilence)
{
    std::vector<float> x ((size_t) (1.75 * rate), 0.0f);
    addTone (x, 0.25, 1.0, 220.0, 0.5f);
    const auto notes = extract (x, Category::bass);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 57);
    EXPECT_NEAR (notes[0].startSec, 0.25, 0.02);
    EXPECT_NEAR (notes[0].endSec, 1.25, 0.03);
}

TEST (NoteExtraction, ATriadIsAChordOnSynthButSingleNotesOnBass)
{
    std::vector<float> x ((size_t) (1.5 * rate), 0.0f);
    for (double note : { 60.0, 64.0, 67.0 })
        addTone (x, 0.2, 1.0, synth::noteHz (note), 0.25f);

    const auto chord = extract (x, Category::synth);
    ASSERT_EQ (chord.size(), 3u);
    const int32_t expected[] = { 60, 64, 67 };
    // The times and velocities are compared exactly, because the tones of a chord must share one
    // segment.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (chord[i].note, expected[i]);
        EXPECT_EQ (chord[i].startSec, chord[0].startSec);
        EXPECT_EQ (chord[i].endSec, chord[0].endSec);
        EXPECT_EQ (chord[i].velocity, chord[0].velocity);
    }

    const auto single = extract (x, Category::bass);
    ASSERT_FALSE (single.empty());
    // Strictly rising starts mean that no two notes sound as a chord. Which pitch the bass lane
    // picks is left open.
    for (size_t i = 1; i < single.size(); ++i)
        EXPECT_GT (single[i].startSec, single[i - 1].startSec);
}

TEST (NoteExtraction, UnpitchedSegmentsTakeTheLaneMedianOr60)
{
    std::vector<float> noise ((size_t) rate, 0.0f);
    synth::addBursts (noise, rate, { 0.2 }, 0.8f, 0.4);
    const auto alone = extract (noise, Category::vocal, { 0.2 });
    ASSERT_EQ (alone.size(), 1u);
    // No segment of this lane has a pitch, so there is no median and 60 steps in. In the second
    // part the tone gives the median 52, and the noise takes it over.
    EXPECT_EQ (alone[0].note, 60);

    std::vector<float> mixed ((size_t) (2 * rate), 0.0f);
    addTone (mixed, 0.2, 0.5, synth::noteHz (52), 0.5f);
    synth::addBursts (mixed, rate, { 1.2 }, 0.8f, 0.4);
    const auto notes = extract (mixed, Category::vocal, { 0.2, 1.2 });
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].note, 52);
    EXPECT_EQ (notes[1].note, 52);
}

TEST (NoteExtraction, SurvivesHostileSamplesAndTriggerTimes)
{
    std::vector<float> x ((size_t) rate, 0.0f);
    addKick (x, 0.25);
    addKick (x, 0.75);
    x[5000] = std::nanf ("");
    x[6000] = INFINITY;
    // Out of order, with NaN, a negative time, one past the end of the 1 s signal and infinity.
    // Only 0.25 and 0.75 may survive, sorted.
    const std::vector<double> hits { 0.75, std::nan (""), -1.0, 5.0, 0.25, INFINITY };
    NoteExtractionStats stats;
    const auto notes = extract (x, Category::kick, hits, &stats);
    EXPECT_TRUE (std::isfinite (stats.peakDb));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0].startSec, 0.25);
    EXPECT_DOUBLE_EQ (notes[1].startSec, 0.75);

    EXPECT_TRUE (extractNotes (x, 0.0, Category::kick, hits, 120.0, nullptr).empty());
    // A rate of zero or NaN gives no notes, but a NaN tempo with a good rate must still give some,
    // as the next line checks.
    EXPECT_TRUE (extractNotes (x, std::nan (""), Category::bass, hits, std::nan (""), nullptr).empty());
    EXPECT_FALSE (extractNotes (x, rate, Category::kick, hits, std::nan (""), nullptr).empty());
}

TEST (NoteExtraction, DrumLaneTypes)
{
    // Starts below 0 and runs past 12, so that both drum ranges are tested at their edges.
    for (int32_t type = -2; type <= 16; ++type)
        EXPECT_EQ (isDrumLaneType (type), (type >= 0 && type <= 4) || (type >= 9 && type <= 12)) << type;
}
