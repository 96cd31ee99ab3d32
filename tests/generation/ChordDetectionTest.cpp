// Chord tones on harmonically rich sounds: every inversion of triads and seventh chords on sine,
// square, saw and a detuned pad.
#include "MadeInstruments.h"
#include "generation/NoteExtraction.h"
#include "generation/PitchEstimation.h"
#include "library/SampleCategory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{
/** The chord's tones with the lowest `inversion` of them moved up an octave. */
std::vector<int> inverted (int root, std::vector<int> intervals, int inversion)
{
    std::vector<int> notes;
    // For root 57 with { 0, 3, 7 } and inversion 1 the tones come out as 69, 60, 64; the sort is
    // needed because results are compared element by element in rising order.
    for (size_t i = 0; i < intervals.size(); ++i)
        notes.push_back (root + intervals[i] + ((int) i < inversion ? 12 : 0));
    std::sort (notes.begin(), notes.end());
    return notes;
}

/** Twelve chords with their lowest tones from C3 to C5: major and minor triads and major,
    dominant and minor sevenths, every inversion of each. */
std::vector<std::vector<int>> chordTable()
{
    const std::vector<int> major { 0, 4, 7 }, minor { 0, 3, 7 }, major7 { 0, 4, 7, 11 }, dominant7 { 0, 4, 7, 10 },
        minor7 { 0, 3, 7, 10 };
    return { inverted (48, major, 0), inverted (57, minor, 1), inverted (53, major, 2), inverted (60, major, 0),
             inverted (60, major7, 0), inverted (55, major7, 1), inverted (50, dominant7, 2), inverted (60, dominant7, 3),
             inverted (57, minor7, 0), inverted (52, minor7, 1), inverted (65, major7, 2), inverted (72, minor, 0) };
}

std::vector<float> played (const std::vector<int>& chord, int timbre, double seconds)
{
    // The numbers follow the timbres table of the first test: 0 is sine, 1 square, 3 pad, and
    // whatever is left plays as a saw.
    if (timbre == 3)
        return made::padChord (chord, seconds);
    return made::heldChord (chord, timbre == 0 ? made::Wave::sine : timbre == 1 ? made::Wave::square : made::Wave::saw,
                            seconds, 0.15f);
}

std::string listed (const std::vector<int32_t>& notes)
{
    std::ostringstream out;
    for (int32_t n : notes)
        out << n << " ";
    return out.str();
}
} // namespace

TEST (ChordDetection, FindsEveryToneOfTriadsAndSeventhsOnRichSounds)
{
    const char* timbres[] = { "sine", "square", "saw", "pad" };
    int exact = 0, total = 0;
    std::ostringstream misses;
    for (int timbre = 0; timbre < 4; ++timbre)
        for (const auto& chord : chordTable())
        {
            const auto x = played (chord, timbre, 0.6);
            // The analysed span runs from 0.03 s to 0.5 s of a 0.6 s sound, which leaves out its
            // onset and its end.
            const auto from = (int32_t) (0.03 * made::rate), to = (int32_t) (0.5 * made::rate);
            const auto found = detectChordNotes (x, made::rate, from, to, 4);
            ++total;
            // A hit needs the whole chord and nothing else: an extra octave or a missing seventh
            // counts as a miss just as a wrong tone does.
            if (found == std::vector<int32_t> (chord.begin(), chord.end()))
                ++exact;
            else
                misses << timbres[timbre] << " " << listed ({ chord.begin(), chord.end() }) << "gave " << listed (found) << "; ";
        }
    // Four timbres times twelve chords give 48 cases, and 95 percent in whole numbers asks for 46
    // of them, so two misses pass and a third fails.
    EXPECT_GE (exact * 100, total * 95) << exact << " of " << total << " exact; " << misses.str();
}

TEST (ChordDetection, ASingleRichNoteIsOneNote)
{
    // A square or saw at note 48 has a strong third harmonic near note 67, which must not be
    // reported as a second tone. Here the whole sound is analysed, onset included, and no miss is
    // allowed.
    for (int timbre = 0; timbre < 4; ++timbre)
        for (int note : { 40, 48, 57, 64, 72 })
        {
            const auto x = played ({ note }, timbre, 0.6);
            EXPECT_EQ (detectChordNotes (x, made::rate, 0, (int32_t) x.size(), 4), (std::vector<int32_t> { note }))
                << "timbre " << timbre << ", note " << note;
        }
}

TEST (ChordDetection, HeldChordsOnTheSynthLaneAreOneChordEach)
{
    // Detuned voices beat and chords give no clean pitch track; neither may cut a chord into
    // notes of a line.
    int exact = 0, total = 0;
    std::ostringstream misses;
    for (int timbre = 0; timbre < 4; ++timbre)
        for (const auto& chord : chordTable())
        {
            auto x = played (chord, timbre, 1.0);
            // The silence ahead of the chord puts its start at 0.2 s and its end at 1.2 s, the
            // times each note is checked against below.
            x.insert (x.begin(), (size_t) (0.2 * made::rate), 0.0f);
            const auto notes = extractNotes (x, made::rate, Category::synth, {}, 124.0, nullptr);
            std::vector<int32_t> found;
            // An empty result leaves this true but then fails the comparison with the chord; a
            // chord cut in two fails on the times or on repeated notes.
            bool together = true;
            for (const auto& n : notes)
            {
                found.push_back (n.note);
                together = together && std::abs (n.startSec - 0.2) < 0.01 && std::abs (n.endSec - 1.2) < 0.02;
            }
            ++total;
            if (together && found == std::vector<int32_t> (chord.begin(), chord.end()))
                ++exact;
            else
                misses << "timbre " << timbre << ": " << listed ({ chord.begin(), chord.end() }) << "gave " << listed (found) << "; ";
        }
    EXPECT_GE (exact * 100, total * 95) << exact << " of " << total << " exact; " << misses.str();
}
