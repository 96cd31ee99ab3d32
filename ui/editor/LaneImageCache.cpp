/*
 * Draws a lane's still picture and keeps one rendered image per row, so that a repaint with
 * nothing changed is a plain image copy. LaneImageCache::draw compares the row's stored frame,
 * look and waveform with those passed in. On a difference it renders through LaneLook::draw into
 * the row's image and stores all three as the new key; either way it then copies the image to the
 * context. LaneLook::draw layers the helpers from back to front: grid, snap marker, waveform,
 * trims, then the selected lane's overlays. The helpers called after the waveform rely on the clip
 * to the lane that is set there.
 */
#include "ui/editor/LaneImageCache.h"

#include "ui/controls/WindowScale.h"

#include <cmath>

namespace
{
const juce::Colour lime (0xffb4ff43);

juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

/** A bar number right of a bar line at the lane's right edge reaches this far (design units). */
constexpr float barNumberReach = 26.0f;

// Of the frame count only its being above zero matters, since that alone chooses between the
// picture and NO SAMPLE. The overviews are compared by content, so a fresh copy of the same clip
// does not cause a new render.
bool sameStill (const LaneWaveform& a, const LaneWaveform& b) noexcept
{
    return (a.frames > 0) == (b.frames > 0) && a.trimStart == b.trimStart && a.trimEnd == b.trimEnd
           && a.overviewMin == b.overviewMin && a.overviewMax == b.overviewMax;
}

// The offsets count as well as the scale: a shift by part of a pixel can leave the image size
// alone and still change how edges are smoothed.
bool sameFrame (const EditorLayout::Frame& a, const EditorLayout::Frame& b) noexcept
{
    return a.scale == b.scale && a.offsetX == b.offsetX && a.offsetY == b.offsetY;
}

void drawBeatGrid (juce::Graphics& g, const LaneLook& look)
{
    // Only the lines inside the visible window are visited, whatever the loop length.
    const auto lane = look.lane;
    const float t = look.t, v = look.v, s = look.s;
    const float alphaScale = look.selected ? 1.0f : 0.6f;
    const double beats = 4.0 * look.bars;
    // The width of one beat at the current zoom. A lane 800 pixels wide showing all of a one-bar
    // clip gives 800 / 1 / 4 = 200.
    const double pxPerBeat = lane.getWidth() / v / beats;
    int h = 1;
    // Picks the finest division of a beat whose lines stay at least 7 pixels apart. At 200 pixels
    // a beat, 32 would need 224 and fails, 16 needs 112 and fits, so h is 16.
    for (int cand : { 32, 16, 8, 4, 2 })
        if (pxPerBeat >= 7.0 * cand)
        {
            h = cand;
            break;
        }
    if (pxPerBeat < 14.0)
        h = 1;
    // Lines are numbered from 0 at the clip's start to N at its end, h to the beat: 16 * 4 = 64
    // for one bar.
    const double N = std::round (h * beats);
    // One spare line is taken on each side against rounding, and the x test in the loop drops what
    // falls outside. With N = 64, t = 0.5 and v = 0.25 the loop runs from 31 to 49.
    const auto first = (juce::int64) juce::jmax (0.0, std::floor (N * t) - 1.0);
    const auto last = (juce::int64) juce::jmin (std::ceil (N * (t + v)) + 1.0, N);
    // Numbers need bars at least 26 pixels wide to have room, and a single bar needs no number.
    const bool barNumbers = 4.0 * pxPerBeat >= 26.0 && look.bars > 1;
    for (auto j = first; j <= last; ++j)
    {
        const bool barLine = j % (4 * h) == 0;
        const bool beatLine = ! barLine && j % h == 0;
        // Below 5 pixels a beat h is 1, so skipping the beat lines leaves just the bar lines.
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
        if (barLine && barNumbers && (double) j < N)   // the loop's end line starts no bar
        {
            g.setColour (juce::Colour (0xffffd84a).withAlpha (0.85f * alphaScale));
            g.setFont (boldFont (juce::jmax (8.0f, 9.0f * s)));
            g.drawText (juce::String (j / (4 * h) + 1),
                        juce::Rectangle<float> ((float) x + 2.0f, lane.getY() + 1.0f, 22.0f * s, 11.0f * s),
                        juce::Justification::centredLeft, true);
        }
    }
}

void drawWaveform (juce::Graphics& g, const LaneLook& look, const LaneWaveform& W)
{
    // A vertical segment per pixel column from the 512-column overview. The segments are a column
    // apart and at least a column wide, so together they are the area between the top and bottom
    // envelopes, filled as one outline: far cheaper than stroking every segment.
    const auto lane = look.lane;
    const float t = look.t, v = look.v;
    // One column per whole pixel of width, but at least 64, which also keeps the divisions by n -
    // 1 away from zero.
    const int n = juce::jmax (64, (int) lane.getWidth());
    const float mid = lane.getCentreY();
    const float halfWidth = 0.5f * juce::jmax (1.1f * look.s, 1.0f);
    std::vector<juce::Point<float>> lower ((size_t) n);
    juce::Path wave;
    wave.preallocateSpace (n * 6 + 12);
    for (int k = 0; k < n; ++k)
    {
        // Maps the column to a fractional overview index, blended below between its two
        // neighbours. With n = 801, v = 0.5 and t = 0.25, column 400 is at clip position 0.5, so u
        // is 255.5 and the value lies halfway between entries 255 and 256.
        const float u = ((float) k * v / (float) (n - 1) + t) * 511.0f;
        const int i = juce::jlimit (0, 511, (int) u);
        // At the clip's last column both indices are 511, so the blend reads nothing past the
        // overview's end.
        const int i2 = juce::jmin (i + 1, 511);
        const float fr = u - (float) i;
        const float hi = juce::jlimit (-1.0f, 1.0f, W.overviewMax[(size_t) i] + (W.overviewMax[(size_t) i2] - W.overviewMax[(size_t) i]) * fr);
        const float lo = juce::jlimit (-1.0f, 1.0f, W.overviewMin[(size_t) i] + (W.overviewMin[(size_t) i2] - W.overviewMin[(size_t) i]) * fr);
        const float xk = lane.getX() + (float) k * lane.getWidth() / (float) (n - 1);
        const juce::Point<float> top (xk, mid - hi * 0.45f * lane.getHeight());
        // Kept for the way back, as the outline runs along the top from left to right and then
        // along the bottom from right to left. The 0.6 pixel lift keeps a thin band visible in
        // silence, where top and bottom would otherwise coincide and fill no area.
        lower[(size_t) k] = { xk, mid - lo * 0.45f * lane.getHeight() - 0.6f };
        if (k == 0)
            wave.startNewSubPath (top.translated (-halfWidth, 0.0f));
        wave.lineTo (top);
    }
    // The right end cap starts level with the last top point, which is still the path's current
    // position here, so nothing may be added to the path between the loop and this line. Both caps
    // reach half a segment's width past the outer columns.
    wave.lineTo (lower.back().translated (halfWidth, 0.0f).withY (wave.getCurrentPosition().y));
    wave.lineTo (lower.back().translated (halfWidth, 0.0f));
    for (auto p = lower.rbegin(); p != lower.rend(); ++p)
        wave.lineTo (*p);
    wave.lineTo (lower.front().translated (-halfWidth, 0.0f));
    wave.closeSubPath();
    g.setColour (look.colour.withAlpha (look.selected ? 1.0f : 0.8f));
    g.fillPath (wave);
}

// Darkens what lies outside the trims, then draws their lines and handles. Expects 0 <= ts <= te
// <= 1, as LaneLook::draw clamps them, and its clip, since a zoomed view can put either trim well
// outside the lane.
void drawTrims (juce::Graphics& g, const LaneLook& look, float ts, float te)
{
    const auto lane = look.lane;
    const float s = look.s;
    g.setColour (juce::Colours::black.withAlpha (0.58f));
    // When the view begins after the trim start the width would be negative, so it is held at zero
    // and nothing is shaded.
    g.fillRect (lane.getX(), lane.getY(), juce::jmax (0.0f, look.x (ts) - lane.getX()), lane.getHeight());
    g.fillRect (look.x (te), lane.getY(), juce::jmax (0.0f, lane.getRight() - look.x (te)), lane.getHeight());
    // A trim within 0.0005 of the clip's end counts as untrimmed and gets no handle.
    const bool trimmedStart = ts > 0.0005f, trimmedEnd = te < 0.9995f;
    if (trimmedStart || trimmedEnd || look.selected)
    {
        g.setColour (lime.withAlpha (look.selected ? 1.0f : 0.6f));
        g.drawVerticalLine ((int) look.x (ts), lane.getY(), lane.getBottom());
        g.drawVerticalLine ((int) look.x (te), lane.getY(), lane.getBottom());
    }
    const float hh = juce::jmin (22.0f * s, lane.getHeight() / 2.0f);
    const auto drawTrimHandle = [&] (float x, bool atEnd) {
        // The start handle extends right from its trim and the end handle left, so both lie inside
        // the kept part.
        const juce::Rectangle<float> handle (atEnd ? x - 5.0f * s : x, lane.getCentreY() - hh / 2.0f, 5.0f * s, hh);
        g.setColour (lime.withAlpha (look.selected ? 0.95f : 0.55f));
        g.fillRoundedRectangle (handle, 1.5f * s);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (handle.getCentreX(), handle.getY() + 3.0f * s, handle.getCentreX(), handle.getBottom() - 3.0f * s);
    };
    if (trimmedStart)
        drawTrimHandle (look.x (ts), false);
    if (trimmedEnd)
        drawTrimHandle (look.x (te), true);
}

// Tints the part between the trims, with a bar along the top and a grip at each edge. The tint is
// stronger while waveDragMode is 3, 4 or 5.
void drawRepeatRegion (juce::Graphics& g, const LaneLook& look, float ts, float te)
{
    const auto lane = look.lane;
    const float s = look.s;
    const float x0 = look.x (ts), x1 = look.x (te);
    g.setColour (lime.withAlpha (look.waveDragMode >= 3 && look.waveDragMode <= 5 ? 0.18f : 0.1f));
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

// Draws the gain curve over the trimmed part, the percentages and the two round handles. fadeIn
// and fadeOut are fractions of the trimmed length, not of the whole clip.
void drawFades (juce::Graphics& g, const LaneLook& look, float ts, float te)
{
    const auto lane = look.lane;
    const float s = look.s, t = look.t, v = look.v;
    const float fadeIn = look.fadeIn, fadeOut = look.fadeOut;
    const bool active = look.fadeInActive || look.fadeOutActive;
    // The floor avoids a division by zero when both trims meet.
    const float span = juce::jmax (te - ts, 0.001f);
    const float top = lane.getY() + 6.0f * s, bottom = lane.getBottom() - 4.0f * s;
    juce::Path line, area;
    area.startNewSubPath (lane.getX(), bottom);
    // Samples the curve at 241 points across the lane, whatever its width, building the line and
    // the filled area under it together.
    for (int l = 0; l <= 240; ++l)
    {
        const float x = lane.getX() + (float) l * lane.getWidth() / 240.0f;
        // w runs from 0 at the trim start to 1 at the trim end. With t = 0, v = 1, ts = 0.2 and te
        // = 0.7, point 60 is at 0.25, so w is 0.05 / 0.5 = 0.1; a fadeIn of 0.25 then gives a gain
        // of 0.4.
        const float w = ((float) l * v / 240.0f + t - ts) / span;
        const float gIn = fadeIn > 0.0005f ? juce::jlimit (0.0f, 1.0f, w / fadeIn) : 1.0f;
        const float gOut = fadeOut > 0.0005f ? juce::jlimit (0.0f, 1.0f, (1.0f - w) / fadeOut) : 1.0f;
        // Where the fades overlap the lower gain wins, and outside the trims the curve lies on the
        // floor.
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
    // A label also shows at 0% while its fade is active, so a drag that starts from no fade has a
    // readout.
    if (fadeIn > 0.0005f || look.fadeInActive)
        g.drawText ("FADE IN " + juce::String (juce::roundToInt (100.0f * fadeIn)) + "%",
                    juce::Rectangle<float> (lane.getX() + 6.0f, lane.getBottom() - 13.0f * s, 90.0f * s, 11.0f * s),
                    juce::Justification::centredLeft, true);
    if (fadeOut > 0.0005f || look.fadeOutActive)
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
    // Each handle sits where its fade meets full gain, hence at the top of the curve. With ts =
    // 0.2, a span of 0.5 and fadeIn 0.25 that is 0.325; a fade of zero puts it on the trim itself.
    handle (look.x (ts + span * fadeIn), juce::Colours::cyan, look.fadeInActive);
    handle (look.x (te - span * fadeOut), juce::Colour (0xffff287b), look.fadeOutActive);
}

/** What only the selected lane shows over its trims: selection, message, repeat, fades, cuts. */
void drawSelectedOverlays (juce::Graphics& g, const LaneLook& look, float ts, float te)
{
    const auto lane = look.lane;
    const float s = look.s;
    if (look.selectionStart >= 0.0f && look.selectionEnd >= 0.0f)
    {
        // The two ends may come in either order, as in a selection dragged leftwards, and a
        // negative end means no selection.
        const float a = juce::jmin (look.selectionStart, look.selectionEnd), b = juce::jmax (look.selectionStart, look.selectionEnd);
        g.setColour (juce::Colours::yellow.withAlpha (0.2f));
        g.fillRect (look.x (a), lane.getY(), (b - a) * lane.getWidth() / look.v, lane.getHeight());
        g.setColour (juce::Colours::yellow);
        g.drawVerticalLine ((int) look.x (a), lane.getY(), lane.getBottom());
        g.drawVerticalLine ((int) look.x (b), lane.getY(), lane.getBottom());
    }
    if (look.message.isNotEmpty())
    {
        const juce::Rectangle<float> box (lane.getCentreX() - 70.0f * s, lane.getY() + 2.0f * s, 140.0f * s, 16.0f * s);
        g.setColour (juce::Colours::black.withAlpha (0.65f));
        g.fillRoundedRectangle (box, 3.0f * s);
        g.setColour (juce::Colour (0xffffe14a));
        g.setFont (boldFont (juce::jmax (9.0f, 12.0f * s)));
        g.drawText (look.message, box, juce::Justification::centred, true);
    }
    if (look.repeat)
        drawRepeatRegion (g, look, ts, te);
    // A repeat brings up the fade curve and handles even when both fades are zero.
    if (look.fadeIn > 0.0005f || look.fadeOut > 0.0005f || look.fadeInActive || look.fadeOutActive || look.repeat)
        drawFades (g, look, ts, te);
    g.setColour (juce::Colours::cyan.withAlpha (0.9f));
    for (float p : look.cuts)
        if (std::isfinite (p))
            g.drawVerticalLine ((int) look.x (p), lane.getY() + 2.0f, lane.getBottom() - 2.0f);
}
} // namespace

// The cache redraws on this comparison, so a field that affects the picture has to be listed here,
// or a change to it leaves the old image on screen. Floats are compared exactly, so even a tiny
// movement counts.
bool LaneLook::operator== (const LaneLook& o) const noexcept
{
    return s == o.s && lane == o.lane && t == o.t && v == o.v && colour == o.colour && selected == o.selected
           && bars == o.bars && snapPosition == o.snapPosition && selectionStart == o.selectionStart
           && selectionEnd == o.selectionEnd && message == o.message && fadeIn == o.fadeIn && fadeOut == o.fadeOut
           && fadeInActive == o.fadeInActive && fadeOutActive == o.fadeOutActive && repeat == o.repeat
           && waveDragMode == o.waveDragMode && cuts == o.cuts;
}

// Draws from back to front, so the order of the calls decides what covers what. Without a sample
// it writes the notice and stops, so the later steps can count on a clip being there.
void LaneLook::draw (juce::Graphics& g, const LaneWaveform& W) const
{
    if (W.frames <= 0)
    {
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.setFont (boldFont (juce::jmax (8.0f, 10.0f * s)));
        g.drawText ("NO SAMPLE", lane, juce::Justification::centred, false);
        return;
    }

    drawBeatGrid (g, *this);
    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (lane.withHeight (0.32f * lane.getHeight()));
        const float xp = x (snapPosition);
        // A negative position hides the marker, and so does one scrolled out of the view. No clip
        // is set yet, so the bounds are tested here.
        if (snapPosition >= 0.0f && xp >= lane.getX() && xp <= lane.getRight())
        {
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.fillRect (xp - 0.75f, lane.getY() + 1.0f, 1.5f, lane.getHeight() - 2.0f);
            g.setColour (lime.withAlpha (0.9f));
            g.fillRect (xp - 3.0f, lane.getY() + 1.0f, 6.0f, 3.0f);
            g.fillRect (xp - 3.0f, lane.getBottom() - 4.0f, 6.0f, 3.0f);
        }
    }
    drawWaveform (g, *this, W);

    // Set only after the grid and the waveform, because bar numbers and the waveform's end caps
    // may reach past the lane. The saved state lifts the clip again on return.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (lane.toNearestInt());
    // The end is never let below the start: trims of 0.6 and 0.4 become 0.6 and 0.6, an empty
    // part, so later widths cannot turn negative.
    const float ts = juce::jlimit (0.0f, 1.0f, W.trimStart), te = juce::jlimit (ts, 1.0f, W.trimEnd);
    drawTrims (g, *this, ts, te);
    if (selected)
        drawSelectedOverlays (g, *this, ts, te);
}

juce::Rectangle<int> LaneImageCache::pixelArea (const EditorLayout::Frame& frame, int row) noexcept
{
    // Columns may spill a pixel either side of the lane, and a bar number right of it.
    const auto lane = EditorLayout::laneRect (row) * frame.scale;
    // Rounded outwards to whole pixels. A lane at x 15 and 150 wide after scaling by 1.5, with
    // offsetX 0.5, spans 13.5 to 206.5, so the area runs from 13 to 207.
    return juce::Rectangle<float> (lane.getX() - 2.0f, lane.getY() - 2.0f, lane.getWidth() + barNumberReach * frame.scale + 4.0f,
                                   lane.getHeight() + 4.0f)
        .translated (frame.offsetX, frame.offsetY)
        .getSmallestIntegerContainer();
}

bool LaneImageCache::draw (juce::Graphics& g, const EditorLayout::Frame& frame, int row, const LaneLook& look,
                           const LaneWaveform& waveform)
{
    // The small factor and the 0.001 margin absorb float rounding, so a window at exactly the
    // largest size or a pixel scale of almost 1 still uses the cache.
    if (row < 0 || row >= EditorLayout::rowCount || frame.scale > WindowScale::largest() * 1.001f
        || std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) > 0.001f)
        return false;

    auto& entry = entries[(size_t) row];
    const auto area = pixelArea (frame, row);
    if (! entry.image.isValid() || entry.image.getBounds() != area.withZeroOrigin() || ! sameFrame (entry.frame, frame)
        || entry.look != look || ! sameStill (entry.waveform, waveform))
    {
        // An image of the right size is used again, but cleared first: much of the picture is
        // translucent and would otherwise blend with the old one.
        if (entry.image.getBounds() == area.withZeroOrigin())
            entry.image.clear (entry.image.getBounds());
        else
            entry.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics target (entry.image);
            // The picture lands on the same sub-pixel positions as drawn straight into the window.
            target.addTransform (juce::AffineTransform::translation (frame.offsetX - (float) area.getX(),
                                                                    frame.offsetY - (float) area.getY()));
            look.draw (target, waveform);
        }
        // The key is stored along with the finished picture; all three parts have to be updated,
        // or the next call would render again or keep a stale image.
        entry.look = look;
        entry.waveform = waveform;
        entry.frame = frame;
        ++renders;
    }
    // Whole-pixel coordinates copy the image without resampling, so it stays as sharp as direct
    // drawing.
    g.drawImageAt (entry.image, area.getX(), area.getY());
    return true;
}

// Shares the cache's own test, so a caller's answer cannot drift from what makes the cache render.
bool LaneImageCache::sameStillPicture (const LaneWaveform& a, const LaneWaveform& b) noexcept
{
    return sameStill (a, b);
}
