/*
 * Turns band settings into popup items, glyphs, graph positions and texts, and works out which
 * parts of the graph a new spectrum outline touches. typeItems, glyphIndex and eqTypeIconPath
 * share one numbering from 0 to 7, so a change of order in one must be made in all three. Bands
 * are never edited in place: a caller has to store the band it gets back.
 */
#include "ui/controls/EqPanelModel.h"

#include <algorithm>
#include <cmath>

namespace EqPanelModel
{
const std::array<TypeItem, 8> typeItems { {
    { "Low cut 48 dB/oct", eqLowCut, 2 },
    { "Low cut 12 dB/oct", eqLowCut, 0 },
    { "Low shelf", eqLowShelf, -1 },
    { "Bell", eqBell, -1 },
    { "Notch", eqNotch, -1 },
    { "High shelf", eqHighShelf, -1 },
    { "High cut 12 dB/oct", eqHighCut, 0 },
    { "High cut 48 dB/oct", eqHighCut, 2 },
} };

const std::array<const char*, eqBandSetCount> setNames { "STEREO", "LEFT", "RIGHT", "MID", "SIDE" };
const std::array<const char*, 6> typeNames { "LOW CUT", "LOW SHELF", "BELL", "NOTCH", "HIGH SHELF", "HIGH CUT" };

namespace
{
constexpr float handleReach = 14.0f;
constexpr float cutQ = 0.707f;

bool isGainType (int32_t type) noexcept
{
    return type == eqLowShelf || type == eqBell || type == eqHighShelf;
}

bool isCut (int32_t type) noexcept
{
    return type == eqLowCut || type == eqHighCut;
}
} // namespace

// A slope of 1 has no popup item of its own and shows as the 12 dB one. A type not listed here is
// drawn as a high cut.
int glyphIndex (const EqBand& band) noexcept
{
    switch (band.type)
    {
        case eqLowCut: return band.slope >= 2 ? 0 : 1;
        case eqLowShelf: return 2;
        case eqBell: return 3;
        case eqNotch: return 4;
        case eqHighShelf: return 5;
        default: return band.slope >= 2 ? 7 : 6;
    }
}

// The limits are strict, so a cut at exactly 2000 Hz stays where it is, whichever kind it is.
EqBand moveCutToItsSide (EqBand band) noexcept
{
    if (band.type == eqLowCut && band.freq > 2000.0f)
        band.freq = 80.0f;
    else if (band.type == eqHighCut && band.freq < 2000.0f)
        band.freq = 12000.0f;
    return band;
}

EqBand chooseType (EqBand band, int item) noexcept
{
    if (item < 0 || item >= (int) typeItems.size())
        return band;
    const auto& choice = typeItems[(size_t) item];
    band.type = choice.type;
    if (choice.slope >= 0)
        band.slope = choice.slope;
    // Runs after the type is set, because the move depends on the new type. A bell at 5 kHz with Q
    // 2 given item 0 becomes a low cut of slope 2 at 80 Hz with Q 0.707.
    band = moveCutToItsSide (band);
    if (isCut (band.type))
        band.q = cutQ;
    return band;
}

bool setInUse (const EqBandSet& bands) noexcept
{
    const auto defaults = defaultEqBandSet();
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands[i];
        if (! b.on)
            continue;
        // A shelf or bell counts by its gain alone, so one at 0 dB is unused even if its frequency
        // was moved. The other types are compared exactly with the default band at the same index.
        if (isGainType (b.type) ? std::abs (b.gainDb) >= 0.01f : (b.type != defaults[i].type || b.freq != defaults[i].freq))
            return true;
    }
    return false;
}

bool sameBand (const EqBand& a, const EqBand& b) noexcept
{
    return a.freq == b.freq && a.gainDb == b.gainDb && a.q == b.q && a.type == b.type && a.slope == b.slope && a.on == b.on;
}

double graphSampleRate (double hostRate) noexcept
{
    if (! std::isfinite (hostRate) || hostRate <= 0.0)
        return 44100.0;
    return std::max (hostRate, 8000.0);
}

float GraphMapping::xOf (double frequency) const noexcept
{
    // Logarithmic over three decades, 20 Hz to 20 kHz: 200 Hz lies at a third of the width and 2
    // kHz at two thirds. Zero and negative frequencies go to the left edge, as their logarithm is
    // unusable.
    const double t = frequency > 0.0 ? std::log (frequency / 20.0) / std::log (1000.0) : 0.0;
    return graph.getX() + graph.getWidth() * (float) juce::jlimit (0.0, 1.0, std::isfinite (t) ? t : 0.0);
}

float GraphMapping::yOf (double levelDb) const noexcept
{
    const double s = scaleDb;
    // Level runs downwards: with a scale of 15, +15 dB gives 0 (the top), +7.5 dB gives 0.25 and
    // -15 dB gives 1. A level that is not finite lands in the middle.
    const double r = (s - levelDb) / (2.0 * s);
    return graph.getY() + graph.getHeight() * (float) juce::jlimit (0.0, 1.0, std::isfinite (r) ? r : 0.5);
}

double GraphMapping::frequencyAt (double fraction) noexcept
{
    return 20.0 * std::pow (1000.0, juce::jlimit (0.0, 1.0, fraction));
}

juce::Point<float> GraphMapping::handlePosition (const EqBand& band) const noexcept
{
    double level = 0.0;
    if (isGainType (band.type))
        level = band.gainDb;
    else if (isCut (band.type))
        level = juce::jlimit (-(double) scaleDb, (double) scaleDb, eqBandResponseDb (band, band.freq, sampleRate, adaptiveQ));
    return { xOf (band.freq), yOf (level) };
}

// Bands that are switched off are hit as well; a caller that wants only active ones has to filter
// the result.
int GraphMapping::bandAt (const EqBandSet& bands, juce::Point<float> p) const noexcept
{
    int best = -1;
    float bestDistance = handleReach;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const float d = handlePosition (bands[i]).getDistanceFrom (p);
        if (d < bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

juce::String frequencyText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    // The cast cuts the fraction off, so 999.9 gives "999 Hz" and never "1000 Hz".
    return juce::String ((int) hz) + " Hz";
}

juce::String gainText (float db)
{
    // The sign is chosen before rounding, so 0.04 reads "+0.0".
    return (db > 0.0f ? "+" : "") + juce::String (db, 1);
}

juce::String qText (float q)
{
    return juce::String (q, 2);
}

juce::Path eqTypeIconPath (int index, juce::Rectangle<float> r)
{
    // Glyph points are fractions of the rectangle with b growing downwards, so the shapes scale
    // with any size.
    const auto at = [r] (float a, float b) { return juce::Point<float> (r.getX() + a * r.getWidth(), r.getY() + b * r.getHeight()); };
    juce::Path p;
    const auto curve = [&] (float a1, float b1, float a2, float b2, float a3, float b3) { p.cubicTo (at (a1, b1), at (a2, b2), at (a3, b3)); };
    const auto line = [&] (float a, float b) { p.lineTo (at (a, b)); };
    const auto start = [&] (float a, float b) { p.startNewSubPath (at (a, b)); };

    switch (index)
    {
        case 0: start (0, 1); curve (0.3f, 1, 0.3f, 0.12f, 0.52f, 0.12f); line (1, 0.12f); break;
        case 1: start (0, 0.95f); curve (0.4f, 0.95f, 0.45f, 0.12f, 0.8f, 0.12f); line (1, 0.12f); break;
        case 2: start (0, 0.15f); line (0.25f, 0.15f); curve (0.5f, 0.15f, 0.5f, 0.8f, 0.75f, 0.8f); line (1, 0.8f); break;
        case 3: start (0, 0.8f); curve (0.3f, 0.8f, 0.3f, 0.1f, 0.5f, 0.1f); curve (0.7f, 0.1f, 0.7f, 0.8f, 1, 0.8f); break;
        case 4: start (0, 0.2f); curve (0.35f, 0.2f, 0.4f, 1, 0.5f, 1); curve (0.6f, 1, 0.65f, 0.2f, 1, 0.2f); break;
        case 5: start (0, 0.8f); line (0.25f, 0.8f); curve (0.5f, 0.8f, 0.5f, 0.15f, 0.75f, 0.15f); line (1, 0.15f); break;
        case 6: start (0, 0.12f); line (0.2f, 0.12f); curve (0.55f, 0.12f, 0.6f, 0.95f, 1, 0.95f); break;
        default: start (0, 0.12f); line (0.48f, 0.12f); curve (0.7f, 0.12f, 0.7f, 1, 1, 1); break;
    }
    return p;
}

namespace
{
bool sameXs (const SpectrumOutline& a, const SpectrumOutline& b) noexcept
{
    // Outlines of different lengths also compare unequal, which is what lets the strip loop index
    // both with one counter.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (auto p, auto q) { return p.x == q.x; });
}

// The highest point has the smallest y. An empty outline, or one wholly below the floor, gives the
// floor itself.
float highestPoint (const SpectrumOutline& outline, float floor) noexcept
{
    float top = floor;
    for (auto p : outline)
        top = std::min (top, p.y);
    return top;
}

float area (juce::Rectangle<float> r) noexcept { return r.getWidth() * r.getHeight(); }
} // namespace

std::vector<juce::Rectangle<float>> spectrumRepaintStrips (const SpectrumOutline& before, const SpectrumOutline& after,
                                                           juce::Rectangle<float> graph, float reach, float slack)
{
    const float bottom = graph.getBottom();
    const auto below = [&] (float left, float top, float right) {
        return juce::Rectangle<float>::leftTopRightBottom (std::max (left, graph.getX()), juce::jlimit (graph.getY(), bottom, top - reach),
                                                           std::min (right, graph.getRight()), bottom);
    };
    if (! sameXs (before, after))
    {
        const float top = std::min (highestPoint (before, bottom), highestPoint (after, bottom));
        // Nothing is repainted when both outlines are empty or lie on the floor.
        return top < bottom ? std::vector { below (graph.getX(), top, graph.getRight()) } : std::vector<juce::Rectangle<float>> {};
    }

    std::vector<juce::Rectangle<float>> strips;
    const size_t n = after.size();
    for (float x0 = graph.getX(); x0 < graph.getRight(); x0 += spectrumStripWidth)
    {
        // The search range is wider than the strip by reach on both sides, so a stroke that spills
        // over from a neighbour is covered. With reach 2, the strip from 8 to 16 looks at 6 to 18.
        const float lo = x0 - reach, hi = x0 + spectrumStripWidth + reach;
        float top = bottom;
        bool moved = false;
        // The points within the strip and the ends of the lines that cross it.
        for (size_t j = 0; j < n; ++j)
        {
            const bool inside = after[j].x >= lo && after[j].x <= hi;
            // Points can be further apart than a strip is wide. With points at 0 and 40 and a
            // range of 14 to 26, neither is inside, yet the line between them crosses it, so both
            // ends count.
            const bool lineIn = (j + 1 < n && after[j].x < lo && after[j + 1].x >= lo) || (j > 0 && after[j].x > hi && after[j - 1].x <= hi);
            if (! inside && ! lineIn)
                continue;
            // Points that did not move count towards the top too. A straight line never rises
            // above its higher end, so this top covers both outlines throughout the strip.
            top = std::min ({ top, before[j].y, after[j].y });
            moved = moved || before[j].y != after[j].y;
        }
        if (! moved)
            continue;
        const auto strip = below (lo, top, hi);
        // Overlap makes joining cheap. With reach 2, strips 0..10 at height 40 and 6..18 at height
        // 50 have areas 400 and 600; their union of 18 by 50 is 900, so they join even without
        // slack. The last strip may lie further left than the direct neighbour, and then the gap
        // counts against the join.
        if (! strips.empty())
            if (const auto both = strips.back().getUnion (strip); area (both) <= area (strips.back()) + area (strip) + slack)
            {
                strips.back() = both;
                continue;
            }
        strips.push_back (strip);
    }
    return strips;
}
} // namespace EqPanelModel
