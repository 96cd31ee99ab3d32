/*
 * Paints the EQ panel from the band, selection and scale state that editing and refreshing leave
 * in its members. The layers go down in order: card and grid, live spectrum, the selected band's
 * curve, the summed curve, the handles, then the text, so a later one covers an earlier one.
 * Horizontal and vertical positions come from a GraphMapping, which keeps grid, curves, spectrum
 * and handles on the same axes. The response curves are kept between paints and rebuilt when one
 * of their inputs changes, while the spectrum outline is worked out afresh from the analyser's
 * levels whenever it is drawn.
 */
#include "ui/controls/VantrelEqPanel.h"

#include "ui/controls/PanelCard.h"

#include <cmath>

using namespace EqPanelModel;

namespace
{
const juce::Colour ink (0xfff0e8ff), gridLine (0x33c9b6f2), gridLabel (0xddb49ce0), amber (0xffffb21f);

// Spacing of the level lines in dB, coarser for a larger range so the labels keep apart: a range
// of 6 gives 3, 15 gives 6 and 24 gives 12.
float levelStep (float scaleDb) noexcept
{
    return scaleDb <= 7.0f ? 3.0f : (scaleDb <= 16.0f ? 6.0f : 12.0f);
}

void drawGrid (juce::Graphics& g, const GraphMapping& m)
{
    const auto r = m.graph;
    const float s = m.scaleDb, step = levelStep (s);
    g.setFont (juce::Font (8.5f));
    // Starts on a multiple of the step, so one line falls exactly on 0 dB: with a range of 15 and
    // a step of 6 the lines are -12, -6, 0, 6 and 12. The steps are whole numbers, which a float
    // adds without error, so the test for 0 below is exact. The 0.01 keeps a line that lies right
    // on the upper end.
    for (float d = -std::floor (s / step) * step; d <= s + 0.01f; d += step)
    {
        const int y = (int) m.yOf (d);
        g.setColour (d == 0.0f ? juce::Colour (0x88c9b6f2) : gridLine);
        g.fillRect (r.getX(), (float) y, r.getWidth(), 1.0f);
        g.setColour (gridLabel);
        g.drawText ((d > 0.0f ? "+" : "") + juce::String ((int) d), juce::Rectangle<float> ((float) (int) r.getX() + 2, (float) y - 10, 24, 10),
                    juce::Justification::centredLeft, false);
    }

    static constexpr int frequencies[] = { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };
    for (const int f : frequencies)
    {
        const int x = (int) m.xOf (f);
        g.setColour (gridLine);
        g.fillRect ((float) x, r.getY(), 1.0f, r.getHeight());
        g.setColour (gridLabel);
        g.drawText (f >= 1000 ? juce::String (f / 1000) + "k" : juce::String (f),
                    juce::Rectangle<float> ((float) x - 14, (float) (int) (r.getY() + r.getHeight() - 10), 28, 10),
                    juce::Justification::centred, false);
    }
}

/** The bandwidth marker of a bell or notch: its edges an octave span apart set by its Q. */
void drawBandwidth (juce::Graphics& g, const GraphMapping& m, const EqBand& b)
{
    // An adaptive bell is drawn with its effective Q, so the marker follows its gain as well; a
    // notch keeps the Q that is set.
    const float qe = (m.adaptiveQ && b.type == eqBell) ? adaptiveQ (b, true) : b.q;
    // Standard relation between Q and bandwidth in octaves. Q 1 gives 2 * asinh (0.5) / ln 2,
    // about 1.39 octaves, so a band at 1000 Hz gets its edges near 618 and 1618 Hz: half the span
    // to either side on the logarithmic axis.
    const double octaves = 2.0 * std::asinh (1.0 / (2.0 * qe)) / std::log (2.0);
    const float xl = m.xOf (b.freq * std::pow (2.0, -octaves / 2)), xh = m.xOf (b.freq * std::pow (2.0, octaves / 2));
    const float y = m.handlePosition (b).y;
    g.setColour (juce::Colour (0xffffe08a));
    g.drawLine (xl, y, xh, y, 1.2f);
    g.drawLine (xl, y - 4, xl, y + 4, 1.2f);
    g.drawLine (xh, y - 4, xh, y + 4, 1.2f);
}

void drawCaption (juce::Graphics& g, juce::Rectangle<int> area, const char* name, juce::Colour colour, const juce::String& value)
{
    // The name sits at the bottom of the upper half and the value at the top of the lower half, so
    // the two lines meet in the middle whatever the height.
    const int half = area.getHeight() / 2;
    g.setColour (colour);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (name, area.withHeight (half), juce::Justification::centredBottom, false);
    g.setColour (ink);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (value, area.withTrimmedTop (half), juce::Justification::centredTop, false);
}
} // namespace

void VantrelEqPanel::paint (juce::Graphics& g)
{
    const auto m = mapping();
    const auto gr = graphArea;
    // The scale goes in beside the bounds because the grid lines and their labels change with it.
    // Selection, bands and spectrum must stay out of this layer; they are drawn after it.
    backdrop.draw (g, getLocalBounds(), (int64_t) scaleDb, [this, &m] (juce::Graphics& layers) {
        layers.addTransform (juce::AffineTransform::scale (unitScale));
        drawPanelCard (layers, PanelUnits::layoutBounds (getLocalBounds(), unitScale).toFloat(), cardCorner, juce::Colour (0xffe0620f));
        layers.setColour (ink);
        layers.setFont (juce::Font (15.0f, juce::Font::bold));
        layers.drawText ("EQ", juce::Rectangle<int> (12, 6, 34, 22), juce::Justification::centredLeft, false);
        layers.setColour (juce::Colour (0xff0f0917));
        layers.fillRect (m.graph);
        layers.setColour (juce::Colour (0xaa7846be));
        layers.drawRect (m.graph, 1.0f);
        drawGrid (layers, m);
    });

    // The backdrop call above takes pixel bounds and scales inside its own lambda; from here on
    // everything is in units. Scaling earlier would apply the factor to the backdrop twice.
    g.addTransform (juce::AffineTransform::scale (unitScale));
    if (fftOn)
        drawSpectrum (g, gr, m.sampleRate);

    // The index is held in range here and in responseCurves, so both pick the same band even if
    // selectedBand lies outside the set.
    const auto& selected = bands[(size_t) juce::jlimit (0, eqBandsPerSet - 1, selectedBand)];
    const auto& curve = responseCurves (m);
    const auto& summed = curve.summed;
    const auto& own = curve.own;

    {
        // A steep cut or a high boost can run past the graph, so the curves are clipped to it. The
        // clip ends with this block, which leaves handles at the graph's edge whole.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (gr.toNearestInt());
        if (selected.on)
        {
            g.setColour (juce::Colour (0x40ffb21f));
            g.fillPath (own);
            g.setColour (juce::Colour (0xaaffb21f));
            g.strokePath (own, juce::PathStrokeType (1.0f));
            if (selected.type == eqBell || selected.type == eqNotch)
                drawBandwidth (g, m, selected);
        }
        // With the EQ switched off the summed curve stays visible but turns pale, so the bands can
        // still be read.
        g.setColour (powerButton.getToggleState() ? juce::Colour (0xffff6fb5) : juce::Colour (0x88a08cc8));
        g.strokePath (summed, juce::PathStrokeType (2.0f));
    }

    g.setFont (juce::Font (9.5f, juce::Font::bold));
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands[i];
        const auto p = m.handlePosition (b);
        // Off wins over selected: a bypassed band is grey even while it is the selected one.
        g.setColour (! b.on ? juce::Colour (0xff7a7088) : ((int) i == selectedBand ? amber : juce::Colour (0xffe82b82)));
        g.fillEllipse (juce::Rectangle<float> (15.0f, 15.0f).withCentre (p));
        g.setColour (juce::Colours::black);
        g.drawText (juce::String ((int) i + 1), juce::Rectangle<int> ((int) p.x - 8, (int) p.y - 8, 16, 16), juce::Justification::centred, false);
    }

    g.setColour (ink);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    const juce::String name = getChannelName != nullptr ? getChannelName() : juce::String();
    g.drawText (name + "  " + setNames[(size_t) juce::jlimit (0, eqBandSetCount - 1, currentSet)] + "   BAND "
                    + juce::String (selectedBand + 1) + " " + typeNames[(size_t) juce::jlimit (0, 5, (int) selected.type)] + "   "
                    + frequencyText (selected.freq) + "   " + gainText (selected.gainDb) + " dB   Q " + qText (selected.q),
                readoutArea, juce::Justification::centredLeft, true);

    drawCaption (g, captionAreas[0], "FREQ", juce::Colour (0xffff9a3c), frequencyText (selected.freq));
    drawCaption (g, captionAreas[1], "GAIN", juce::Colour (0xffff5ea8), gainText (selected.gainDb) + " dB");
    drawCaption (g, captionAreas[2], "Q", juce::Colour (0xff8cf06a), qText (selected.q));
    drawCaption (g, captionAreas[3], "OUT", juce::Colour (0xff6cc4f0), gainText (outputDb) + " dB");
}

namespace
{
/** Where a bin's level lies in the graph, 0 (floor) .. 1 (top). */
float spectrumHeight (float db) noexcept { return juce::jlimit (0.0f, 1.0f, (db + 100.0f) / 100.0f); }

bool inSpectrumRange (int bin, double sampleRate) noexcept
{
    // A bin's centre frequency is its index times the sample rate over the transform size.
    const double f = bin * sampleRate / EqAnalyser::size;
    return f >= 20.0 && f <= 20000.0;
}
} // namespace

EqPanelModel::SpectrumOutline VantrelEqPanel::spectrumOutline (juce::Rectangle<float> graph, double sampleRate) const
{
    // Built from the arguments rather than from mapping(), so the outline fits whichever graph and
    // rate the caller passes.
    const GraphMapping m { graph, scaleDb, sampleRate, adaptiveQ };
    const auto& db = spectrum.levels();
    SpectrumOutline outline;
    for (int i = 2; i < EqAnalyser::bins; ++i)
    {
        if (! inSpectrumRange (i, sampleRate))
            continue;
        const float x = m.xOf (i * sampleRate / EqAnalyser::size);
        // High bins crowd together on a logarithmic axis, so a point less than 1.5 units right of
        // the last kept one is dropped. After a point at 100, a bin at 101.2 is skipped and one at
        // 101.5 is kept.
        if (! outline.empty() && x < outline.back().x + 1.5f)
            continue;
        outline.push_back ({ x, graph.getBottom() - graph.getHeight() * spectrumHeight (db[(size_t) i]) });
    }
    return outline;
}

void VantrelEqPanel::drawSpectrum (juce::Graphics& g, juce::Rectangle<float> graph, double sampleRate) const
{
    const auto outline = spectrumOutline (graph, sampleRate);
    // No bin may fall in range; front() and back() below need at least one point.
    if (outline.empty())
        return;
    const float bottom = graph.getBottom();
    juce::Path path;
    // The outline is taken down to the graph's floor at both ends, so the fill covers the area
    // beneath it.
    path.startNewSubPath (outline.front().x, bottom);
    for (auto p : outline)
        path.lineTo (p);
    path.lineTo (outline.back().x, bottom);
    path.lineTo (outline.front().x, bottom);
    path.closeSubPath();

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (graph.toNearestInt());
    g.setColour (juce::Colour (0x44ffb21f));
    g.fillPath (path);
    g.setColour (juce::Colour (0x88ffb21f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

const VantrelEqPanel::ResponseCurves& VantrelEqPanel::responseCurves (const EqPanelModel::GraphMapping& m)
{
    const auto gr = graphArea;
    const int selectedIndex = juce::jlimit (0, eqBandsPerSet - 1, selectedBand);
    const auto sameBand = [] (const EqBand& a, const EqBand& b) {
        return a.freq == b.freq && a.gainDb == b.gainDb && a.q == b.q && a.type == b.type && a.slope == b.slope && a.on == b.on;
    };
    // The cached selection starts at -1, which no clamped index equals, so the first call builds
    // the curves. A new field that alters a band's response must be compared in sameBand too, or
    // an edit to it would leave the old curves on screen.
    if (curves.selected == selectedIndex && curves.sampleRate == m.sampleRate && curves.adaptiveQ == adaptiveQ
        && curves.scaleDb == scaleDb && curves.graph == gr
        && std::equal (bands.begin(), bands.end(), curves.bands.begin(), sameBand))
        return curves;

    // Each band is designed once with the audio's own design, then evaluated per point.
    std::array<EqBandFilter, eqBandsPerSet> filters;
    for (size_t b = 0; b < bands.size(); ++b)
        filters[b] = designEqBand (bands[b], m.sampleRate, adaptiveQ);

    juce::Path summed, own;
    const auto& selected = bands[(size_t) selectedIndex];
    const float zeroY = m.yOf (0.0);
    // The selected band's path starts and ends on the 0 dB line, so its fill lies between the
    // curve and that line, for boosts and cuts alike.
    own.startNewSubPath (gr.getX(), zeroY);
    // One point per two units: a graph 300 wide gets 151 points, both edges included. With no
    // width the loop still runs once, hence the guard against dividing by zero below.
    for (int i = 0; i <= (int) gr.getWidth(); i += 2)
    {
        const double f = GraphMapping::frequencyAt (gr.getWidth() > 0 ? (float) i / gr.getWidth() : 0.0);
        double level = 0.0, ownLevel = 0.0;
        for (size_t b = 0; b < filters.size(); ++b)
        {
            const double db = eqFilterResponseDb (filters[b], f, m.sampleRate);
            // Gains of filters in series multiply, so their decibels add: +6 dB and -2 dB at one
            // frequency give +4 dB.
            level += db;
            if ((int) b == selectedIndex)
                ownLevel = db;
        }
        const float x = gr.getX() + (float) i;
        if (i == 0)
            summed.startNewSubPath (x, m.yOf (level));
        else
            summed.lineTo (x, m.yOf (level));
        if (selected.on)
            own.lineTo (x, m.yOf (ownLevel));
    }
    own.lineTo (gr.getRight(), zeroY);
    own.closeSubPath();
    // Stores the inputs along with the paths, as the next call compares against them. The returned
    // reference points into this member, so it shows the new curves after the next rebuild.
    curves = { bands, selectedIndex, m.sampleRate, adaptiveQ, scaleDb, gr, std::move (summed), std::move (own) };
    return curves;
}
