#include "generation/NoteExtraction.h"

#include "generation/ExportTempo.h"
#include "generation/NoteOnsets.h"
#include "generation/PitchEstimation.h"
#include "library/SampleCategory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
using namespace NoteOnsets;

constexpr int minimumSamples = 2048;

/** Fixed General MIDI drum notes by lane type; -1 where the type is pitched or named hit by hit. */
constexpr std::array<int32_t, 13> drumNotes { 36, 39, 42, 60, 61, -1, -1, -1, -1, -1, 38, 46, 70 };

int32_t roundHalfAway (double x) noexcept
{
    return (int32_t) std::lround (x);
}

struct Segment
{
    int32_t start = 0, end = 0;
    int64_t peakFrame = 0;
    float level = -100.0f;
};

/** One past the last sample in [from, to) that reaches the level; from when none does. */
int64_t lastSoundBefore (const std::vector<float>& x, int64_t from, int64_t to, float level) noexcept
{
    for (int64_t i = to - 1; i >= from; --i)
        if (std::abs (x[(size_t) i]) >= level)
            return i + 1;
    return from;
}

std::vector<Segment> cutSegments (const std::vector<float>& x, const std::vector<int32_t>& onsets, double sr,
                                  bool drums, const FrameAnalysis& a, float floorRms)
{
    const auto n = (int64_t) x.size();
    const auto& rms = a.rms;
    const auto frames = (int64_t) rms.size();
    const float threshold = (float) std::pow (10.0, (drums ? -25.0 : -35.0) / 20.0);
    std::vector<Segment> segments;
    for (size_t i = 0; i < onsets.size(); ++i)
    {
        const int64_t s = onsets[i];
        const int64_t next = i + 1 < onsets.size() ? onsets[i + 1] : n;
        const int64_t pf = s / hop;
        float peak = 0.0f;
        int64_t peakFrame = pf;
        for (int64_t k = pf; k <= std::min (pf + (int64_t) (0.06 * sr / hop), frames - 1); ++k)
            if (rms[(size_t) k] > peak)
            {
                peak = rms[(size_t) k];
                peakFrame = k;
            }
        if (peak < floorRms)
            continue;

        const float quiet = peak * threshold;
        int64_t end = next;
        for (int64_t k = peakFrame + 1; k < frames && k * hop < next; ++k)
            if (rms[(size_t) k] < quiet && (k + 1 == frames || rms[(size_t) k + 1] < quiet))
            {
                end = k * hop;
                break;
            }
        // A frame falls quiet only half a window after the sound does: back to the last sample
        // that still reaches the level (a sine's crest at the quiet rms).
        end = lastSoundBefore (x, std::max (s, peakFrame * hop), end, quiet * std::sqrt (2.0f));
        end = std::min (std::max (end, s + (int64_t) (0.015 * sr)), next);
        segments.push_back ({ (int32_t) s, (int32_t) end, peakFrame, peakToDecibels (peak, -100.0f) });
    }
    return segments;
}

int32_t velocityOf (float level, float maxLevel) noexcept
{
    const double v = std::clamp ((level - maxLevel + 30.0) / 30.0, 0.0, 1.0);
    return std::clamp (roundHalfAway (20.0 + 107.0 * v), 1, 127);
}

/** What a hit of a drum loop adds over what rang before it, band by band, and how fast its top
    falls away. */
struct HitSound
{
    std::array<double, bandCount> share {};   // of the energy the hit adds
    double topDecayDbPerSec = -1.0;           // of the band above 4 kHz after its peak; -1 when unknown
};

HitSound hitSoundOf (int64_t start, int64_t next, const FrameAnalysis& a, double sr)
{
    const auto frames = (int64_t) a.rms.size();
    const int64_t pf = start / hop;
    // Frame pf - 4 hears the 23 ms before the hit; frames from pf + 4 hear only the hit, up to
    // the last whose window ends before the next hit.
    const int64_t first = std::min (pf + 4, frames - 1);
    const int64_t last = std::clamp ((next - window / 2) / hop, first, std::min (first + 6, frames - 1));
    HitSound sound;
    double total = 0.0;
    std::array<double, bandCount> added {};
    for (size_t b = 0; b < bandCount; ++b)
    {
        const double before = pf >= 4 ? a.bandRms[b][(size_t) (pf - 4)] : 0.0;
        const double during = largestIn (a.bandRms[b], first, last);
        added[b] = std::max (during * during - before * before, 0.0);
        total += added[b];
    }
    for (size_t b = 0; b < bandCount; ++b)
        sound.share[b] = total > 0.0 ? added[b] / total : 0.0;

    const auto& top = a.bandRms[highBand];
    int64_t peakFrame = first;
    for (int64_t k = first; k <= last; ++k)
        if (top[(size_t) k] > top[(size_t) peakFrame])
            peakFrame = k;
    const int64_t later = std::min ({ peakFrame + (int64_t) (0.08 * sr / hop), (next - window / 2) / hop, frames - 1 });
    const double seconds = (double) (later - peakFrame) * hop / sr;
    if (seconds >= 0.025)
        sound.topDecayDbPerSec = top[(size_t) later] > 0.0f ? 20.0 * std::log10 (top[(size_t) peakFrame] / top[(size_t) later]) / seconds
                                                            : std::numeric_limits<double>::max();
    return sound;
}

/** TOP LOOP hits named by what they add: a low body is a kick, a body with noise a snare, a top
    that falls away fast a closed hat, one that rings an open hat. */
int32_t drumLoopNote (const HitSound& sound)
{
    if (sound.share[lowBand] >= 0.5)
        return 36;
    if (sound.share[lowMidBand] + sound.share[highMidBand] >= 0.35)
        return 38;
    // A closed hat falls by 20 dB or more within 80 ms; an open one by a few dB.
    return sound.topDecayDbPerSec >= 0.0 && sound.topDecayDbPerSec < 60.0 ? 46 : 42;
}

std::vector<ExtractedNote> drumNotesFor (const std::vector<Segment>& segments, float maxLevel, int32_t laneType,
                                         double bpm, double sr, const FrameAnalysis& a)
{
    const double sixteenth = 15.0 / exportTempo (bpm);
    const auto end = (int64_t) a.rms.size() * hop;
    std::vector<ExtractedNote> notes;
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& seg = segments[i];
        ExtractedNote note;
        note.startSec = seg.start / sr;
        note.endSec = std::min (note.startSec + sixteenth, seg.end / sr);
        if (note.endSec <= note.startSec)
            note.endSec = note.startSec + 0.01;
        const int64_t next = i + 1 < segments.size() ? segments[i + 1].start : end;
        note.note = laneType == Category::topLoop ? drumLoopNote (hitSoundOf (seg.start, next, a, sr))
                                                  : drumNotes[(size_t) laneType];
        note.velocity = velocityOf (seg.level, maxLevel);
        notes.push_back (note);
    }
    return notes;
}

template <typename T>
T upperMedian (std::vector<T> values)
{
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

struct PitchFrame
{
    double time = 0.0, midi = 0.0;
};

struct NoteRun
{
    double start = 0.0, end = 0.0;
    int32_t note = 0;
    double pitchSum = 0.0;   // of the frames that name this note, for its exact period
    int pitchCount = 0;

    double pitch() const noexcept { return pitchCount > 0 ? pitchSum / pitchCount : (double) note; }
};

/** A legato change of note counts when the new note lasts this long; shorter ones are slides. */
constexpr double shortestRunSec = 0.04;

/** Runs of one smoothed note, short or repeated runs folded into their neighbours. */
std::vector<NoteRun> mergedRuns (const std::vector<PitchFrame>& frames)
{
    std::vector<NoteRun> runs;
    const auto count = (int64_t) frames.size();
    for (int64_t i = 0; i < count; ++i)
    {
        std::vector<double> around;
        for (int64_t k = std::max<int64_t> (i - 2, 0); k <= std::min (i + 2, count - 1); ++k)
            around.push_back (frames[(size_t) k].midi);
        const int32_t note = std::clamp (roundHalfAway (upperMedian (around)), 0, 127);
        const auto& frame = frames[(size_t) i];
        if (runs.empty() || runs.back().note != note)
            runs.push_back ({ frame.time, frame.time, note });
        auto& run = runs.back();
        run.end = frame.time;
        if (roundHalfAway (frame.midi) == note)
        {
            run.pitchSum += frame.midi;
            ++run.pitchCount;
        }
    }

    std::vector<NoteRun> merged;
    for (const auto& run : runs)
    {
        if (! merged.empty() && (run.end - run.start < shortestRunSec || run.note == merged.back().note))
        {
            merged.back().end = run.end;
            if (run.note == merged.back().note)
            {
                merged.back().pitchSum += run.pitchSum;
                merged.back().pitchCount += run.pitchCount;
            }
        }
        else
            merged.push_back (run);
    }
    if (merged.size() > 1 && merged[0].end - merged[0].start < shortestRunSec)
    {
        merged[1].start = merged[0].start;
        merged.erase (merged.begin());
    }
    return merged;
}

/**
    Where one note gives way to the next without a gap, found on the decimated signal between
    the last frame of the first run and the first frame of the second (the pitch frames see
    46 ms and more at once): the time before which the signal repeats with the old period and
    after which it repeats with the new one. Seconds.
*/
double legatoBoundary (const std::vector<float>& d, double dsr, const NoteRun& before, const NoteRun& after,
                       double earliest, double latest)
{
    const auto periodOf = [dsr] (double midi) { return dsr / (440.0 * std::pow (2.0, (midi - 69.0) / 12.0)); };
    const double oldPeriod = periodOf (before.pitch()), newPeriod = periodOf (after.pitch());
    const auto span = (int64_t) std::ceil (std::max (oldPeriod, newPeriod));
    const auto n = (int64_t) d.size();
    const auto sampleAt = [&d, n] (double t)
    {
        const auto i = (int64_t) std::floor (t);
        if (i < 0 || i + 1 >= n)
            return 0.0;
        const double f = t - (double) i;
        return (double) d[(size_t) i] * (1.0 - f) + (double) d[(size_t) i + 1] * f;
    };

    const auto lo = std::max ((int64_t) (std::max (earliest, before.end - 0.03) * dsr), span + (int64_t) oldPeriod + 1);
    const auto hi = std::min ((int64_t) (std::min (latest, after.start + 0.03) * dsr), n - span - (int64_t) newPeriod - 2);
    if (hi <= lo)
        return after.start;

    // Prefix sums of how far each sample is from one old period back and one new period on.
    const int64_t first = lo - span, last = hi + span;
    std::vector<double> oldMiss ((size_t) (last - first + 1), 0.0), newMiss ((size_t) (last - first + 1), 0.0);
    for (int64_t t = first; t < last; ++t)
    {
        const double v = d[(size_t) t];
        const double o = v - sampleAt ((double) t - oldPeriod), w = v - sampleAt ((double) t + newPeriod);
        oldMiss[(size_t) (t - first + 1)] = oldMiss[(size_t) (t - first)] + o * o;
        newMiss[(size_t) (t - first + 1)] = newMiss[(size_t) (t - first)] + w * w;
    }
    int64_t best = lo;
    double bestMiss = std::numeric_limits<double>::max();
    for (int64_t t = lo; t <= hi; ++t)
    {
        const auto i = (size_t) (t - first);
        const double miss = oldMiss[i] - oldMiss[i - (size_t) span] + newMiss[i + (size_t) span] - newMiss[i];
        if (miss < bestMiss)
        {
            bestMiss = miss;
            best = t;
        }
    }
    return (double) best / dsr;
}

/** The YIN pitch frames of one segment and how many were tried. */
struct PitchTrack
{
    std::vector<PitchFrame> frames;
    int attempts = 0;

    bool voiced() const noexcept { return ! frames.empty() && (int64_t) frames.size() * 100 >= (int64_t) attempts * 35; }
};

PitchTrack trackPitch (const std::vector<float>& decimated, double dsr, double startSec, double endSec)
{
    PitchTrack track;
    for (auto p = (int64_t) ((startSec + std::min ((endSec - startSec) * 0.25, 0.025)) * dsr);
         (double) p / dsr < endSec - 0.005; p += 192)
    {
        ++track.attempts;
        const auto estimate = estimatePitchYin (decimated, dsr, (int32_t) (p - 256));
        if (estimate.voiced() && estimate.aperiodicity < 0.25)
            track.frames.push_back ({ (double) p / dsr, estimate.midi });
    }
    if (track.attempts == 0)
    {
        track.attempts = 1;
        const auto estimate = estimatePitchYin (decimated, dsr, (int32_t) (startSec * dsr) - 256);
        if (estimate.voiced() && estimate.aperiodicity < 0.3)
            track.frames.push_back ({ startSec, estimate.midi });
    }
    return track;
}

/** Whether the chord heard over the start of a segment is held, not a line played legato that
    a window hears several notes of at once: a second look from the middle of the segment must
    hear at least two of its notes again. A segment too short for that is a line when its pitch
    track moves from one of the chord's notes to another. */
template <typename RunsOf>
bool chordIsHeld (const std::vector<float>& x, double sr, const Segment& seg, const std::vector<int32_t>& chord,
                  RunsOf&& runsOf)
{
    const int64_t middle = seg.start + ((int64_t) seg.end - seg.start) / 2;
    if (middle + 8192 <= seg.end)
    {
        const auto later = detectChordNotes (x, sr, (int32_t) middle, (int32_t) std::min<int64_t> (seg.end, middle + (int64_t) (0.47 * sr)), 4);
        const auto heard = std::count_if (chord.begin(), chord.end(), [&later] (int32_t note)
                                          { return std::find (later.begin(), later.end(), note) != later.end(); });
        return heard >= 2;
    }
    std::vector<int32_t> inTurn;
    for (const auto& run : runsOf())
        if (std::find (chord.begin(), chord.end(), run.note) != chord.end()
            && std::find (inTurn.begin(), inTurn.end(), run.note) == inTurn.end())
            inTurn.push_back (run.note);
    return inTurn.size() < 2;
}

std::vector<ExtractedNote> pitchedNotesFor (const std::vector<float>& x, const std::vector<Segment>& segments,
                                            float maxLevel, int32_t laneType, double sr)
{
    const auto decimated = decimateByFour (x);
    const double dsr = sr / 4.0;
    const bool chordLane = laneType == Category::synth || laneType == Category::padChord;

    std::vector<ExtractedNote> notes;
    std::vector<int32_t> pitched;
    std::vector<size_t> placeholders;
    struct
    {
        std::vector<int32_t> notes;
        size_t first = 0;    // its members in notes, from here to the end
        int32_t end = -1;    // sample
    } lastChord;
    for (const auto& seg : segments)
    {
        const double startSec = seg.start / sr, endSec = seg.end / sr;
        const int32_t velocity = velocityOf (seg.level, maxLevel);
        const auto onsetSkip = (int32_t) (0.03 * sr);
        const auto runsOf = [&]
        {
            const auto track = trackPitch (decimated, dsr, startSec, endSec);
            return track.voiced() ? mergedRuns (track.frames) : std::vector<NoteRun>();
        };

        if (chordLane && (int64_t) seg.end - seg.start >= 8192 + (int64_t) onsetSkip)
        {
            const auto chord = detectChordNotes (x, sr, seg.start + onsetSkip,
                                                 (int32_t) std::min<int64_t> (seg.end, (int64_t) seg.start + (int64_t) (0.5 * sr)), 4);
            if (chord.size() >= 2 && chordIsHeld (x, sr, seg, chord, runsOf))
            {
                // The same chord straight on from the one before, with no quiet between, is the
                // chord's own beating (equal-tempered tones cancel for a moment), not a new attack.
                if (chord == lastChord.notes && lastChord.end == seg.start)
                    for (size_t i = lastChord.first; i < notes.size(); ++i)
                        notes[i].endSec = endSec;
                else
                {
                    lastChord.first = notes.size();
                    for (int32_t member : chord)
                    {
                        notes.push_back ({ startSec, endSec, member, velocity });
                        pitched.push_back (member);
                    }
                }
                lastChord.notes = chord;
                lastChord.end = seg.end;
                continue;
            }
        }

        auto runs = runsOf();

        if (runs.empty())
        {
            placeholders.push_back (notes.size());
            notes.push_back ({ startSec, endSec, -1, velocity });
            continue;
        }

        for (size_t k = 1; k < runs.size(); ++k)
            runs[k].start = legatoBoundary (decimated, dsr, runs[k - 1], runs[k],
                                            std::max (startSec, runs[k - 1].start) + 0.01, endSec - 0.01);
        for (size_t k = 0; k < runs.size(); ++k)
        {
            const double from = k == 0 ? startSec : runs[k].start;
            const double to = k + 1 < runs.size() ? runs[k + 1].start : endSec;
            if (to - from >= 0.02)
            {
                notes.push_back ({ from, to, runs[k].note, velocity });
                pitched.push_back (runs[k].note);
            }
        }
    }

    const int32_t fallback = pitched.empty() ? 60 : upperMedian (pitched);
    for (size_t i : placeholders)
        notes[i].note = fallback;

    std::sort (notes.begin(), notes.end(), [] (const ExtractedNote& a, const ExtractedNote& b)
               { return a.startSec != b.startSec ? a.startSec < b.startSec : a.note < b.note; });

    for (size_t i = 0; i < notes.size(); ++i)
        for (size_t j = i + 1; j < notes.size() && notes[i].endSec > notes[j].startSec; ++j)
            if (notes[j].note == notes[i].note && notes[j].startSec > notes[i].startSec)
                notes[i].endSec = notes[j].startSec - 0.001;

    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const ExtractedNote& e)
                                 { return e.note < 0 || ! (e.startSec < e.endSec); }),
                 notes.end());
    return notes;
}
} // namespace

bool isDrumLaneType (int32_t laneType) noexcept
{
    return (laneType >= 0 && laneType <= 4) || (laneType >= 9 && laneType <= 12);
}

float peakToDecibels (float peak, float floorDb) noexcept
{
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), floorDb) : floorDb;
}

std::vector<ExtractedNote> extractNotes (const std::vector<float>& samples, double sampleRate, int32_t laneType,
                                         const std::vector<double>& hitTimes, double bpm, NoteExtractionStats* stats)
{
    const juce::ScopedNoDenormals noDenormals;
    // Samples that are not numbers count as silence.
    const bool clean = std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
    std::vector<float> cleaned;
    if (! clean)
    {
        cleaned = samples;
        for (float& s : cleaned)
            s = std::isfinite (s) ? s : 0.0f;
    }
    const auto& x = clean ? samples : cleaned;
    const bool validRate = sampleRate > 0.0 && std::isfinite (sampleRate);
    const auto n = (int64_t) x.size();

    if (stats != nullptr)
    {
        float peak = 0.0f;
        for (float s : x)
            peak = std::max (peak, std::abs (s));
        stats->peakDb = peakToDecibels (peak, -100.0f);
        stats->durationSec = validRate ? (double) n / sampleRate : 0.0;
    }
    if (n < minimumSamples || ! validRate || n >= (int64_t) 1 << 30)
        return {};

    auto frames = analyseFrames (x, sampleRate);
    const float maxRms = *std::max_element (frames.rms.begin(), frames.rms.end());
    if (! (maxRms >= 1.0e-5f))
        return {};
    const float floorRms = maxRms * (float) std::pow (10.0, -2.4);

    const bool drums = isDrumLaneType (laneType);
    auto detected = detectOnsets (x, sampleRate, drums, frames, floorRms);
    const auto onsets = mergeWithTriggers (std::move (detected), hitTimes, n, sampleRate);
    if (stats != nullptr)
        stats->attackCount = (int32_t) onsets.size();
    if (onsets.empty())
        return {};

    const auto segments = cutSegments (x, onsets, sampleRate, drums, frames, floorRms);
    float maxLevel = -100.0f;
    for (const auto& seg : segments)
        maxLevel = std::max (maxLevel, seg.level);

    if (drums)
        return drumNotesFor (segments, maxLevel, laneType, bpm, sampleRate, frames);
    return pitchedNotesFor (x, segments, maxLevel, laneType, sampleRate);
}

