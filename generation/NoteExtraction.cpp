#include "generation/NoteExtraction.h"

#include "generation/ExportTempo.h"
#include "generation/PitchEstimation.h"
#include "library/SampleCategory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int hop = 128;
constexpr int window = 1024;
constexpr int bins = window / 2;
constexpr int minimumSamples = 2048;

/** Fixed General MIDI drum notes by lane type; -1 where the type is pitched or chosen by brightness. */
constexpr std::array<int32_t, 13> drumNotes { 36, 39, 42, 60, 61, -1, -1, -1, -1, -1, 38, 46, 70 };

int32_t roundHalfAway (double x) noexcept
{
    return (int32_t) std::lround (x);
}

struct FrameAnalysis
{
    std::vector<float> rms, flux, centroid;
};

FrameAnalysis analyseFrames (const std::vector<float>& x, double sr)
{
    const auto n = (int64_t) x.size();
    const auto frames = (size_t) (n / hop + 1);
    FrameAnalysis a;
    a.rms.resize (frames);
    a.flux.resize (frames);
    a.centroid.resize (frames);

    std::array<float, window> hann {};
    for (int k = 0; k < window; ++k)
        hann[(size_t) k] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * k / (window - 1)));

    std::vector<std::complex<float>> spectrum ((size_t) window);
    std::array<float, bins + 1> previous {}, current {};
    for (size_t j = 0; j < frames; ++j)
    {
        const int64_t first = (int64_t) j * hop - window / 2;
        const auto from = (int) std::max<int64_t> (0, -first), to = (int) std::min<int64_t> (window, n - first);
        std::fill (spectrum.begin(), spectrum.end(), std::complex<float>());
        double squares = 0.0;
        for (int k = from; k < to; ++k)
        {
            const float s = x[(size_t) (first + k)];
            squares += (double) s * s;
            spectrum[(size_t) k] = { s * hann[(size_t) k], 0.0f };
        }
        a.rms[j] = (float) std::sqrt (squares / window);

        fftInPlace (spectrum);
        float flux = 0.0f;
        double weighted = 0.0, total = 0.0;
        for (int k = 1; k <= bins; ++k)
        {
            const float m = std::sqrt (std::norm (spectrum[(size_t) k]));
            current[(size_t) k] = std::log (1.0f + 100.0f * m);
            const float before = std::max ({ previous[(size_t) k - 1], previous[(size_t) k],
                                             previous[(size_t) std::min (k + 1, bins)] });
            flux += std::max (current[(size_t) k] - before, 0.0f);
            weighted += k * (sr / window) * m;
            total += m;
        }
        a.flux[j] = flux;
        a.centroid[j] = total > 0.0 ? (float) (weighted / total) : 0.0f;
        previous = current;
    }
    return a;
}

float largestIn (const std::vector<float>& v, int64_t from, int64_t to) noexcept   // [from, to], clipped
{
    float best = 0.0f;
    for (int64_t i = std::max<int64_t> (from, 0); i <= std::min<int64_t> (to, (int64_t) v.size() - 1); ++i)
        best = std::max (best, v[(size_t) i]);
    return best;
}

/** Frames where a note starts: flux peaks above their surroundings while the level is up. */
std::vector<int32_t> detectOnsets (const std::vector<float>& x, double sr, bool drums, FrameAnalysis& a, float floorRms)
{
    const auto n = (int64_t) x.size();
    const auto frames = (int64_t) a.flux.size();
    auto& flux = a.flux;
    const auto& rms = a.rms;

    for (int64_t j = 0; j < frames; ++j)
        if ((j + 4) * hop > n)
            flux[(size_t) j] = 0.0f;

    std::vector<float> positive;
    for (float f : flux)
        if (f > 0.0f)
            positive.push_back (f);
    if (! positive.empty())
    {
        const auto at = positive.begin() + (std::ptrdiff_t) ((double) (positive.size() - 1) * 0.99);
        std::nth_element (positive.begin(), at, positive.end());
        const float p99 = *at;
        for (float& f : flux)
            f = std::min (f / p99, 1.5f);
    }

    const double minimumGapSeconds = drums ? 0.035 : 0.08;
    const auto gap = (int64_t) std::ceil (sr * minimumGapSeconds / hop);
    const auto minimumDistance = (int64_t) (minimumGapSeconds * sr);
    const OnsetSearch search (x.data(), (int32_t) n, sr);

    std::vector<int32_t> detected;
    int64_t last = -gap;
    for (int64_t j = 0; j + 1 < frames; ++j)
    {
        const float f = flux[(size_t) j];
        if (f < 0.03f || j - last < gap)
            continue;
        if (largestIn (flux, j - 3, j + 3) > f)
            continue;
        const int64_t meanFrom = std::max<int64_t> (j - 12, 0), meanTo = std::min (j + 3, frames - 1);
        double sum = 0.0;
        for (int64_t i = meanFrom; i <= meanTo; ++i)
            sum += flux[(size_t) i];
        if (f < sum / (double) (meanTo - meanFrom + 1) + 0.05)
            continue;
        const float after = largestIn (rms, j, j + 4);
        if (after < 4.0f * floorRms)
            continue;
        if (j >= 9 && 1.25f * largestIn (rms, j - 16, j - 9) > after)
            continue;
        last = j;

        int32_t position;
        if (drums)
            position = search.peakAround ((int32_t) (j * hop));
        else
        {
            int64_t b = j;
            const float rj = rms[(size_t) j];
            for (int64_t i = j - 1; i >= std::max<int64_t> (j - (int64_t) (0.2 * sr / hop), 0); --i)
            {
                if (rms[(size_t) i] > 1.02f * rms[(size_t) i + 1] || rms[(size_t) i] < std::max (0.05f * rj, floorRms))
                    break;
                b = i;
            }
            position = b < j && rms[(size_t) b] < 0.7f * rj ? search.attackStart ((int32_t) (b * hop))
                                                             : search.peakAround ((int32_t) (j * hop));
        }
        if (! detected.empty() && (int64_t) position - detected.back() < minimumDistance)
            continue;
        detected.push_back (position);
    }
    return detected;
}

/** Trigger positions first, then the detected onsets that are not within 40 ms of one already kept. */
std::vector<int32_t> mergeWithTriggers (std::vector<int32_t> detected, const std::vector<double>& hitTimes, int64_t n,
                                        double sr)
{
    std::vector<int32_t> onsets;
    if (hitTimes.empty())
        onsets = std::move (detected);
    else
    {
        for (double t : hitTimes)
        {
            const double s = std::round (sr * t);
            if (std::isfinite (s) && s >= 0.0 && s < (double) n)
                onsets.push_back ((int32_t) s);
        }
        const auto near = (int64_t) (0.04 * sr);
        for (int32_t d : detected)
        {
            const bool close = std::any_of (onsets.begin(), onsets.end(),
                                            [d, near] (int32_t x) { return std::abs ((int64_t) d - x) < near; });
            if (! close)
                onsets.push_back (d);
        }
    }
    std::sort (onsets.begin(), onsets.end());
    onsets.erase (std::unique (onsets.begin(), onsets.end()), onsets.end());
    return onsets;
}

struct Segment
{
    int32_t start = 0, end = 0;
    int64_t peakFrame = 0;
    float level = -100.0f;
};

std::vector<Segment> cutSegments (const std::vector<int32_t>& onsets, int64_t n, double sr, bool drums,
                                  const FrameAnalysis& a, float floorRms)
{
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

/** TOP LOOP hits: kick, snare, closed or open hat by the brightness of their first 40 ms. */
int32_t topLoopNote (const Segment& seg, const FrameAnalysis& a, double sr)
{
    const auto frames = (int64_t) a.centroid.size();
    const int64_t pf = seg.start / hop, to = std::min (pf + (int64_t) (0.04 * sr / hop), frames - 1);
    double sum = 0.0;
    for (int64_t k = pf; k <= to; ++k)
        sum += a.centroid[(size_t) k];
    const double c = to >= pf ? sum / (double) (to - pf + 1) : 0.0;
    if (c < 300.0)
        return 36;
    if (c < 2500.0)
        return 38;
    return (double) (seg.end - seg.start) / sr > 0.15 ? 46 : 42;
}

std::vector<ExtractedNote> drumNotesFor (const std::vector<Segment>& segments, float maxLevel, int32_t laneType,
                                         double bpm, double sr, const FrameAnalysis& a)
{
    const double sixteenth = 15.0 / exportTempo (bpm);
    std::vector<ExtractedNote> notes;
    for (const auto& seg : segments)
    {
        ExtractedNote note;
        note.startSec = seg.start / sr;
        note.endSec = std::min (note.startSec + sixteenth, seg.end / sr);
        if (note.endSec <= note.startSec)
            note.endSec = note.startSec + 0.01;
        note.note = laneType == Category::topLoop ? topLoopNote (seg, a, sr) : drumNotes[(size_t) laneType];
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
};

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
        const double t = frames[(size_t) i].time;
        if (! runs.empty() && runs.back().note == note)
            runs.back().end = t;
        else
            runs.push_back ({ t, t, note });
    }

    std::vector<NoteRun> merged;
    for (const auto& run : runs)
    {
        if (! merged.empty() && (run.end - run.start < 0.06 || run.note == merged.back().note))
            merged.back().end = run.end;
        else
            merged.push_back (run);
    }
    if (merged.size() > 1 && merged[0].end - merged[0].start < 0.06)
    {
        merged[1].start = merged[0].start;
        merged.erase (merged.begin());
    }
    return merged;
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
    for (const auto& seg : segments)
    {
        const double startSec = seg.start / sr, endSec = seg.end / sr;
        const int32_t velocity = velocityOf (seg.level, maxLevel);
        const auto onsetSkip = (int32_t) (0.03 * sr);

        if (chordLane && (int64_t) seg.end - seg.start >= 8192 + (int64_t) onsetSkip)
        {
            const auto chord = detectChordNotes (x, sr, seg.start + onsetSkip,
                                                 (int32_t) std::min<int64_t> (seg.end, (int64_t) seg.start + (int64_t) (0.5 * sr)), 4);
            if (chord.size() >= 2)
            {
                for (int32_t member : chord)
                {
                    notes.push_back ({ startSec, endSec, member, velocity });
                    pitched.push_back (member);
                }
                continue;
            }
        }

        std::vector<PitchFrame> track;
        int attempts = 0;
        for (auto p = (int64_t) ((startSec + std::min ((endSec - startSec) * 0.25, 0.025)) * dsr);
             (double) p / dsr < endSec - 0.005; p += 192)
        {
            ++attempts;
            const auto estimate = estimatePitchYin (decimated, dsr, (int32_t) (p - 256));
            if (estimate.voiced() && estimate.aperiodicity < 0.25)
                track.push_back ({ (double) p / dsr, estimate.midi });
        }
        if (attempts == 0)
        {
            attempts = 1;
            const auto estimate = estimatePitchYin (decimated, dsr, (int32_t) (startSec * dsr) - 256);
            if (estimate.voiced() && estimate.aperiodicity < 0.3)
                track.push_back ({ startSec, estimate.midi });
        }

        if (track.empty() || (int64_t) track.size() * 100 < (int64_t) attempts * 35)
        {
            placeholders.push_back (notes.size());
            notes.push_back ({ startSec, endSec, -1, velocity });
            continue;
        }

        const auto runs = mergedRuns (track);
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

OnsetSearch::OnsetSearch (const float* samples, int32_t numSamples, double sampleRate) noexcept
    : x (samples), n (numSamples), sr (sampleRate), block (std::max ((int32_t) (0.001 * sampleRate), 1))
{
}

float OnsetSearch::largestMagnitude (int32_t from, int32_t to) const noexcept
{
    float best = 0.0f;
    for (int32_t i = std::max (from, 0); i < std::min (to, n); ++i)
        best = std::max (best, std::abs (x[i]));
    return best;
}

int32_t OnsetSearch::peakAround (int32_t p) const noexcept
{
    const auto reach = (int32_t) (0.03 * sr);
    const int32_t lo = std::max (p - reach, 0), hi = std::min (p + reach, n - 1);
    if (lo > hi)
        return p;

    int32_t e = lo;
    float g = 0.0f;
    for (int32_t i = lo; i <= hi; ++i)
        if (std::abs (x[i]) > g)
        {
            g = std::abs (x[i]);
            e = i;
        }
    if (g <= 0.0f)
        return p;

    while (e - block >= lo && largestMagnitude (e - block, e) >= 0.1f * g)
        e -= block;
    return e;
}

int32_t OnsetSearch::attackStart (int32_t p) const noexcept
{
    int32_t st = std::max (p - window / 2, 0);
    const int32_t en = (int32_t) std::min<int64_t> ((int64_t) p + (int64_t) (0.25 * sr), n);
    const float pk = largestMagnitude (st, en);
    for (; st + block <= en; st += block)
        if (largestMagnitude (st, st + block) >= 0.06f * pk)
            return st;
    return p;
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

    const auto segments = cutSegments (onsets, n, sampleRate, drums, frames, floorRms);
    float maxLevel = -100.0f;
    for (const auto& seg : segments)
        maxLevel = std::max (maxLevel, seg.level);

    if (drums)
        return drumNotesFor (segments, maxLevel, laneType, bpm, sampleRate, frames);
    return pitchedNotesFor (x, segments, maxLevel, laneType, sampleRate);
}
