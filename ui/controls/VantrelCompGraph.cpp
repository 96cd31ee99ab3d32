/*
 * Records a compressor channel's input level and gain reduction on every timer tick and paints
 * them as a scrolling plot with a threshold line. Both histories are rings sharing writeIndex:
 * pushMeters writes there and advances it, and paint starts reading there, which puts the oldest
 * sample at the left. Mouse gestures only report a threshold through onThreshold; the line is
 * drawn from slot, so it moves once slot has been updated.
 */
#include "ui/controls/VantrelCompGraph.h"

#include "engine/VantrelAudioProcessor.h"

#include <cmath>

namespace
{
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }
} // namespace

VantrelCompGraph::VantrelCompGraph (VantrelAudioProcessor* p, std::function<int()> channel)
    : processor (p), getChannel (std::move (channel))
{
    // The arrays have no initialisers of their own; these values make a new plot read as silence
    // with no reduction.
    inputHistory.fill (floorDb);
    grHistory.fill (0.0f);
    slot = defaultFxSlot (fxCompressor);
}

VantrelCompGraph::~VantrelCompGraph()
{
    stopTimer();
}

void VantrelCompGraph::pushMeters()
{
    // The channel is asked for on every tick, so the plot follows a change of selection. With no
    // processor or no valid channel the floor and 0 dB are recorded, and the history keeps
    // scrolling.
    const int c = getChannel ? getChannel() : -1;
    float input = floorDb, reduction = 0.0f;
    if (processor != nullptr && isValidLane (c))
    {
        // The finite check comes before the clamp so that a NaN never enters the history. Levels
        // are bounded only from below here; paint caps them at 0 dB.
        input = juce::jmax (finiteOr (processor->meters.compressorLevel[(size_t) c].load (std::memory_order_relaxed), floorDb), floorDb);
        reduction = juce::jmin (finiteOr (processor->meters.compressorReduction[(size_t) c].load (std::memory_order_relaxed), 0.0f), 0.0f);
    }
    inputHistory[(size_t) writeIndex] = input;
    grHistory[(size_t) writeIndex] = reduction;

    // The hold line jumps to a deeper reduction and releases at 0.1 dB a tick (6 dB/s at 60 Hz).
    grHold = grHold > reduction ? reduction : juce::jmin (0.0f, grHold + 0.1f);
    // After this step writeIndex names the oldest sample, the one the next tick overwrites.
    writeIndex = (writeIndex + 1) % historyLength;
    repaint();
}

float VantrelCompGraph::thresholdAt (float y) const noexcept
{
    const float plotH = (float) juce::jmax (0, getHeight() - 8);
    // With a height of 108 the plot is 100 tall: y = 4 gives 0 dB, y = 104 gives -60, and y = 30
    // gives -15.6, which rounds to -15.5. The jmax avoids a division by zero when the height is 8
    // or less.
    const float t = (4.0f + plotH - y) * 60.0f / juce::jmax (1.0f, plotH) - 60.0f;
    if (! std::isfinite (t))
        return floorDb;
    // The limit matters for drags that leave the plot, whose y would give values outside the
    // range.
    return juce::jlimit (floorDb, 0.0f, (float) juce::roundToInt (2.0f * t) * 0.5f);
}

void VantrelCompGraph::applyMouse (float y)
{
    if (onThreshold)
        onThreshold (thresholdAt (y));
}

void VantrelCompGraph::mouseMove (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::UpDownResizeCursor); }

void VantrelCompGraph::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    applyMouse (e.position.y);
}

void VantrelCompGraph::mouseDrag (const juce::MouseEvent& e) { applyMouse (e.position.y); }

void VantrelCompGraph::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void VantrelCompGraph::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of a double-click have already sent thresholds through mouseDown; this later
    // call replaces them.
    if (onThreshold)
        onThreshold (-18.0f);
}

void VantrelCompGraph::visibilityChanged()
{
    // JUCE components start out invisible, so the constructor starts no timer. Nothing is recorded
    // while hidden, and on return the plot continues straight from the old samples.
    if (isVisible())
        startTimerHz (60);
    else
        stopTimer();
}

float VantrelCompGraph::newestReduction() const noexcept
{
    // Adding historyLength - 1 steps back one place without a negative remainder: a writeIndex of
    // 0 gives 149.
    return grHistory[(size_t) ((writeIndex + historyLength - 1) % historyLength)];
}

void VantrelCompGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (bounds, 3.0f);

    const float inner = juce::jmax (0.0f, w - 8.0f);
    // The right-hand 24 pixels hold the 14-pixel bar and a 10-pixel gap: at a width of 200 the
    // plot spans 4 to 172 and the bar 182 to 196.
    const float px = 4.0f, py = 4.0f, pw = inner - juce::jmin (inner, 24.0f), ph = juce::jmax (0.0f, h - 8.0f);
    // This is the inverse of thresholdAt apart from its rounding, so the two must change together
    // or the line will leave the mouse.
    const auto levelY = [&] (float dB) { return py + ph - (juce::jlimit (floorDb, 0.0f, dB) + 60.0f) * ph / 60.0f; };
    const float threshold = finiteOr (slot.p[0], -18.0f), makeup = finiteOr (slot.p[5], 0.0f);
    const float lineY = levelY (threshold);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (px, py, pw, ph).getSmallestIntegerContainer());
        g.setColour (juce::Colour (0x1fffffff));
        for (float dB : { -48.0f, -36.0f, -24.0f, -12.0f })
            g.fillRect (px, levelY (dB), pw, 1.0f);

        juce::Path inputArea, outputArea, reductionBand, inputLine;
        std::array<juce::Point<float>, historyLength> in, lower;
        for (int i = 0; i < historyLength; ++i)
        {
            const auto k = (size_t) ((writeIndex + i) % historyLength);
            const float x = px + (float) i * pw / (float) (historyLength - 1);
            const float input = juce::jlimit (floorDb, 0.0f, inputHistory[k]);
            // The output is worked out, not metered: an input of -20 with -6 of reduction and 4 of
            // make-up gives -22.
            const float output = juce::jlimit (floorDb, 0.0f, input + grHistory[k] + makeup);
            in[(size_t) i] = { x, levelY (input) };
            // A larger y is lower on the screen, so the band hangs from the input line down to the
            // output. Where make-up lifts the output above the input, the band has no height.
            lower[(size_t) i] = { x, juce::jmax (levelY (input), levelY (output)) };
            if (i == 0)
            {
                inputArea.startNewSubPath (x, py + ph);
                outputArea.startNewSubPath (x, py + ph);
                inputLine.startNewSubPath (in[0]);
                reductionBand.startNewSubPath (in[0]);
            }
            else
            {
                inputLine.lineTo (in[(size_t) i]);
                reductionBand.lineTo (in[(size_t) i]);
            }
            inputArea.lineTo (in[(size_t) i]);
            outputArea.lineTo (x, levelY (output));
        }
        for (auto* area : { &inputArea, &outputArea })
        {
            area->lineTo (px + pw, py + ph);
            area->closeSubPath();
        }
        // The lower edge is added from right to left, so the outline runs round the band instead
        // of crossing over itself.
        for (int i = historyLength - 1; i >= 0; --i)
            reductionBand.lineTo (lower[(size_t) i]);
        reductionBand.closeSubPath();

        g.setColour (juce::Colour (0xff6b6b6b));
        g.fillPath (inputArea);
        g.setColour (juce::Colour (0xffc9c9c9).withAlpha (0.85f));
        g.fillPath (outputArea);
        g.setColour (juce::Colour (0xffff8a1e).withAlpha (0.95f));
        g.fillPath (reductionBand);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.strokePath (inputLine, juce::PathStrokeType (1.0f));

        g.setColour (juce::Colour (0xffffd000).withAlpha (dragging ? 1.0f : 0.9f));
        g.drawLine (px, lineY, px + pw, lineY, 1.2f);
        g.fillRect (juce::Rectangle<float> (5.0f, 7.0f).withCentre ({ px + 2.5f, lineY }));
    }

    // The label sits 12 pixels above the line and is held inside the plot; at 0 dB it therefore
    // covers the line.
    const float labelY = juce::jmax (py, juce::jmin (py + ph - 11.0f, lineY - 12.0f));
    g.setColour (juce::Colour (0xffe8dcc4));
    g.setFont (juce::Font (h <= 51.0f ? 8.0f : 9.0f));
    g.drawText ("THR " + juce::String (threshold, 1) + " dB", juce::Rectangle<float> (px + 7.0f, labelY, 80.0f, 11.0f),
                juce::Justification::centredLeft, false);
    if (h > 51.0f)
    {
        g.setColour (juce::Colour (0xff8f8068));
        g.drawText ("0", juce::Rectangle<float> (px + pw - 14.0f, py, 13.0f, 10.0f), juce::Justification::centredRight, false);
        g.drawText ("-60", juce::Rectangle<float> (px + pw - 24.0f, py + ph - 10.0f, 23.0f, 10.0f),
                    juce::Justification::centredRight, false);
    }

    const float barW = juce::jmin (inner, 14.0f), barX = 4.0f + inner - barW;
    // Heights are whole numbers, so >= 52 here and > 51 below pick the same graphs: those with
    // room for the readout under the bar.
    const float barH = juce::jmax (0.0f, ph - (h >= 52.0f ? 12.0f : 0.0f));
    // The bar is full at 24 dB, so a reduction of -6 fills its top quarter.
    const float reduction = juce::jlimit (0.0f, 24.0f, -newestReduction());
    g.setColour (juce::Colour (0xff0b0906));
    g.fillRect (barX, 4.0f, barW, barH);
    g.setColour (juce::Colour (0xffff8a1e));
    g.fillRect (barX, 4.0f, barW, barH * reduction / 24.0f);
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillRect (barX, 4.0f + barH * juce::jlimit (0.0f, 24.0f, -grHold) / 24.0f, barW, 1.0f);
    if (h > 51.0f)
    {
        g.setColour (juce::Colour (0xffe8dcc4));
        g.setFont (juce::Font (8.5f));
        // An exact 0 is passed as plain 0, since negating it would give a negative zero.
        g.drawText (juce::String (reduction > 0.0f ? -reduction : 0.0f, 1), juce::Rectangle<float> (barX - 6.0f, 4.0f + barH + 1.0f, barW + 12.0f, 11.0f),
                    juce::Justification::centred, false);
    }

    g.setColour (juce::Colour (0xff3a3a3a));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
}
