// Note extraction on material shaped like what lanes play: tight bass lines with short gaps and
// legato, sixteenth-note lines, drum loops with swing.
#include "MadeInstruments.h"
#include "generation/NoteExtraction.h"
#include "library/SampleCategory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{
using made::Note;
using made::Wave;

/** Every played note must come out once: onset within 10 ms, pitch exact and duration within
    20 ms (pitch and duration only where asked), and nothing else may come out. Returns a
    description of what does not match, empty when all do. */
std::string compareNotes (const std::vector<Note>& played, const std::vector<ExtractedNote>& got, bool pitches,
                          bool durations)
{
    std::ostringstream out;
    std::vector<bool> used (got.size(), false);
    for (const auto& p : played)
    {
        // got.size() stands for "nothing found yet", since it is never a valid index.
        size_t best = got.size();
        // Takes the nearest onset that is still free. Marking it used keeps one extracted note
        // from answering for two played ones, and whatever is unmarked at the end is reported as
        // extra.
        for (size_t i = 0; i < got.size(); ++i)
            if (! used[i] && std::abs (got[i].startSec - p.start) <= 0.010
                && (best == got.size() || std::abs (got[i].startSec - p.start) < std::abs (got[best].startSec - p.start)))
                best = i;
        if (best == got.size())
        {
            out << "missed " << p.note << " at " << p.start << "; ";
            continue;
        }
        used[best] = true;
        const auto& g = got[best];
        // Difference between the two lengths, not a length itself: 0.235 s extracted for 0.220 s
        // played gives 0.015, which passes.
        const double length = (g.endSec - g.startSec) - p.length;
        if ((pitches && g.note != p.note) || (durations && std::abs (length) > 0.020))
            out << "played " << p.note << " at " << p.start << " for " << p.length << ", got " << g.note << " at "
                << g.startSec << " for " << g.endSec - g.startSec << "; ";
    }
    for (size_t i = 0; i < got.size(); ++i)
        if (! used[i])
            out << "extra " << got[i].note << " at " << got[i].startSec << "; ";
    return out.str();
}

// Note i starts at firstSec + i * slotSec. With slots of 0.25 s and lengths of 0.22 s the notes
// start at 0.1, 0.35, 0.6 and so on, with 30 ms of silence between them.
std::vector<Note> lineOf (const std::vector<int>& pitches, double slotSec, double lengthSec, double firstSec = 0.1)
{
    std::vector<Note> notes;
    for (size_t i = 0; i < pitches.size(); ++i)
        notes.push_back ({ firstSec + (double) i * slotSec, lengthSec, pitches[i] });
    return notes;
}

// Passes no trigger times, so the onsets have to come from the audio itself. The tempo stays at
// 124 even for loops played at another speed.
std::vector<ExtractedNote> extractLine (const std::vector<float>& x, int32_t laneType)
{
    return extractNotes (x, made::rate, laneType, {}, 124.0, nullptr);
}
} // namespace

TEST (NoteExtractionMaterial, BassLinesWithShortGapsAndLegatoKeepEveryNote)
{
    const std::vector<int> withRepeats { 33, 33, 36, 38, 40, 40, 43, 45 };   // A1 A1 C2 D2 E2 E2 G2 A2
    // No pitch follows itself here: without a gap playLine makes no new attack, so a repeated
    // pitch would sound as one long note and could not be told apart.
    const std::vector<int> legato { 33, 36, 38, 40, 43, 45, 43, 40 };
    const double slot = 0.25;
    struct Case
    {
        double gapSec;
        int32_t lane;
    } cases[] = { { 0.030, Category::bass }, { 0.040, Category::bass }, { 0.050, Category::bass }, { 0.0, Category::bass },
                  { 0.030, Category::synth }, { 0.0, Category::synth }, { 0.030, Category::vocal } };
    for (const auto& c : cases)
        for (Wave wave : { Wave::sine, Wave::square, Wave::saw })
        {
            // A gap of 0 makes the length equal to the slot, which playLine treats as legato. The
            // last note ends at 0.1 + 8 * 0.25 = 2.1 s, inside the 2.5 s buffer.
            const auto played = lineOf (c.gapSec > 0.0 ? withRepeats : legato, slot, slot - c.gapSec);
            const auto x = made::playLine (played, wave, 2.5);
            EXPECT_EQ (compareNotes (played, extractLine (x, c.lane), true, true), "")
                << made::waveName (wave) << ", gap " << c.gapSec << " s, lane type " << c.lane;
        }
}

TEST (NoteExtractionMaterial, SixteenthsAt124BpmKeepEveryNote)
{
    const std::vector<int> line { 33, 33, 45, 33, 36, 36, 38, 33, 40, 40, 33, 43, 45, 33, 43, 40 };
    // About 121 ms. A share of 0.5 leaves a gap of about 60 ms between notes, a share of 0.9 only
    // about 12 ms.
    const double sixteenth = 15.0 / 124.0;
    for (double share : { 0.5, 0.6, 0.7, 0.8, 0.9 })
        for (Wave wave : { Wave::sine, Wave::square, Wave::saw })
        {
            const auto played = lineOf (line, sixteenth, share * sixteenth);
            const auto x = made::playLine (played, wave, 2.4);
            EXPECT_EQ (compareNotes (played, extractLine (x, Category::bass), true, true), "")
                << made::waveName (wave) << " at " << share * 100.0 << " % length";
        }
}

TEST (NoteExtractionMaterial, DrumLoopHitsAreAllExportedOnTime)
{
    const std::vector<const char*> bars { "x.h.s.hkh.k.s.ho", "x.h.s.h.hkk.s.hh", "x.h.s.hgh.k.s.hg", "x.hks.h.h.k.s.o." };
    std::vector<made::Hit> hits;
    const auto x = made::drumLoop (bars, 124.0, 0.0, made::Kit(), hits);
    std::vector<Note> played;
    // Length 0 is a filler, as neither pitch nor duration is compared here. An 'x' row plays two
    // sounds but is one hit, so a separate note for its hat would be reported as extra.
    for (const auto& h : hits)
        played.push_back ({ h.at, 0.0, (int) h.drum });
    EXPECT_EQ (compareNotes (played, extractLine (x, Category::topLoop), false, false), "");
}

TEST (NoteExtractionMaterial, DrumLoopHitsAreNamedByHowTheySound)
{
    // Hits off the beat, ghost snares, open hats choked by the next hat, kicks under hats.
    const std::vector<const char*> bars { "x.h.s.hkh.k.s.ho", "x.hgs.h.hkk.s.hh", "xhhhshhkhhkhshho", "k.hks.hgh.k.s.o." };
    made::Kit tight, boomy;
    boomy.kickDecay = 0.2;   // an 808-like kick ringing under the hats
    boomy.kickLow = 45.0;
    boomy.snareBody = 230.0;
    boomy.snareNoise = 0.12;
    boomy.hatHz = 6500.0;
    boomy.openDecay = 0.35;
    int hitCount = 0, named = 0;
    std::ostringstream wrong, unmatched;
    // The tightest spacing comes at 174 BPM with swing 0.4: a sixteenth lasts 86 ms and the odd
    // ones move 17 ms late, which leaves 69 ms to the next hit.
    for (const made::Kit* kit : { &tight, &boomy })
        for (double bpm : { 80.0, 100.0, 124.0, 150.0, 174.0 })
            for (double swing : { 0.0, 0.4 })
            {
                std::vector<made::Hit> hits;
                const auto x = made::drumLoop (bars, bpm, swing, *kit, hits, 0.3);
                const auto notes = extractLine (x, Category::topLoop);
                for (const auto& h : hits)
                {
                    ++hitCount;
                    // Takes the first note within 10 ms and does not mark it used, so extra notes
                    // go unseen here. The comparison of the two counts after this loop catches
                    // them.
                    const auto found = std::find_if (notes.begin(), notes.end(), [&h] (const ExtractedNote& e)
                                                     { return std::abs (e.startSec - h.at) <= 0.010; });
                    if (found == notes.end())
                        unmatched << "missed " << (int) h.drum << " at " << h.at << " (" << bpm << " BPM, swing " << swing << "); ";
                    else if (found->note == (int) h.drum)
                        ++named;
                    else
                        wrong << (int) h.drum << "->" << found->note << " at " << h.at << ", ";
                }
                if (notes.size() != hits.size())
                    unmatched << notes.size() << " notes for " << hits.size() << " hits (" << bpm << " BPM, swing " << swing << "); ";
            }
    // Finding the hits is strict, with no miss and no surplus note allowed, while naming them may
    // go wrong for up to a tenth.
    EXPECT_EQ (unmatched.str(), "");
    // Whole-number form of named / hitCount >= 0.9: of 200 hits, 180 right names pass (18000 >=
    // 18000) and 179 do not.
    EXPECT_GE (named * 100, hitCount * 90) << named << " of " << hitCount << " named right; wrong: " << wrong.str();
}
