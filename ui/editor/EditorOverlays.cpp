/*
 * Paints what lies above the child components: drag feedback, the logo, moving sprites, peak
 * readouts and the master meter. advanceSprites takes one snapshot of beat and time, stores it in
 * spriteBeat and spriteSeconds, and returns the areas to repaint; the paint then reads that
 * snapshot so its poses match those areas. While spriteSeconds is negative, live values are used
 * instead. The readouts and the meter have key or segment methods that describe what would be
 * drawn, so two descriptions can be compared to find a visible change. Those methods must be kept
 * in step with their paint methods.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/Painting.h"
#include "ui/editor/DesignAreaClip.h"

#include <cmath>

namespace
{
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// Using floor keeps the result at 0 or above for negative input: -0.25 gives 0.75. Beats with a
// phase offset subtracted therefore still work.
float fractionalPart (float x) noexcept { return x - std::floor (x); }

/** A sprite's pose at a time and beat: the image's pixels to the design's pixels (scaled by s, at
    the design's origin), and its opacity. */
struct SpritePose
{
    juce::AffineTransform transform;
    float alpha = 1.0f;
};

// The motion is a pure function of time, beat and index, so painting and area calculation get the
// same pose from the same inputs. The image must be valid, because its width and height are
// divisors.
SpritePose spritePose (const EditorArtwork::SpriteSpec& sp, const juce::Image& image, float s, float t, float beat)
{
    const float n = (float) sp.index;
    float f = 1.0f, r = 0.0f, dx = 0.0f, dy = 0.0f, a = 1.0f;
    if (sp.kind <= 1)
    {
        const float w0 = sp.kind == 1 ? 0.5f : 0.0f;
        // The hop is 1 at its start and decays by a cube, starting 0.05 beat later per index and
        // half a beat later for kind 1. For kind 0, index 4 at beat 0.7, the fraction is 0.5 and
        // the hop 0.125.
        const float hop = std::pow (1.0f - fractionalPart (beat - (0.05f * n + w0)), 3.0f);
        r = 0.02f * std::sin (0.9f * n + 2.0f * t);
        // The minus sign makes the hop go up, as y grows downwards.
        dy = -(0.9f * std::sin (2.6f * t - 0.7f * n + (sp.kind == 1 ? 2.2f : 0.0f)) + 1.3f * hop);
    }
    else if (sp.kind == 2)
    {
        const float p = 1.7f * n;
        // Size and opacity share one sine, so a star is brightest when largest: the factor runs
        // from 0.78 to 1.22 and the alpha from 0.64 to 1.
        f = 1.0f + 0.22f * std::sin (2.6f * t + p);
        r = 0.35f * std::sin (0.8f * t + p);
        dx = 0.8f * std::sin (0.9f * t + p);
        dy = 0.8f * std::cos (1.1f * t + p);
        a = 0.82f + 0.18f * std::sin (2.6f * t + p);
    }
    else
    {
        const float p = 2.3f * n;
        f = 1.0f + 0.035f * std::sin (1.3f * t + p);
        r = 0.025f * std::sin (0.9f * t + p);
        dx = 2.2f * std::sin (0.7f * t + p);
        dy = 1.8f * std::cos (1.1f * t + p);
    }
    const float px = (sp.x + sp.w / 2.0f) * s;
    // Stars turn and grow about their centre; the other kinds pivot on the middle of their bottom
    // edge, as if standing there.
    const float py = (sp.kind == 2 ? sp.y + sp.h / 2.0f : sp.y + sp.h) * s;
    // The order matters: the image is first brought to its design size and place, then rotated and
    // scaled about the pivot, and the drift comes last so the pivot need not follow it. Dividing
    // by the image's own size lets a pre-scaled sprite and the original land on the same
    // rectangle.
    return { juce::AffineTransform::scale (sp.w * s / (float) image.getWidth(), sp.h * s / (float) image.getHeight())
                 .translated (sp.x * s, sp.y * s)
                 .rotated (r, px, py)
                 .scaled (f, f, px, py)
                 .translated (dx * s, dy * s),
             juce::jlimit (0.0f, 1.0f, a) };
}

/** Master ring segment i of 36 at scale s where its artwork was laid out: it is drawn 176 design
    units higher. */
juce::Path ringSegmentArc (int i, float s)
{
    // The ring spans 270 degrees, from -135 to +135 clockwise from the top, so a segment takes 7.5
    // degrees. Segment 0 runs from -135 to -127.5, less 0.012 radians at either end, which leaves
    // the gaps.
    const float a0 = -2.3561945f + (float) i * 4.712389f / 36.0f;
    const float a1 = -2.3561945f + (float) (i + 1) * 4.712389f / 36.0f;
    juce::Path arc;
    arc.addCentredArc (1649.0f * s, 612.0f * s, 49.8f * s, 49.8f * s, 0.0f, a0 + 0.012f, a1 - 0.012f, true);
    return arc;
}

/** A drag label box at the mouse: dark fill, outline and text in the gesture's colour. */
void drawDragLabel (juce::Graphics& g, juce::Point<float> mouse, float width, const juce::String& text, juce::Colour colour)
{
    // The offsets and sizes are in window pixels, so the label keeps its size at every window
    // scale.
    const juce::Rectangle<float> box (mouse.x + 12.0f, mouse.y + 6.0f, width, 18.0f);
    g.setColour (juce::Colour (0xe00b0f18));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 5.0f, 1.2f);
    g.setFont (boldFont (10.5f));
    g.drawText (text, box.toNearestInt(), juce::Justification::centred, true);
}
} // namespace

juce::Colour VantrelAudioProcessorEditor::meterColour (float q) noexcept
{
    // The limits are exclusive. On the ring, which passes (i + 1) / 36, the colour changes at the
    // 25th segment (0.694) and again at the 33rd (0.917).
    return juce::Colour (q > 0.9f ? 0xffee4a22 : q > 0.68f ? 0xfff19538 : 0xffffc44a);
}

void VantrelAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (notice.isVisible() || updateBanner.isVisible())
        return;

    const auto f = frame();
    const float s = f.scale;
    // Must come before the translation below: the drag overlays add the offset themselves, because
    // the mouse position they use is in window pixels.
    paintDragOverlays (g, s, { f.offsetX, f.offsetY });

    const float beat = paintedBeat();
    // With a snapshot in place the swell already recorded is drawn, the same one whose change
    // asked for the repaint.
    if (logoImage.isValid() && g.clipRegionIntersects (f.enclosing (0.0f, 0.0f, 262.0f, 144.0f)))
        paintLogo (g, f, spriteSeconds >= 0.0 ? logoSwellShown : logoSwell (beat));

    // From here on drawing starts at the design's origin, so the calls below get the scale but no
    // offset.
    g.addTransform (juce::AffineTransform::translation (f.offsetX, f.offsetY));
    if (scaledBackground.isValid())
        paintSprites (g, s, beat);
    if (! mixer.isVisible())
        paintPeakReadouts (g, s);
    // The clip object lives to the end of this block, so the ring and the bars are both drawn
    // under it and the old clip returns after them.
    if (DesignAreaClip clip (g, s, masterMeterArea, 2.0f); clip)
    {
        if (needsPainting (g, s, masterRingArea, 2.0f))
            paintMasterRing (g, s);
        if (needsPainting (g, s, masterBarsArea, 2.0f))
            paintMasterBars (g, s);
    }
}

void VantrelAudioProcessorEditor::paintDragOverlays (juce::Graphics& g, float s, juce::Point<float> offset)
{
    if (mixer.isVisible())
        return;
    const auto stripAt = [&] (int row) {
        // The strip starts one unit above the row's top and is a full pitch high, so neighbouring
        // strips meet: row 2 covers 257 to 313.
        return juce::Rectangle<float> (offset.x + 12.0f * s, offset.y + (145.0f + EditorLayout::rowPitch * (float) row) * s,
                                       1508.0f * s, 56.0f * s);
    };
    if (draggedRow >= 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRoundedRectangle (stripAt (draggedRow), 6.0f);
        // Hovering over the dragged row itself, or over no row, is not a move: no insertion line
        // is drawn and the label keeps its prompt.
        const bool moving = dropRow >= 0 && dropRow != draggedRow;
        const juce::Colour green (0xff59f0a0);
        if (moving)
        {
            // A row moved down lands below the target and one moved up lands above it, so the line
            // goes to that side. From row 1 to row 3 it is at 146 + 168 + 55 = 369; from row 3 to
            // row 1 at 146 + 56 - 1 = 201.
            const float e = draggedRow < dropRow ? 55.0f : -1.0f;
            g.setColour (green);
            g.fillRect (offset.x + 12.0f * s, offset.y + (146.0f + EditorLayout::rowPitch * (float) dropRow + e) * s - 2.0f, 1508.0f * s, 4.0f);
        }
        drawDragLabel (g, rowDragMouse, 120.0f, moving ? "MOVE TO ROW " + juce::String (dropRow + 1) : "DROP ON A ROW", green);
    }
    if (laneEditing.laneDragSource >= 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        const juce::Colour amber (0xffffa028);
        if (laneEditing.laneDragTarget >= 0)
        {
            const auto strip = stripAt (laneEditing.laneDragTarget);
            g.setColour (amber.withAlpha (0.16f));
            g.fillRoundedRectangle (strip, 6.0f);
            g.setColour (amber);
            g.drawRoundedRectangle (strip.reduced (1.0f), 6.0f, 2.0f);
        }
        drawDragLabel (g, laneEditing.laneDragMouse, 112.0f,
                       laneEditing.laneDragTarget < 0 ? "DROP ON A CHANNEL" : laneEditing.laneDragMix ? "MIX HERE" : "COPY HERE", amber);
    }
}

float VantrelAudioProcessorEditor::paintedBeat() const noexcept
{
    if (spriteSeconds >= 0.0)
        return spriteBeat;
    const float rawBeat = processor.beatPhase.load (std::memory_order_relaxed);
    // A non-finite beat would spread through the sines and powers into the transforms; -1 keeps
    // them finite and has the fraction 0, like any whole beat.
    return std::isfinite (rawBeat) ? rawBeat : -1.0f;
}

juce::Rectangle<int> VantrelAudioProcessorEditor::logoFrameBounds (int swell) const noexcept
{
    const auto f = frame();
    const auto& base = scaledLogo.isValid() ? scaledLogo : logoImage;
    // The swell is extra width in pixels, and the height follows from the aspect ratio. A 262 x
    // 144 base with swell 3 becomes 265 x 146. The centre stays at 131, 72, the middle of the 262
    // x 144 logo area, so growth is even on both sides. The base must have a width above 0.
    const int w = base.getWidth() + juce::jmax (0, swell);
    const int h = juce::jmax (1, juce::roundToInt ((float) base.getHeight() * (float) w / (float) base.getWidth()));
    return { juce::roundToInt (f.offsetX + 131.0f * f.scale - 0.5f * (float) w), juce::roundToInt (f.offsetY + 72.0f * f.scale - 0.5f * (float) h), w, h };
}

juce::Rectangle<int> VantrelAudioProcessorEditor::logoCover() const noexcept
{
    // Drawn last and opaque: what it covers shows nothing drawn before it.
    if (notice.isVisible() || updateBanner.isVisible() || ! logoImage.isValid() || logoImage.getFormat() != juce::Image::RGB)
        return {};
    const auto f = frame();
    const auto& base = scaledLogo.isValid() ? scaledLogo : logoImage;
    const auto logo = base.getBounds() + juce::Point<int> (juce::roundToInt (f.offsetX), juce::roundToInt (f.offsetY));
    // Mirrors paintLogo, which clips the swollen picture to the resting logo's rectangle; a larger
    // cover would claim pixels the logo never paints.
    return logo.getIntersection (logoFrameBounds (spriteSeconds >= 0.0 ? logoSwellShown : logoSwell (paintedBeat())));
}

void VantrelAudioProcessorEditor::paintLogo (juce::Graphics& g, const EditorLayout::Frame& f, int swell)
{
    // The logo at a whole-pixel swell, made once from the artwork at full quality and then copied.
    const auto& base = scaledLogo.isValid() ? scaledLogo : logoImage;
    const auto bounds = logoFrameBounds (swell);
    // The key is the swell alone although the bounds also depend on the window's scale, so cached
    // frames hold for one scale.
    auto& image = logoFrames[juce::jmax (0, swell)];
    if (! image.isValid())
        image = logoImage.rescaled (bounds.getWidth(), bounds.getHeight(), juce::Graphics::highResamplingQuality);
    const int left = juce::roundToInt (f.offsetX), top = juce::roundToInt (f.offsetY);
    juce::Graphics::ScopedSaveState state (g);
    // The swollen picture is cut to the resting size, so the logo seems to grow inside a fixed
    // window and its edges don't spill over the surroundings.
    g.reduceClipRegion (juce::Rectangle<int> (left, top, base.getWidth(), base.getHeight()));
    g.drawImageAt (image, bounds.getX(), bounds.getY());
}

int VantrelAudioProcessorEditor::logoSwell (float beat) const noexcept
{
    const float k = std::pow (1.0f - fractionalPart (beat), 3.0f);
    // Rounding to whole pixels keeps the number of cached frames small. At scale 1 the full swell
    // is 0.012 * 262 = 3.144, so 3 pixels on the beat, 1 a quarter beat later (1.33) and 0 at the
    // half beat (0.39).
    return juce::roundToInt (0.012f * k * 262.0f * frame().scale);
}

void VantrelAudioProcessorEditor::paintSprites (juce::Graphics& g, float s, float beat)
{
    // The snapshot's time is used when there is one; a fresh clock reading could move a sprite
    // outside the area that was invalidated for it.
    const float t = (float) (spriteSeconds >= 0.0 ? spriteSeconds : ControlPainting::animationSeconds());
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    for (size_t k = 0; k < EditorArtwork::sprites.size(); ++k)
    {
        if (! spriteShows (k))
            continue;
        const auto& sp = EditorArtwork::sprites[k];
        const auto& image = scaledSprites[k].isValid() ? scaledSprites[k] : spriteImages[k];
        const auto pose = spritePose (sp, image, s, t, beat);
        // Clipped to the sprite first: the renderer builds its mask from the whole clip region,
        // and draws every pixel of it; a scaled sprite's outline spares most of its empty ones.
        juce::Graphics::ScopedSaveState one (g);
        if (scaledSprites[k].isValid())
            g.reduceClipRegion (spriteOutlines[k].pixelBands (pose.transform));
        else
            g.reduceClipRegion (spriteArea (k, image, pose.transform));
        // The sprite misses this repaint, so the costly resampled draw is left out.
        if (g.isClipEmpty())
            continue;
        g.setOpacity (pose.alpha);
        g.drawImageTransformed (image, pose.transform);
    }
}

juce::Rectangle<int> VantrelAudioProcessorEditor::spritePixelArea (size_t k, double seconds, float beat) const
{
    if (k >= EditorArtwork::sprites.size() || ! spriteShows (k))
        return {};
    const auto f = frame();
    const auto& image = scaledSprites[k].isValid() ? scaledSprites[k] : spriteImages[k];
    const auto pose = spritePose (EditorArtwork::sprites[k], image, f.scale, (float) seconds, beat);
    // paintSprites gets the offset from the graphics transform; here it is added to the pose, so
    // the area comes out in component pixels.
    return spriteArea (k, image, pose.transform.translated (f.offsetX, f.offsetY));
}

juce::Rectangle<int> VantrelAudioProcessorEditor::spriteArea (size_t k, const juce::Image& image, const juce::AffineTransform& transform) const
{
    // The visible part of a scaled sprite; the whole picture of another, two pixels around for
    // the resampling's reach at its edges.
    if (scaledSprites[k].isValid())
        return spriteOutlines[k].pixelArea (transform);
    return image.getBounds().toFloat().transformedBy (transform).getSmallestIntegerContainer().expanded (2);
}

juce::RectangleList<int> VantrelAudioProcessorEditor::advanceSprites()
{
    const float rawBeat = processor.beatPhase.load (std::memory_order_relaxed);
    // The snapshot is stored before anything is measured, because the calls below and the next
    // paint must work from the same beat and time.
    spriteBeat = std::isfinite (rawBeat) ? rawBeat : -1.0f;
    spriteSeconds = ControlPainting::animationSeconds();

    juce::RectangleList<int> areas;
    if (logoImage.isValid())
        if (const int swell = logoSwell (spriteBeat); swell != logoSwellShown)
        {
            logoSwellShown = swell;
            areas.add (frame().enclosing (0.0f, 0.0f, 262.0f, 144.0f));
        }
    for (size_t k = 0; k < EditorArtwork::sprites.size(); ++k)
    {
        const auto now = spritePixelArea (k, spriteSeconds, spriteBeat);
        // Just a sprite that was and stays hidden is skipped. One whose area is unchanged is still
        // repainted, since its opacity or its pose within those pixels may differ. One that has
        // just been hidden has an empty new area, and its old area clears it.
        if (now == spriteAreaShown[k] && now.isEmpty())
            continue;
        // A moving sprite is repainted where it was and where it goes.
        areas.add (spriteAreaShown[k]);
        areas.add (now);
        spriteAreaShown[k] = now;
    }
    return areas;
}

bool VantrelAudioProcessorEditor::spriteShows (size_t k) const noexcept
{
    // There is no range check here, so k must be below the size of the sprite table.
    const auto& sp = EditorArtwork::sprites[k];
    if (! spriteImages[k].isValid() || ! scaledBackground.isValid())
        return false;
    // With a logo image, the title letters and the sprites that start inside the 262 x 144 logo
    // area are left out, as the logo takes their place.
    if (logoImage.isValid() && (sp.kind <= 1 || (sp.x < 262.0f && sp.y < 144.0f)))
        return false;
    // An open FX panel hides the sprites that start in the lower right of the design, which would
    // otherwise be drawn over it.
    return ! (fxPanel.isVisible() && sp.x >= 1520.0f && sp.y >= 500.0f);
}

void VantrelAudioProcessorEditor::paintPeakReadouts (juce::Graphics& g, float s)
{
    for (int i = 0; i < EditorLayout::rowCount; ++i)
    {
        const int c = rowChannel[(size_t) i];
        // A row with a channel outside 0 to 9 reads as silence and shows -inf, without touching
        // the meter array.
        const float v = c >= 0 && c <= 9 ? EditorMeters::sanitiseLevel (processor.meters.peakHold[(size_t) c].load (std::memory_order_relaxed)) : 0.0f;
        const float dB = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -100.0f) : -100.0f;
        const auto colour = rowPaintColours[(size_t) i];
        const float y = 180.0f + EditorLayout::rowPitch * (float) i;
        DesignAreaClip clip (g, s, { 294.0f, y, 60.0f, 18.0f }, 1.0f);
        if (! clip)
            continue;
        const auto box = juce::Rectangle<float> (294.0f, y, 60.0f, 18.0f) * s;
        // Above 0 dB the box is filled with the row's colour and the text turns dark; the inner
        // outline then gets alpha 0, as it would not fit the filled box.
        const bool clipped = dB > 0.0f;
        g.setColour (clipped ? colour : juce::Colour (0xff120d1c));
        g.fillRoundedRectangle (box, 5.0f * s);
        g.setColour (juce::Colour (0xff05030a));
        g.drawRoundedRectangle (box, 5.0f * s, 1.4f * s);
        g.setColour (colour.withAlpha (clipped ? 0.0f : 0.7f));
        g.drawRoundedRectangle (juce::Rectangle<float> (295.5f, y + 1.5f, 57.0f, 15.0f) * s, 4.0f * s, s);
        g.setFont (boldFont (10.8f * s));
        g.setColour (clipped ? juce::Colour (0xff0b0907) : colour.brighter (0.25f));
        g.drawText (peakText (v), box, juce::Justification::centred, false);
    }
}

juce::String VantrelAudioProcessorEditor::peakReadoutKey (int row) const
{
    const int c = row >= 0 && row < EditorLayout::rowCount ? rowChannel[(size_t) row] : -1;
    const float v = c >= 0 && c <= 9 ? EditorMeters::sanitiseLevel (processor.meters.peakHold[(size_t) c].load (std::memory_order_relaxed)) : 0.0f;
    // Holds what decides the readout's text and fill, so equal keys mean the same picture as long
    // as the row's colour stays. A level of 0.5 gives -6.0 and a level of 2 gives 6.0! with the
    // mark for the clipped look.
    return peakText (v) + (v > 1.0f ? "!" : "");
}

// The meter is drawn 176 design units above where its artwork was laid out (the paint moves it up).
const juce::Rectangle<float> VantrelAudioProcessorEditor::masterMeterArea { 1586.0f, 376.0f, 162.0f, 130.0f };
// After the move up the ring's centre is at 1649, 436. Radius 49.8 plus half the 2.4 stroke
// reaches 51, so the ring spans 1598 to 1700 across and this rectangle leaves one unit around it.
const juce::Rectangle<float> VantrelAudioProcessorEditor::masterRingArea { 1597.0f, 384.0f, 104.0f, 104.0f };
// The bars' frame is 32 x 102 at 1708, 390 after the move up, so this too leaves one unit for the
// outline.
const juce::Rectangle<float> VantrelAudioProcessorEditor::masterBarsArea { 1707.0f, 389.0f, 34.0f, 104.0f };

VantrelAudioProcessorEditor::RingSegments VantrelAudioProcessorEditor::masterRingSegments() const noexcept
{
    // A segment is lit from half a segment below its top; the peak marks an unlit one.
    const float L = juce::jmax (master.smooth[0], master.smooth[1]);
    const float P = juce::jmax (master.peak[0], master.peak[1]);
    // A peak of 0.02 or less gives -1, which matches no segment, so silence shows no mark.
    const int peakSegment = P > 0.02f ? (int) std::floor (36.0f * P) : -1;
    RingSegments segments {};
    for (size_t i = 0; i < segments.size(); ++i)
    {
        // The constant is 1/72, half a segment: a level of 0.5 lights segments 0 to 17.
        const bool lit = L >= (float) (i + 1) / 36.0f - 0.013888889f;
        // The clip flag is combined with the look instead of replacing it, so the last segment
        // stays lit or dim while its colour changes.
        segments[i] = (juce::uint8) ((lit ? ringLit : (int) i == peakSegment ? ringPeak : ringDim)
                                     | (i == 35 && master.clipTicks > 0 ? ringClip : 0));
    }
    return segments;
}

juce::RectangleList<int> VantrelAudioProcessorEditor::masterRingRepaintArea (const RingSegments& shown, const RingSegments& now) const
{
    const auto f = frame();
    juce::RectangleList<int> area;
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != shown[i])
            // Half the stroke and a pixel and a half of smoothing around the arc's control points.
            area.add (ringSegmentArc ((int) i, f.scale).getBounds().expanded (1.2f * f.scale + 1.5f)
                          .translated (f.offsetX, f.offsetY - 176.0f * f.scale).getSmallestIntegerContainer());
    return area;
}

// Packs into one string what paintMasterBars varies by: clip light, lit bars and peak mark per
// side, and the number with its warning mark. With both levels at 0.5, both peaks at 0.75, peakDb
// -6 and no clip it reads 0/11:16/11:16/-6.0.
juce::String VantrelAudioProcessorEditor::masterBarsKey() const
{
    juce::String key;
    key << (master.clipTicks > 0 ? 1 : 0);
    for (size_t side = 0; side < 2; ++side)
    {
        int lit = 0;
        for (int j = 1; j <= 22; ++j)
            lit += master.level[side] >= (float) j / 22.0f - 0.022727273f ? 1 : 0;
        // A peak of exactly 1 gives 22, one past the top bar, so the index is limited to 21.
        key << "/" << lit << ":" << (master.peak[side] > 0.02f ? juce::jlimit (0, 21, (int) std::floor (22.0f * master.peak[side])) : -1);
    }
    key << "/" << (master.peakDb <= -99.0f ? juce::String ("-inf") : juce::String (master.peakDb, 1)) << (master.peakDb >= -0.05f ? "!" : "");
    return key;
}

juce::String VantrelAudioProcessorEditor::peakText (float linear)
{
    const float v = EditorMeters::sanitiseLevel (linear);
    const float dB = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -100.0f) : -100.0f;
    // Silence is floored to -100 dB above, so it falls under this limit and shows as -inf rather
    // than a number.
    return dB <= -99.0f ? juce::String ("-inf") : juce::String (dB, 1);
}

void VantrelAudioProcessorEditor::paintMasterRing (juce::Graphics& g, float s)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, -176.0f * s));
    const auto segments = masterRingSegments();
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const int look = segments[i];
        // The clip colour replaces the last segment's own before the lit or dim choice, so an
        // unlit one shows it faintly.
        const auto colour = (look & ringClip) != 0 ? juce::Colour (0xffee4a22) : meterColour ((float) (i + 1) / 36.0f);
        g.setColour ((look & ringLit) != 0 ? colour : (look & ringPeak) != 0 ? juce::Colour (0xffe8dcff) : colour.withAlpha (0.13f));
        // Half of this 2.4 stroke is the 1.2 that masterRingRepaintArea adds around an arc; change
        // them together.
        g.strokePath (ringSegmentArc ((int) i, s), juce::PathStrokeType (2.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }
}

void VantrelAudioProcessorEditor::paintMasterBars (juce::Graphics& g, float s)
{
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, -176.0f * s));

    const auto frameBox = juce::Rectangle<float> (1708.0f, 566.0f, 32.0f, 102.0f) * s;
    g.setColour (juce::Colour (0xff0b0907));
    g.fillRoundedRectangle (frameBox, 3.0f * s);
    g.setColour (juce::Colour (0xff6b5028));
    g.drawRoundedRectangle (frameBox, 3.0f * s, s);

    // The 22 bars share the 64 units between 636 and 572, about 2.91 each. Bar 1 is at the bottom,
    // and 0.7 taken off above and below leaves the gaps.
    const float pitch = (636.0f - 572.0f) / 22.0f;
    for (size_t side = 0; side < 2; ++side)
    {
        const float x = side == 0 ? 1711.5f : 1725.0f;
        const int peakMark = juce::jlimit (0, 21, (int) std::floor (22.0f * master.peak[side]));
        for (int j = 1; j <= 22; ++j)
        {
            const float q = (float) j / 22.0f;
            juce::Colour colour = meterColour (q);
            if (j == 22 && master.clipTicks > 0)
                colour = juce::Colour (0xffee4a22);
            // The constant is 1/44, half a bar, as in masterBarsKey. The peak mark is chosen among
            // unlit bars alone, so it vanishes once the level reaches it; j counts from 1 and
            // peakMark from 0, hence j - 1.
            if (master.level[side] < q - 0.022727273f)
                colour = j - 1 == peakMark && master.peak[side] > 0.02f ? juce::Colour (0xffe8dcff) : colour.withAlpha (0.12f);
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (x, 636.0f - pitch * (float) j + 0.7f, 11.0f, pitch - 1.4f) * s);
        }
    }

    // The number turns red from -0.05 dB, about where one decimal place starts to read as zero.
    g.setColour (juce::Colour (master.peakDb >= -0.05f ? 0xffee4a22 : 0xffffc44a));
    g.setFont (boldFont (10.5f * s));
    g.drawText (master.peakDb <= -99.0f ? juce::String ("-inf") : juce::String (master.peakDb, 1),
                juce::Rectangle<float> (1708.0f, 641.0f, 32.0f, 13.0f) * s, juce::Justification::centred, false);
    g.setColour (juce::Colour (0xffc9a86a));
    g.setFont (boldFont (7.5f * s));
    g.drawText ("PEAK dB", juce::Rectangle<float> (1708.0f, 654.0f, 32.0f, 10.0f) * s, juce::Justification::centred, false);
}
