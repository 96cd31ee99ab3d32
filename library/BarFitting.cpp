/*
 * Explains a loop's duration as a whole number of 4/4 bars at some tempo, and reads tempos and bar
 * counts out of lower-case names. The caller passes name tempos to a staged search that goes from
 * strict tolerances to a looser one, then to a tail or cut end, and stops at the first stage that
 * matches. If no name tempo explains the length, a scoring pass picks the tempo nearest the
 * preferred one. The stages share one BarFit and write to it only on a match, so a failed stage
 * leaves the defaults for the next.
 */
#include "library/BarFitting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double shortestFittedDuration = 0.05;
constexpr double firstNameTolerance = 0.012;
constexpr double laterNameTolerance = 0.008;
constexpr double looseNameTolerance = 0.03;
constexpr double longestTail = 0.12;
constexpr double deepestTruncation = 0.45;
constexpr double fallbackBpm = 120.0;

bool isUsableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm > 0.0;
}

double nominalLength (int32_t bars, double bpm) noexcept
{
    return bars * secondsPerBarAtOneBpm / bpm;
}

bool fitNameTemposStrictly (double d, const std::vector<double>& nameBpms, BarFit& fit)
{
    auto best = std::numeric_limits<double>::max();

    for (size_t i = 0; i < nameBpms.size(); ++i)
    {
        const auto tempo = nameBpms[i];

        if (! isUsableTempo (tempo))
            continue;

        // bpmCandidatesFromName puts a marked tempo first, so the first entry earns the wider
        // tolerance.
        const auto tolerance = i == 0 ? firstNameTolerance : laterNameTolerance;

        for (auto bars : loopBarCounts)
        {
            const auto nominal = nominalLength (bars, tempo);
            const auto h = (d - nominal) / nominal;

            if (std::abs (h) <= tolerance && std::abs (h) < best)
            {
                fit = { bars, bars * secondsPerBarAtOneBpm / d, true, h, 0.0 };
                best = std::abs (h);
            }
        }
    }

    return fit.fromName;
}

// Same search for one tempo, which the caller has checked as usable. At 128 BPM, 7.65 s is 2% over
// four bars: too far for the strict stage, accepted here as 4 bars at about 125.5 BPM.
bool fitFirstNameTempoLoosely (double d, double tempo, BarFit& fit)
{
    auto best = std::numeric_limits<double>::max();

    for (auto bars : loopBarCounts)
    {
        const auto nominal = nominalLength (bars, tempo);
        const auto g = std::abs (d - nominal) / nominal;

        if (g <= looseNameTolerance && g < best)
        {
            fit = { bars, bars * secondsPerBarAtOneBpm / d, true, (d - nominal) / nominal, 0.0 };
            best = g;
        }
    }

    return fit.fromName;
}

// A loop rendered with a reverb tail, or cut short, keeps its name tempo and its nominal length.
bool fitTailOrTruncation (double d, double tempo, BarFit& fit)
{
    auto best = std::numeric_limits<double>::max();
    int32_t chosen = 0;

    for (auto bars : loopBarCounts)
    {
        // Positive when the file outlasts the nominal loop, negative when it falls short. At 128
        // BPM, 8.1 s is 8% over four bars and 28% under six, so four bars with a tail wins.
        const auto h = (d - nominalLength (bars, tempo)) / nominalLength (bars, tempo);
        auto value = std::numeric_limits<double>::max();

        if (h > looseNameTolerance && h <= longestTail)
            value = h;
        else if (h >= -deepestTruncation && h < -looseNameTolerance)
            value = -h;

        // A bar count that fits neither range still holds the maximum, which is never below best,
        // so chosen stays 0 if none fits.
        if (value < best)
        {
            best = value;
            chosen = bars;
        }
    }

    if (chosen == 0)
        return false;

    fit = { chosen, tempo, true, best, nominalLength (chosen, tempo) };
    return true;
}

// Scores each bar count by the distance in octaves between its tempo and the preferred one. For 6
// s and 120 BPM, three bars score 0.25 (exact tempo plus penalty) and beat four bars at 160 BPM
// (0.415); with powerOfTwoOnly the four bars win.
BarFit fitNearestTempo (double d, double preferredBpm, bool powerOfTwoOnly = false)
{
    const auto preferred = isUsableTempo (preferredBpm) ? preferredBpm : fallbackBpm;
    auto best = std::numeric_limits<double>::infinity();
    BarFit fit;

    for (auto bars : loopBarCounts)
    {
        if (powerOfTwoOnly && ! isPowerOfTwoBarCount (bars))
            continue;

        const auto tempo = bars * secondsPerBarAtOneBpm / d;
        auto score = std::abs (std::log2 (tempo / preferred));

        // A penalty, not a ban: 60 s reaches at most 64 BPM with sixteen bars, and must still get
        // a result.
        if (tempo < 80.0 || tempo > 175.0)
            score += 2.0;

        // Three-bar multiples are rare in sample packs.
        if (! isPowerOfTwoBarCount (bars))
            score += 0.25;

        // The first bar count always sets the result, so an absurd preferred tempo that makes
        // every score infinite still leaves bars and tempo consistent.
        if (bars == loopBarCounts.front() || score < best)
        {
            best = score;
            fit.bars = bars;
            fit.bpm = tempo;
        }
    }

    return fit;
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
bool isMarkerGap (char c) noexcept { return c == ' ' || c == '_' || c == '-'; }

// Up to three digits read backwards from just before `end`, nearest the marker; 0 unless at
// least two were read.
int digitsBefore (std::string_view name, size_t end)
{
    auto i = end;

    while (i > 0 && isMarkerGap (name[i - 1]))
        --i;

    int value = 0, count = 0, scale = 1;

    // Digits arrive units first, so scale grows by ten each step: "174bpm" adds 4, 70, then 100.
    for (; count < 3 && i > 0 && isDigit (name[i - 1]); ++count, --i, scale *= 10)
        value += (name[i - 1] - '0') * scale;

    return count >= 2 ? value : 0;
}

int digitsAfter (std::string_view name, size_t start)
{
    auto i = start;

    while (i < name.size() && isMarkerGap (name[i]))
        ++i;

    int value = 0, count = 0;

    for (; count < 3 && i < name.size() && isDigit (name[i]); ++count, ++i)
        value = value * 10 + (name[i] - '0');

    return count >= 2 ? value : 0;
}
} // namespace

// Subtracting one flips the lowest set bit and those below it, so only a single-bit value gives
// zero: 8 & 7 is 0, 6 & 5 is 4. Zero and negatives are refused first.
bool isPowerOfTwoBarCount (int32_t bars) noexcept
{
    return bars > 0 && (bars & (bars - 1)) == 0;
}

BarFit fitPowerOfTwoBars (double durationSec, double preferredBpm)
{
    if (std::isnan (durationSec) || std::isinf (durationSec))
        return {};
    return fitNearestTempo (std::max (durationSec, shortestFittedDuration), preferredBpm, true);
}

bool nameStatesBarCount (std::string_view name, int32_t bars)
{
    constexpr std::string_view marker = "bar";

    for (auto at = name.find (marker); at != std::string_view::npos; at = name.find (marker, at + 1))
    {
        auto end = at;
        while (end > 0 && isMarkerGap (name[end - 1]))
            --end;

        int value = 0, digits = 0;
        // Digits past the third keep the weight 100; the wrong value does no harm because runs
        // longer than two digits are rejected below.
        for (auto i = end; i > 0 && isDigit (name[i - 1]); --i, ++digits)
            value += (name[i - 1] - '0') * (digits == 0 ? 1 : digits == 1 ? 10 : 100);

        if (digits >= 1 && digits <= 2 && value == bars)
            return true;
    }
    return false;
}

BarFit fitBarsToDuration (double durationSec, double preferredBpm, const std::vector<double>& nameBpms)
{
    BarFit fit;

    if (std::isnan (durationSec) || std::isinf (durationSec))
        return fit;

    // Zero and negative durations are raised too, which keeps the later divisions by d finite.
    const auto d = std::max (durationSec, shortestFittedDuration);

    if (fitNameTemposStrictly (d, nameBpms, fit))
        return fit;

    if (! nameBpms.empty() && isUsableTempo (nameBpms.front()))
    {
        const auto tempo = nameBpms.front();

        if (fitFirstNameTempoLoosely (d, tempo, fit) || fitTailOrTruncation (d, tempo, fit))
            return fit;
    }

    return fitNearestTempo (d, preferredBpm);
}

double bpmFromName (std::string_view name)
{
    constexpr std::string_view marker = "bpm";
    size_t pos = 0;

    // The size test must come first: the unsigned subtraction would wrap for a name shorter than
    // the marker.
    while (name.size() >= marker.size() && pos <= name.size() - marker.size())
    {
        const auto found = name.find (marker, pos);

        if (found == std::string_view::npos)
            return 0.0;

        auto value = digitsBefore (name, found);

        // Digits behind the marker count only when those in front gave nothing, so "90 bpm 120"
        // yields 90.
        if (value == 0)
            value = digitsAfter (name, found + marker.size());

        if (value >= 60 && value <= 200)
            return value;

        pos = found + marker.size();
    }

    return 0.0;
}

std::vector<double> bpmCandidatesFromName (std::string_view name)
{
    std::vector<double> candidates;

    if (const auto marked = bpmFromName (name); marked > 0.0)
        candidates.push_back (marked);

    for (size_t i = 0; i < name.size();)
    {
        if (! isDigit (name[i]))
        {
            ++i;
            continue;
        }

        auto end = i;
        int value = 0;

        while (end < name.size() && isDigit (name[end]))
        {
            // The cap keeps value from overflowing on long digit runs; the next step reaches at
            // most 1000009.
            value = std::min (value * 10 + (name[end] - '0'), 100000);  // long runs are ignored anyway
            ++end;
        }

        const auto length = end - i;

        if (length >= 2 && length <= 3 && value >= 70 && value <= 180
            && std::find (candidates.begin(), candidates.end(), (double) value) == candidates.end())
            candidates.push_back (value);

        // Skips the whole run, so the tail of "2120" is not read again as 120.
        i = end;
    }

    return candidates;
}
