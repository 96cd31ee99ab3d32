#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/editor/DesignAreaClip.h"

#include <cmath>
#include <vector>

namespace
{
const juce::Colour lime (0xffb4ff43);
const juce::Colour outsideDesign (0xff0d0b08);

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

/** A finite value, else the fallback: play positions and overviews may come from a broken state. */
float displayValue (double value, float fallback) noexcept
{
    return std::isfinite (value) ? (float) value : fallback;
}

/** A pulsing row's glow: its strip's outline grown by `expansion` design units, with rounded
    corners, a pixel thickness growing with the pulse. */
struct RowGlow
{
    static constexpr float expansion = 1.5f, corner = 8.0f, restThickness = 2.0f, pulseThickness = 2.5f;
};

/** What a lane draws: its rectangle and, right of it, the number of a bar line at its right edge. */
juce::Rectangle<float> laneExtent (int row) noexcept
{
    const auto lane = EditorLayout::laneRect (row);
    return lane.withWidth (lane.getWidth() + 26.0f);
}

/** The visible part of a lane's clip: width v starting at t. */
struct ClipView
{
    float t = 0.0f, v = 1.0f;
    juce::Rectangle<float> lane;

    float x (float p) const noexcept { return lane.getX() + (p - t) * lane.getWidth() / v; }
};
} // namespace

bool VantrelAudioProcessorEditor::needsPainting (juce::Graphics& g, float s, juce::Rectangle<float> design, float margin) noexcept
{
    return g.clipRegionIntersects (DesignAreaClip::pixelArea (s, design, margin));
}

void VantrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (getWidth() != layoutWidth || getHeight() != layoutHeight)
        resized();
    else
        rebuildScaledBackground();

    g.fillAll (outsideDesign);
    const auto f = frame();
    const float s = f.scale;

    // The cached artwork goes down at whole pixels: a fractional offset would resample every
    // pixel of it on every repaint.
    if (scaledBackground.isValid() && scaledBackground.getBounds() == f.scaledArtworkSize())
        g.drawImageAt (scaledBackground, juce::roundToInt (f.offsetX), juce::roundToInt (f.offsetY));
    g.addTransform (juce::AffineTransform::translation (f.offsetX, f.offsetY));
    if (scaledBackground.isValid() && scaledBackground.getBounds() != f.scaledArtworkSize())
        g.drawImage (scaledBackground, juce::Rectangle<float> (WindowScale::designWidth * s, WindowScale::designHeight * s));
    else if (! scaledBackground.isValid() && backgroundImage.isValid())
        g.drawImage (backgroundImage, juce::Rectangle<float> (WindowScale::designWidth * s, WindowScale::designHeight * s));

    paintBouncePlates (g);
    paintRowFrames (g, s);
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        if (DesignAreaClip clip (g, s, laneExtent (r), 2.0f); clip)
            paintLane (g, s, r);
    if (DesignAreaClip clip (g, s, { 272.0f, 10.0f, 656.0f, 40.0f }, 2.0f); clip)
        paintInfoBox (g, s);
}

void VantrelAudioProcessorEditor::paintRowFrames (juce::Graphics& g, float s)
{
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        const auto row = (size_t) r;
        const auto strip = EditorLayout::rowStrip (r);
        DesignAreaClip clip (g, s, strip, 8.0f);   // the glow reaches a few pixels out
        if (! clip)
            continue;
        const auto scaled = [s] (juce::Rectangle<float> d) { return d.transformedBy (juce::AffineTransform::scale (s)); };
        const float pulse = rowActivity.pulse[row];
        if (pulse >= 0.015f)
        {
            const float alpha = 0.3f * pulse + 0.1f + 0.06f * (0.5f + 0.5f * std::sin ((float) r + glowPhase));
            g.setColour (rowPaintColours[row].brighter (0.3f).withAlpha (alpha));
            g.drawRoundedRectangle (scaled (strip.expanded (RowGlow::expansion)), RowGlow::corner * s,
                                    RowGlow::pulseThickness * pulse + RowGlow::restThickness);
        }
        if (r != selectedRow && rowSelected[row])
        {
            g.setColour (juce::Colour (0xff7df3ff).withAlpha (0.9f));
            g.drawRoundedRectangle (scaled (strip.expanded (2.0f)), 8.0f * s, juce::jmax (2.4f * s, 2.0f));
        }
        if (r == selectedRow)
        {
            g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.95f));
            g.drawRoundedRectangle (scaled (strip.expanded (2.0f)), 8.0f * s, juce::jmax (2.6f * s, 2.0f));
        }
    }
}

juce::RectangleList<int> VantrelAudioProcessorEditor::glowRingArea (int row) const
{
    const auto f = frame();
    const auto ring = (EditorLayout::rowStrip (row).expanded (RowGlow::expansion) * f.scale).translated (f.offsetX, f.offsetY);
    // Half the thickest stroke and a pixel of antialiasing either side of the outline; each
    // corner's arc stays within a square of the corner's size.
    const float w = 0.5f * (RowGlow::restThickness + RowGlow::pulseThickness) + 1.0f;
    const float corner = RowGlow::corner * f.scale + 2.0f * w;
    const auto outer = ring.expanded (w);
    juce::RectangleList<int> area;
    for (const auto& band : { outer.withHeight (2.0f * w), outer.withTop (outer.getBottom() - 2.0f * w),
                              outer.withWidth (2.0f * w), outer.withLeft (outer.getRight() - 2.0f * w),
                              outer.withSize (corner, corner), outer.withLeft (outer.getRight() - corner).withHeight (corner),
                              outer.withTop (outer.getBottom() - corner).withWidth (corner),
                              outer.withLeft (outer.getRight() - corner).withTop (outer.getBottom() - corner) })
        area.add (band.getSmallestIntegerContainer());
    return area;
}

void VantrelAudioProcessorEditor::paintLane (juce::Graphics& g, float s, int r)
{
    const auto row = (size_t) r;
    const bool selected = r == selectedRow;
    const auto& W = selected ? selectedWaveform : rowWaveforms[row];
    const int c = rowChannel[row];
    ClipView view;
    view.lane = EditorLayout::laneRect (r).transformedBy (juce::AffineTransform::scale (s));
    const auto lane = view.lane;

    if (W.frames <= 0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.setFont (boldFont (juce::jmax (8.0f, 10.0f * s)));
        g.drawText ("NO SAMPLE", lane, juce::Justification::centred, false);
        return;
    }

    if (selected)
    {
        view.v = 1.0f / juce::jlimit (1.0f, 8.0f, displayValue (waveZoom, 1.0f));
        view.t = juce::jlimit (0.0f, 1.0f - view.v, displayValue (zoomCentre, 0.5f) - view.v / 2.0f);
    }
    const float t = view.t, v = view.v;
    const float alphaScale = selected ? 1.0f : 0.6f;

    // Beat grid: only the lines inside the visible window are visited, whatever the loop length.
    const auto info = processor.getLaneInfo (c);
    const int bars = info.hasSample && info.loopBars >= 1 ? juce::jmin (info.loopBars, 4096) : 1;
    const double beats = 4.0 * bars;
    const double pxPerBeat = lane.getWidth() / v / beats;
    int h = 1;
    for (int cand : { 32, 16, 8, 4, 2 })
        if (pxPerBeat >= 7.0 * cand)
        {
            h = cand;
            break;
        }
    if (pxPerBeat < 14.0)
        h = 1;
    const double N = std::round (h * beats);
    const auto first = (juce::int64) juce::jmax (0.0, std::floor (N * t) - 1.0);
    const auto last = (juce::int64) juce::jmin (std::ceil (N * (t + v)) + 1.0, N);
    const bool barNumbers = 4.0 * pxPerBeat >= 26.0 && bars > 1;
    for (auto j = first; j <= last; ++j)
    {
        const bool barLine = j % (4 * h) == 0;
        const bool beatLine = ! barLine && j % h == 0;
        if (beatLine && pxPerBeat < 5.0)
            continue;
        const double x = lane.getX() + ((double) j / h / beats - t) * lane.getWidth() / v;
        if (x < lane.getX() - 0.5 || x > lane.getRight() + 0.5)
            continue;
        juce::Colour colour;
        if (barLine)
            colour = juce::Colour (0xffffd84a).withAlpha (0.6f * alphaScale);
        else if (beatLine)
            colour = juce::Colour (0xff6fe3ff).withAlpha (0.34f * alphaScale);
        else if (h >= 2 && j % (h / 2) == 0)
            colour = juce::Colours::white.withAlpha (0.2f * alphaScale);
        else
            colour = juce::Colours::white.withAlpha (0.11f * alphaScale);
        g.setColour (colour);
        g.drawVerticalLine ((int) x, lane.getY() + 1.0f, lane.getBottom() - 1.0f);
        if (barLine && barNumbers)
        {
            g.setColour (juce::Colour (0xffffd84a).withAlpha (0.85f * alphaScale));
            g.setFont (boldFont (juce::jmax (8.0f, 9.0f * s)));
            g.drawText (juce::String (j / (4 * h) + 1),
                        juce::Rectangle<float> ((float) x + 2.0f, lane.getY() + 1.0f, 22.0f * s, 11.0f * s),
                        juce::Justification::centredLeft, true);
        }
    }

    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (lane.withHeight (0.32f * lane.getHeight()));
        const bool gesture = moveDrag || waveDragMode != 0 || selectingDrag;
        const float xp = view.x (pressPosition);
        if (pressPosition >= 0.0f && gesture && xp >= lane.getX() && xp <= lane.getRight())
        {
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.fillRect (xp - 0.75f, lane.getY() + 1.0f, 1.5f, lane.getHeight() - 2.0f);
            g.setColour (lime.withAlpha (0.9f));
            g.fillRect (xp - 3.0f, lane.getY() + 1.0f, 6.0f, 3.0f);
            g.fillRect (xp - 3.0f, lane.getBottom() - 4.0f, 6.0f, 3.0f);
        }
    }

    // The waveform: a vertical segment per pixel column from the 512-column overview. The
    // segments are a column apart and at least a column wide, so together they are the area
    // between the top and bottom envelopes, filled as one outline: far cheaper than stroking
    // every segment, which matters as every playing row repaints 30 times a second.
    const int n = juce::jmax (64, (int) lane.getWidth());
    const float mid = lane.getCentreY();
    const float halfWidth = 0.5f * juce::jmax (1.1f * s, 1.0f);
    std::vector<juce::Point<float>> lower ((size_t) n);
    juce::Path wave;
    wave.preallocateSpace (n * 6 + 12);
    for (int k = 0; k < n; ++k)
    {
        const float u = ((float) k * v / (float) (n - 1) + t) * 511.0f;
        const int i = juce::jlimit (0, 511, (int) u);
        const int i2 = juce::jmin (i + 1, 511);
        const float fr = u - (float) i;
        const float hi = juce::jlimit (-1.0f, 1.0f, W.overviewMax[(size_t) i] + (W.overviewMax[(size_t) i2] - W.overviewMax[(size_t) i]) * fr);
        const float lo = juce::jlimit (-1.0f, 1.0f, W.overviewMin[(size_t) i] + (W.overviewMin[(size_t) i2] - W.overviewMin[(size_t) i]) * fr);
        const float xk = lane.getX() + (float) k * lane.getWidth() / (float) (n - 1);
        const juce::Point<float> top (xk, mid - hi * 0.45f * lane.getHeight());
        lower[(size_t) k] = { xk, mid - lo * 0.45f * lane.getHeight() - 0.6f };
        if (k == 0)
            wave.startNewSubPath (top.translated (-halfWidth, 0.0f));
        wave.lineTo (top);
    }
    wave.lineTo (lower.back().translated (halfWidth, 0.0f).withY (wave.getCurrentPosition().y));
    wave.lineTo (lower.back().translated (halfWidth, 0.0f));
    for (auto p = lower.rbegin(); p != lower.rend(); ++p)
        wave.lineTo (*p);
    wave.lineTo (lower.front().translated (-halfWidth, 0.0f));
    wave.closeSubPath();
    g.setColour (rowPaintColours[row].withAlpha (selected ? 1.0f : 0.8f));
    g.fillPath (wave);

    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (lane.toNearestInt());
        const float ts = juce::jlimit (0.0f, 1.0f, W.trimStart), te = juce::jlimit (ts, 1.0f, W.trimEnd);
        g.setColour (juce::Colours::black.withAlpha (0.58f));
        g.fillRect (lane.getX(), lane.getY(), juce::jmax (0.0f, view.x (ts) - lane.getX()), lane.getHeight());
        g.fillRect (view.x (te), lane.getY(), juce::jmax (0.0f, lane.getRight() - view.x (te)), lane.getHeight());
        const bool trimmedStart = ts > 0.0005f, trimmedEnd = te < 0.9995f;
        if (trimmedStart || trimmedEnd || selected)
        {
            g.setColour (lime.withAlpha (selected ? 1.0f : 0.6f));
            g.drawVerticalLine ((int) view.x (ts), lane.getY(), lane.getBottom());
            g.drawVerticalLine ((int) view.x (te), lane.getY(), lane.getBottom());
        }
        const float hh = juce::jmin (22.0f * s, lane.getHeight() / 2.0f);
        const auto drawTrimHandle = [&] (float x, bool atEnd) {
            const juce::Rectangle<float> handle (atEnd ? x - 5.0f * s : x, mid - hh / 2.0f, 5.0f * s, hh);
            g.setColour (lime.withAlpha (selected ? 0.95f : 0.55f));
            g.fillRoundedRectangle (handle, 1.5f * s);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawLine (handle.getCentreX(), handle.getY() + 3.0f * s, handle.getCentreX(), handle.getBottom() - 3.0f * s);
        };
        if (trimmedStart)
            drawTrimHandle (view.x (ts), false);
        if (trimmedEnd)
            drawTrimHandle (view.x (te), true);

        if (selected)
        {
            if (selectionStart >= 0.0f && selectionEnd >= 0.0f)
            {
                const float a = juce::jmin (selectionStart, selectionEnd), b = juce::jmax (selectionStart, selectionEnd);
                g.setColour (juce::Colours::yellow.withAlpha (0.2f));
                g.fillRect (view.x (a), lane.getY(), (b - a) * lane.getWidth() / v, lane.getHeight());
                g.setColour (juce::Colours::yellow);
                g.drawVerticalLine ((int) view.x (a), lane.getY(), lane.getBottom());
                g.drawVerticalLine ((int) view.x (b), lane.getY(), lane.getBottom());
            }
            if (laneMessage.isNotEmpty() && laneMessageUntil > juce::Time::getMillisecondCounter())
            {
                const juce::Rectangle<float> box (lane.getCentreX() - 70.0f * s, lane.getY() + 2.0f * s, 140.0f * s, 16.0f * s);
                g.setColour (juce::Colours::black.withAlpha (0.65f));
                g.fillRoundedRectangle (box, 3.0f * s);
                g.setColour (juce::Colour (0xffffe14a));
                g.setFont (boldFont (juce::jmax (9.0f, 12.0f * s)));
                g.drawText (laneMessage, box, juce::Justification::centred, true);
            }
            const float fadeIn = (float) fadeInDial.getValue(), fadeOut = (float) fadeOutDial.getValue();
            const bool fadeInActive = fadeInDial.isMouseOverOrDragging() || waveDragMode == 1;
            const bool fadeOutActive = fadeOutDial.isMouseOverOrDragging() || waveDragMode == 2;
            const bool active = fadeInActive || fadeOutActive;
            const bool repeat = processor.isLaneRepeatEnabled (c);
            const float span = juce::jmax (te - ts, 0.001f);
            if (repeat)
            {
                const float x0 = view.x (ts), x1 = view.x (te);
                g.setColour (lime.withAlpha (waveDragMode >= 3 && waveDragMode <= 5 ? 0.18f : 0.1f));
                g.fillRect (x0, lane.getY(), x1 - x0, lane.getHeight());
                const juce::Rectangle<float> bar (x0, lane.getY() + s, x1 - x0, 10.0f * s);
                g.setGradientFill (juce::ColourGradient::vertical (lime.brighter (0.2f), bar.getY(), lime.darker (0.2f), bar.getBottom()));
                g.fillRoundedRectangle (bar, 2.0f);
                g.setColour (lime);
                for (float edge : { x0, x1 })
                {
                    g.fillRect (edge - 1.0f, lane.getY(), 2.0f, lane.getHeight());
                    g.fillRoundedRectangle (edge - 3.0f * s, lane.getY() + s, 6.0f * s, 10.0f * s, 2.0f);
                }
            }
            if (fadeIn > 0.0005f || fadeOut > 0.0005f || active || repeat)
            {
                const float top = lane.getY() + 6.0f * s, bottom = lane.getBottom() - 4.0f * s;
                juce::Path line, area;
                area.startNewSubPath (lane.getX(), bottom);
                for (int l = 0; l <= 240; ++l)
                {
                    const float x = lane.getX() + (float) l * lane.getWidth() / 240.0f;
                    const float w = ((float) l * v / 240.0f + t - ts) / span;
                    const float gIn = fadeIn > 0.0005f ? juce::jlimit (0.0f, 1.0f, w / fadeIn) : 1.0f;
                    const float gOut = fadeOut > 0.0005f ? juce::jlimit (0.0f, 1.0f, (1.0f - w) / fadeOut) : 1.0f;
                    const float gain = w >= 0.0f && w <= 1.0f ? juce::jmin (gIn, gOut) : 0.0f;
                    const float y = bottom - (bottom - top) * gain;
                    if (l == 0)
                        line.startNewSubPath (x, y);
                    else
                        line.lineTo (x, y);
                    area.lineTo (x, y);
                }
                area.lineTo (lane.getRight(), bottom);
                area.closeSubPath();
                g.setColour (juce::Colour (0xffff9a1f).withAlpha (active ? 0.3f : 0.16f));
                g.fillPath (area);
                g.setColour (juce::Colours::cyan.withAlpha (active ? 1.0f : 0.75f));
                g.strokePath (line, juce::PathStrokeType (active ? 2.2f : 1.4f));

                g.setFont (boldFont (juce::jmax (8.0f, 9.5f * s)));
                g.setColour (juce::Colours::white.withAlpha (active ? 1.0f : 0.85f));
                if (fadeIn > 0.0005f || fadeInActive)
                    g.drawText ("FADE IN " + juce::String (juce::roundToInt (100.0f * fadeIn)) + "%",
                                juce::Rectangle<float> (lane.getX() + 6.0f, lane.getBottom() - 13.0f * s, 90.0f * s, 11.0f * s),
                                juce::Justification::centredLeft, true);
                if (fadeOut > 0.0005f || fadeOutActive)
                    g.drawText ("FADE OUT " + juce::String (juce::roundToInt (100.0f * fadeOut)) + "%",
                                juce::Rectangle<float> (lane.getRight() - 96.0f * s, lane.getBottom() - 13.0f * s, 90.0f * s, 11.0f * s),
                                juce::Justification::centredRight, true);

                const float d = 4.0f * s;
                const auto handle = [&] (float x, juce::Colour colour, bool handleActive) {
                    const juce::Point<float> centre (x, top);
                    g.setColour (colour.withAlpha (handleActive ? 0.45f : 0.25f));
                    g.fillEllipse (juce::Rectangle<float> (2.8f * d, 2.8f * d).withCentre (centre));
                    g.setColour (colour);
                    g.fillEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (centre));
                    g.setColour (juce::Colours::white);
                    g.drawEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (centre), 1.0f);
                };
                handle (view.x (ts + span * fadeIn), juce::Colours::cyan, fadeInActive);
                handle (view.x (te - span * fadeOut), juce::Colour (0xffff287b), fadeOutActive);
            }
            g.setColour (juce::Colours::cyan.withAlpha (0.9f));
            for (float p : processor.getLaneCuts (c))
                if (std::isfinite (p))
                    g.drawVerticalLine ((int) view.x (p), lane.getY() + 2.0f, lane.getBottom() - 2.0f);
        }
    }

    const float pos = selected ? displayValue (W.playPosition, -1.0f)
                               : (isValidLane (c) ? displayValue (processor.playPosition[(size_t) c].load (std::memory_order_relaxed), -1.0f) : -1.0f);
    const float shown = juce::jmin (pos, 1.0f);
    if (pos >= 0.0f && t <= shown && shown <= t + v)
    {
        g.setColour (selected ? juce::Colours::yellow : juce::Colours::white.withAlpha (0.85f));
        g.drawVerticalLine ((int) view.x (shown), lane.getY(), lane.getBottom());
    }

    if (selected)
    {
        g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.85f));
        g.drawRoundedRectangle (lane.expanded (0.5f), 4.0f, 1.4f);
    }
}

void VantrelAudioProcessorEditor::paintInfoBox (juce::Graphics& g, float s)
{
    const int row = juce::jlimit (0, 8, selectedRow);
    const int c = rowChannel[(size_t) row];
    const auto info = processor.getLaneInfo (c);
    const auto drawInfoItem = [&] (const juce::String& label, const juce::String& value, float x, float width, juce::Colour valueColour) {
        g.setColour (juce::Colour (0xffa890d8));
        g.setFont (boldFont (juce::jmax (7.0f, 9.0f * s)));
        // Squeezed rather than cut where the small window's minimum font is wider than the field.
        g.drawFittedText (label, juce::Rectangle<float> (x * s, 13.0f * s, width * s, 12.0f * s).toNearestInt(),
                          juce::Justification::centredLeft, 1, 0.5f);
        g.setColour (valueColour);
        g.setFont (boldFont (juce::jmax (9.0f, 12.5f * s)));
        g.drawFittedText (value, juce::Rectangle<float> (x * s, 26.0f * s, width * s, 22.0f * s).toNearestInt(),
                          juce::Justification::centredLeft, 1);
    };
    const juce::Colour ink (0xfff0e8ff);
    juce::String name = selectedWaveform.name;
    if (name.isEmpty())
        name = processor.getLaneSampleName (c);
    const bool loop = info.hasSample && info.isLoop;
    const juce::String key = processor.getLaneKeyText (c);
    const double hostBpm = processor.hostBpm.load();
    drawInfoItem ("ACTIVE CHANNEL", rows[(size_t) row].nameLabel.getText(), 282, 84, rowPaintColours[(size_t) row].darker (0.25f));
    drawInfoItem ("SAMPLE", name.isEmpty() ? "NO SAMPLE LOADED" : name, 372, 232, ink);
    drawInfoItem ("BARS", loop && info.loopBars > 0 ? juce::String (info.loopBars) : "-", 610, 44, ink);
    drawInfoItem ("FILE BPM", loop && info.fileBpm > 0.0 && std::isfinite (info.fileBpm)
                                  ? juce::String (info.fileBpm, 1) + "  >  " + juce::String (std::isfinite (hostBpm) ? hostBpm : 0.0, 1)
                                  : "-", 658, 124, ink);
    drawInfoItem ("LENGTH", info.hasSample ? juce::String (info.lengthSeconds, 2) + " s" : "-", 786, 66, ink);
    drawInfoItem ("KEY", key.isNotEmpty() ? key : "-", 856, 66, ink);
}

//==============================================================================
void VantrelAudioProcessorEditor::paintBouncePlates (juce::Graphics& g)
{
    if (! generateBounce.isMoving() || ! plateImages[0].isValid() || ! plateImages[6].isValid())
        return;

    const float s = designScale();
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (s));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto& b = generateBounce;
    const float p0 = b.s0.pos, p1 = b.s1.pos, p2 = b.s2.pos, p3 = b.s3.pos;
    float blink = 0.0f;
    if (b.blinkClock < 0.18f)
    {
        const float u = b.blinkClock / 0.18f;
        blink = u < 0.4f ? u / 0.4f : 1.0f - (u - 0.4f) / 0.6f;
    }

    const auto drawEyelids = [&] (const juce::AffineTransform& T, std::initializer_list<juce::Rectangle<float>> ovals) {
        if (blink <= 0.01f)
            return;
        juce::Graphics::ScopedSaveState lids (g);
        g.addTransform (T);
        for (const auto& o : ovals)
        {
            juce::Graphics::ScopedSaveState one (g);
            juce::Path eye;
            eye.addEllipse (o.expanded (0.6f));
            g.reduceClipRegion (eye);
            const float ly = o.getY() + o.getHeight() * (0.15f + 0.85f * blink);
            g.setColour (juce::Colour (0xfffbe4b4));
            g.fillRect (o.getX() - 2.0f, o.getY() - 2.0f, o.getWidth() + 4.0f, ly - o.getY() + 2.0f);
            juce::Path lid;
            lid.startNewSubPath (o.getX() - 1.0f, ly);
            lid.quadraticTo (o.getCentreX(), ly + 2.2f * blink, o.getRight() + 1.0f, ly);
            g.setColour (juce::Colour (0xff1a0d10));
            g.strokePath (lid, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    };
    const auto drawSparks = [&] (juce::Point<float> centre, float strength, float baseAngle) {
        if (b.sparkClock >= 0.5f)
            return;
        const float e = 2.0f * b.sparkClock, fade = 1.0f - e;
        const float a = fade * fade * juce::jlimit (0.0f, 1.0f, strength);
        const float r1 = 30.0f * e + 6.0f, r2 = 7.0f * fade + r1 + 2.0f;
        for (int i = 0; i < 7; ++i)
        {
            const float angle = baseAngle + 0.55f * (float) i;
            const juce::Point<float> dir (std::cos (angle), std::sin (angle));
            g.setColour (juce::Colour (i % 2 == 0 ? 0xffff9628 : 0xffffe25a).withAlpha (a));
            g.drawLine ({ centre + dir * r1, centre + dir * r2 }, 2.2f);
        }
        const float m = e + 0.4f;
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.8f * a * fade)));
        g.fillEllipse (centre.x - 9.0f * m, centre.y - 5.0f * m, 18.0f * m, 10.0f * m);
    };
    const auto draw = [&] (int image, float x, float y, const juce::AffineTransform& T) {
        if (plateImages[(size_t) image].isValid())
            g.drawImageTransformed (plateImages[(size_t) image], juce::AffineTransform::translation (x, y).followedBy (T));
    };

    {
        juce::Graphics::ScopedSaveState plate (g);
        g.reduceClipRegion (1536, 147, 211, 204);
        draw (0, 1536, 147, {});
        const float f = 0.5f * p0 + p1;
        const auto Th = juce::AffineTransform::scale (1.0f + 0.04f * f, 1.0f - 0.06f * f, 1650.0f, 325.0f)
                            .rotated (0.01f * p1 - 0.03f * p0, 1650.0f, 325.0f)
                            .translated (0.0f, juce::jmax (5.0f * f, -0.6f));
        draw (1, 1585, 187, Th);
        drawEyelids (Th, { { 1631.5f, 264.5f, 15.5f, 25.0f }, { 1651.5f, 262.5f, 15.5f, 25.0f } });
        draw (3, 1570, 306, juce::AffineTransform::scale (1.0f, 1.0f - 0.13f * juce::jmax (p0, 0.0f), 1602.0f, 346.0f));
        draw (2, 1540, 272, juce::AffineTransform::rotation (0.025f * p0, 1575.0f, 300.0f).translated (0.0f, 4.6f * p0));
        drawSparks ({ 1604.0f, 314.0f }, 0.9f * b.strength, 3.6f);
    }
    {
        juce::Graphics::ScopedSaveState plate (g);
        g.reduceClipRegion (8, 652, 207, 234);
        draw (4, 8, 652, {});
        const auto Tb = juce::AffineTransform::scale (1.0f + 0.03f * p3, 1.0f - 0.055f * p3, 80.0f, 822.0f)
                            .translated (0.0f, juce::jmax (5.0f * p3, -0.6f));
        draw (6, 14, 692, Tb);
        drawEyelids (Tb, { { 84.5f, 759.0f, 12.5f, 23.0f }, { 107.0f, 758.0f, 12.5f, 23.0f } });
        draw (5, 125, 700, juce::AffineTransform::rotation (-0.17f * p2, 140.0f, 838.0f).translated (0.0f, 9.0f * p2));
        drawSparks ({ 147.0f, 836.0f }, b.strength, 3.4f);
    }
}
