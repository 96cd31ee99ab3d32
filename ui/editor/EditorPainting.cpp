/*
 * Paints the editor window from back to front: bars, artwork, bounce plates, row outlines, lanes,
 * then the info box. Geometry is given in design units, and frame() supplies the scale and offset
 * that turn them into window pixels. Some helpers expect the Graphics untranslated and others
 * already moved by that offset, so the order of steps in paint() matters. The area functions
 * (blinkArea, bounceRepaintArea, glowRingArea, rowFrameHollow) describe what the drawing functions
 * touch. When a shape, stroke or pose changes in one, its counterpart must change too, or stale
 * pixels stay on screen.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/Painting.h"
#include "ui/editor/DesignAreaClip.h"
#include "ui/editor/LaneImageCache.h"

#include <cmath>

namespace
{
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
    // Both in design units and multiplied by the scale at use. paintRowFrames draws with them and
    // glowRingArea computes the repaint area from them, so the two stay in step.
    static constexpr float expansion = 1.5f, corner = 8.0f;
};

/** The GENERATE plate's head and the hammer figure's body in a bounce's pose (design units). */
juce::AffineTransform headTransform (const GenerateBounce& b) noexcept
{
    // The first spring counts half, the second fully. With s0 at 1 and s1 at 0, f is 0.5: the head
    // is 2% wider, 3% lower, turned by -0.03 radians and moved 2.5 units down.
    const float f = 0.5f * b.s0.pos + b.s1.pos;
    // Scaling and rotation share the pivot (1650, 325), so that point moves by the final
    // translation alone. The jmax lets the head sink freely but rise by no more than 0.6 units.
    return juce::AffineTransform::scale (1.0f + 0.04f * f, 1.0f - 0.06f * f, 1650.0f, 325.0f)
        .rotated (0.01f * b.s1.pos - 0.03f * b.s0.pos, 1650.0f, 325.0f)
        .translated (0.0f, juce::jmax (5.0f * f, -0.6f));
}

// Squashes about (80, 822) without turning. A p3 of 1 gives 3% more width, 5.5% less height and a
// shift of 5 units down; a negative p3 stretches it upwards, with the rise again held to 0.6.
juce::AffineTransform bodyTransform (const GenerateBounce& b) noexcept
{
    const float p3 = b.s3.pos;
    return juce::AffineTransform::scale (1.0f + 0.03f * p3, 1.0f - 0.055f * p3, 80.0f, 822.0f).translated (0.0f, juce::jmax (5.0f * p3, -0.6f));
}

// Eye boxes of the unposed plates, in design units. blinkArea and drawEyelids put them through the
// same pose transform, so the lids and their repaint area move together.
const std::array<juce::Rectangle<float>, 2> headEyes { { { 1631.5f, 264.5f, 15.5f, 25.0f }, { 1651.5f, 262.5f, 15.5f, 25.0f } } };
const std::array<juce::Rectangle<float>, 2> bodyEyes { { { 84.5f, 759.0f, 12.5f, 23.0f }, { 107.0f, 758.0f, 12.5f, 23.0f } } };
} // namespace

// Returns window pixels for the current pose, so it has to be asked after the springs have moved.
// It covers the four eyes whether or not a blink is under way.
juce::RectangleList<int> VantrelAudioProcessorEditor::blinkArea() const
{
    const auto f = frame();
    const auto toPixels = juce::AffineTransform::scale (f.scale).translated (f.offsetX, f.offsetY);
    juce::RectangleList<int> area;
    // The pose comes first because its pivots are in design units; the step to pixels follows.
    // Swapping the two would turn and squash about the wrong points.
    for (auto [eyes, pose] : { std::pair { &headEyes, headTransform (generateBounce) }, std::pair { &bodyEyes, bodyTransform (generateBounce) } })
        for (const auto& eye : *eyes)
            // The lids stay within the eye grown by 0.6; two pixels more for the smoothing.
            area.add (eye.expanded (0.6f).transformedBy (pose.followedBy (toPixels)).getSmallestIntegerContainer().expanded (2));
    return area;
}

// The order s0 to s3 matters, as bounceRepaintArea compares this array element by element with the
// pose shown before.
std::array<float, 4> VantrelAudioProcessorEditor::bouncePose() const noexcept
{
    return { generateBounce.s0.pos, generateBounce.s1.pos, generateBounce.s2.pos, generateBounce.s3.pos };
}

// The arguments describe what is on screen, the members what is to be drawn next. The small blink
// area is enough when both match; a start, a stop, a new pose or live sparks needs both plates.
// The stop matters because paintBouncePlates then draws nothing and the artwork must come back.
juce::RectangleList<int> VantrelAudioProcessorEditor::bounceRepaintArea (bool wasMoving, const std::array<float, 4>& shownPose) const
{
    const bool moving = generateBounce.isMoving();
    if (! wasMoving && ! moving)
        return {};
    // Plates that were drawn and stay drawn in the same pose without sparks change only where
    // the eyelids go; drawn over the artwork or given back to it, they change all over.
    if (wasMoving && moving && shownPose == bouncePose() && generateBounce.sparkClock >= GenerateBounce::sparkDuration)
        return blinkArea();
    // These boxes are slightly larger than the clips in paintBouncePlates: the first spans x 1534
    // to 1750 around a clip of 1536 to 1747. Widening a clip there means widening the box here.
    const auto f = frame();
    juce::RectangleList<int> plates (f.enclosing (1534, 145, 216, 210));
    plates.add (f.enclosing (6, 650, 212, 240));
    return plates;
}

// Takes no offset, so the Graphics must already be translated to the design's origin.
bool VantrelAudioProcessorEditor::needsPainting (juce::Graphics& g, float s, juce::Rectangle<float> design, float margin) noexcept
{
    return g.clipRegionIntersects (DesignAreaClip::pixelArea (s, design, margin));
}

void VantrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The layout has to fit the present size before frame() is read below, since the rest of the
    // painting is placed by it.
    if (getWidth() != layoutWidth || getHeight() != layoutHeight)
        resized();
    else
        rebuildScaledBackground();

    const auto f = frame();
    const float s = f.scale;
    // Only the bars beside or below the design: the artwork covers the rest.
    {
        juce::RectangleList<int> bars (getLocalBounds());
        // Uses the same rounding and the same size test as the artwork drawing below; a difference
        // would leave a line of unpainted pixels between bar and artwork. Without artwork of the
        // right size the whole window is filled, and the fallback image goes on top.
        if (scaledBackground.isValid() && scaledBackground.getBounds() == f.scaledArtworkSize())
            bars.subtract (f.scaledArtworkSize().withPosition (juce::roundToInt (f.offsetX), juce::roundToInt (f.offsetY)));
        g.setColour (outsideDesign);
        for (const auto& bar : bars)
            if (g.clipRegionIntersects (bar))
                g.fillRect (bar);
    }

    // The cached artwork goes down at whole pixels: a fractional offset would resample every
    // pixel of it on every repaint. None goes under the logo or the children that cover it.
    if (scaledBackground.isValid() && scaledBackground.getBounds() == f.scaledArtworkSize())
    {
        // The exclusions must end with this block, because the plates, frames and lanes drawn
        // later use the full clip again.
        juce::Graphics::ScopedSaveState uncovered (g);
        g.excludeClipRegion (logoCover());
        for (const auto& covered : childCover())
            if (g.clipRegionIntersects (covered))
                g.excludeClipRegion (covered);
        ControlPainting::drawImageWithinClip (g, scaledBackground, { juce::roundToInt (f.offsetX), juce::roundToInt (f.offsetY) });
    }
    const auto translation = juce::AffineTransform::translation (f.offsetX, f.offsetY);
    {
        juce::Graphics::ScopedSaveState translated (g);
        g.addTransform (translation);
        // Artwork of another size is stretched to fit for the time being. With no scaled copy at
        // all the source image is scaled directly, and with neither the bar colour stays visible.
        if (scaledBackground.isValid() && scaledBackground.getBounds() != f.scaledArtworkSize())
            g.drawImage (scaledBackground, juce::Rectangle<float> (WindowScale::designWidth * s, WindowScale::designHeight * s));
        else if (! scaledBackground.isValid() && backgroundImage.isValid())
            g.drawImage (backgroundImage, juce::Rectangle<float> (WindowScale::designWidth * s, WindowScale::designHeight * s));

        paintBouncePlates (g);
        paintRowFrames (g, s);
    }
    // The lanes' cached pictures go down at whole component pixels, before the translation.
    for (int r = 0; r < EditorLayout::rowCount; ++r)
        paintLane (g, f, r);
    // This translation lasts to the end of paint(), so anything that works in window pixels has to
    // be drawn before it.
    g.addTransform (translation);
    // The box must enclose the fields of paintInfoBox, which run from x 282 to 922 and y 13 to 48.
    // A field placed outside it would be cut off.
    if (DesignAreaClip clip (g, s, { 272.0f, 10.0f, 656.0f, 40.0f }, 2.0f); clip)
        paintInfoBox (g, s);
}

// Gives the areas, in window pixels, where children hide the artwork. paint() leaves these out, so
// a rectangle claimed here that the child does not fill would show whatever was there before.
juce::RectangleList<int> VantrelAudioProcessorEditor::childCover() const
{
    juce::RectangleList<int> cover;
    const auto add = [this, &cover] (const juce::Component& child, const juce::RectangleList<int>& opaque) {
        // Only where the child's own pixels are the window's.
        if (child.getParentComponent() == this && child.isVisible() && ! child.isTransformed() && child.getAlpha() >= 1.0f)
            for (const auto& r : opaque)
                cover.add (r.getIntersection (child.getLocalBounds()) + child.getPosition());
    };
    add (eqPanel, eqPanel.opaquePixels());
    add (transientPanel, transientPanel.opaquePixels());
    add (pumpPanel, pumpPanel.opaquePixels());
    add (fxPanel, fxPanel.opaquePixels());
    for (const auto& row : rows)
        add (row.loadButton, row.loadButton.opaquePixels());
    return cover;
}

// Expects a Graphics translated but not scaled, hence the scaling of every rectangle here. The
// glow goes first so that a selection outline lies over it.
void VantrelAudioProcessorEditor::paintRowFrames (juce::Graphics& g, float s)
{
    for (int r = 0; r < EditorLayout::rowCount; ++r)
    {
        const auto row = (size_t) r;
        const auto strip = EditorLayout::rowStrip (r);
        if (! reachesRowFrame (g, r))
            continue;
        DesignAreaClip clip (g, s, strip, 8.0f);   // the glow reaches a few pixels out
        const auto scaled = [s] (juce::Rectangle<float> d) { return d.transformedBy (juce::AffineTransform::scale (s)); };
        // The glow as the last tick that repainted the ring set it, so a part of the ring painted
        // with something else never differs from the rest.
        if (const auto& ring = ringShown[row]; ring.shows())
        {
            g.setColour (rowPaintColours[row].brighter (0.3f).withAlpha (ring.alpha));
            g.drawRoundedRectangle (scaled (strip.expanded (RowGlow::expansion)), RowGlow::corner * s, ring.thickness);
        }
        // Rows selected along with the main one get the blue outline; the main row gets the cream
        // one below, even if it is flagged here too.
        if (r != selectedRow && rowSelected[row])
        {
            g.setColour (juce::Colour (0xff7df3ff).withAlpha (0.9f));
            // The stroke shrinks with the window but not below two pixels: at a scale of 0.5, 2.4
            // units would be 1.2 pixels, so 2 is used.
            g.drawRoundedRectangle (scaled (strip.expanded (2.0f)), 8.0f * s, juce::jmax (2.4f * s, 2.0f));
        }
        if (r == selectedRow)
        {
            g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.95f));
            g.drawRoundedRectangle (scaled (strip.expanded (2.0f)), 8.0f * s, juce::jmax (2.6f * s, 2.0f));
        }
    }
}

// The inner part of a strip, in window pixels, that the row outlines do not reach. At a scale of 1
// it lies 6 pixels inside the strip: 2 from the design units, 4 from the fixed margin.
juce::Rectangle<int> VantrelAudioProcessorEditor::rowFrameHollow (int row) const noexcept
{
    // The outlines' corners reach a unit and a half into the strip, their strokes and smoothing
    // a few pixels more.
    const auto f = frame();
    return (EditorLayout::rowStrip (row).reduced (2.0f) * f.scale).translated (f.offsetX, f.offsetY).reduced (4.0f).toNearestInt();
}

// Tests the border around the hollow instead of the whole strip, so a repaint inside a lane, such
// as a moving play head, does not redraw the outlines. The Graphics must be translated, as
// pixelArea has no offset in it.
bool VantrelAudioProcessorEditor::reachesRowFrame (juce::Graphics& g, int row) const
{
    const auto f = frame();
    juce::RectangleList<int> border (DesignAreaClip::pixelArea (f.scale, EditorLayout::rowStrip (row), 8.0f));
    // The hollow moved to the design's origin, a pixel smaller for the fraction of the offset.
    border.subtract ((rowFrameHollow (row).toFloat() - juce::Point<float> (f.offsetX, f.offsetY)).reduced (1.0f).toNearestInt());
    for (const auto& band : border)
        if (g.clipRegionIntersects (band))
            return true;
    return false;
}

// Covers the ring as thin bands in window pixels, so a pulse does not repaint the lane inside it.
juce::RectangleList<int> VantrelAudioProcessorEditor::glowRingArea (int row) const
{
    const auto f = frame();
    const auto ring = (EditorLayout::rowStrip (row).expanded (RowGlow::expansion) * f.scale).translated (f.offsetX, f.offsetY);
    // Half the thickest stroke and a pixel of antialiasing either side of the outline; each
    // corner's arc stays within a square of the corner's size.
    const float w = 0.5f * (EditorMeters::RingGlow::restThickness + EditorMeters::RingGlow::pulseThickness) + 1.0f;
    // At a scale of 1 the arc takes 8 pixels along each side; the added 2w covers the margin
    // outside and inside the outline.
    const float corner = RowGlow::corner * f.scale + 2.0f * w;
    const auto outer = ring.expanded (w);
    juce::RectangleList<int> area;
    // Four sides, then four corner squares. The bands are 2w thick because outer lies w outside
    // the outline and they must reach w inside it.
    for (const auto& band : { outer.withHeight (2.0f * w), outer.withTop (outer.getBottom() - 2.0f * w),
                              outer.withWidth (2.0f * w), outer.withLeft (outer.getRight() - 2.0f * w),
                              outer.withSize (corner, corner), outer.withLeft (outer.getRight() - corner).withHeight (corner),
                              outer.withTop (outer.getBottom() - corner).withWidth (corner),
                              outer.withLeft (outer.getRight() - corner).withTop (outer.getBottom() - corner) })
        area.add (band.getSmallestIntegerContainer());
    return area;
}

// Collects what a lane's picture is drawn from, for both the cache and direct drawing in
// paintLane. The play head is left out, so its movement does not change the look.
LaneLook VantrelAudioProcessorEditor::laneLook (int r, float s)
{
    const auto row = (size_t) r;
    const int c = rowChannel[row];
    LaneLook look;
    look.s = s;
    look.lane = EditorLayout::laneRect (r).transformedBy (juce::AffineTransform::scale (s));
    look.colour = rowPaintColours[row];
    look.selected = r == selectedRow;
    if ((look.selected ? selectedWaveform : rowWaveforms[row]).frames <= 0)
        return look;

    // A lane with frames whose info has no sample: the lane lock was busy.
    if (const auto info = processor.getLaneInfo (c); info.hasSample)
        laneBars[row] = info.loopBars >= 1 ? juce::jmin (info.loopBars, 4096) : 1;
    look.bars = laneBars[row];
    if (! look.selected)
        return look;
    // v is the visible share of the sample and t its left edge. Zoom 4 centred at 0.9 gives v =
    // 0.25 and a wanted t of 0.775, which is held at 0.75 so the view ends at the sample's end.
    // Zoom 1 always gives t = 0.
    look.v = 1.0f / juce::jlimit (1.0f, 8.0f, displayValue (waveZoom, 1.0f));
    look.t = juce::jlimit (0.0f, 1.0f - look.v, displayValue (zoomCentre, 0.5f) - look.v / 2.0f);
    if (const float marker = laneEditing.snapMarker(); marker >= 0.0f)
        look.snapPosition = marker;
    if (laneEditing.selectionStart >= 0.0f && laneEditing.selectionEnd >= 0.0f)
    {
        look.selectionStart = laneEditing.selectionStart;
        look.selectionEnd = laneEditing.selectionEnd;
    }
    // The message is dropped at the first paint after its deadline, so something has to trigger a
    // repaint for it to vanish.
    if (laneEditing.laneMessage.isNotEmpty() && laneEditing.laneMessageUntil > juce::Time::getMillisecondCounter())
        look.message = laneEditing.laneMessage;
    look.fadeIn = (float) fadeInDial.getValue();
    look.fadeOut = (float) fadeOutDial.getValue();
    // Handle 1 is the fade-in and handle 2 the fade-out; hovering over the matching dial
    // highlights the same fade.
    look.fadeInActive = fadeInDial.isMouseOverOrDragging() || laneEditing.draggedHandle() == 1;
    look.fadeOutActive = fadeOutDial.isMouseOverOrDragging() || laneEditing.draggedHandle() == 2;
    look.waveDragMode = laneEditing.draggedHandle();
    look.repeat = processor.isLaneRepeatEnabled (c);
    look.cuts = processor.getLaneCuts (c);
    return look;
}

// Needs the untranslated Graphics, because the cache places its picture in window pixels. The
// translation follows for direct drawing and the play head, whose coordinates start at the
// design's origin.
void VantrelAudioProcessorEditor::paintLane (juce::Graphics& g, const EditorLayout::Frame& f, int r)
{
    const auto area = LaneImageCache::pixelArea (f, r);
    if (! g.clipRegionIntersects (area))
        return;
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    const auto look = laneLook (r, f.scale);
    const auto& W = look.selected ? selectedWaveform : rowWaveforms[(size_t) r];
    const bool cached = laneImages.draw (g, f, r, look, W);
    g.addTransform (juce::AffineTransform::translation (f.offsetX, f.offsetY));
    // When the cache did not draw the lane, the same look is drawn directly, so the lane is still
    // painted.
    if (! cached)
        look.draw (g, W);
    if (W.frames <= 0)
        return;

    const auto lane = look.lane;
    // A negative position means no play head, and -1 also stands in for a value that is not
    // finite.
    const float pos = look.selected ? displayValue (W.playPosition, -1.0f) : rowHeadPosition[(size_t) r];
    // A position past the end is shown at the end: 1.2 becomes 1.0, and appears if the visible
    // part reaches that far.
    const float shown = juce::jmin (pos, 1.0f);
    if (pos >= 0.0f && look.t <= shown && shown <= look.t + look.v)
    {
        g.setColour (look.selected ? juce::Colours::yellow : juce::Colours::white.withAlpha (0.85f));
        g.drawVerticalLine ((int) look.x (shown), lane.getY(), lane.getBottom());
    }

    // Comes last to lie over the play head. A selected lane without frames has returned above and
    // gets no border.
    if (look.selected)
    {
        g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.85f));
        g.drawRoundedRectangle (lane.expanded (0.5f), 4.0f, 1.4f);
    }
}

void VantrelAudioProcessorEditor::paintInfoBox (juce::Graphics& g, float s)
{
    // The clamp keeps the array lookups below in range; a selection of -1 shows row 0.
    const int row = juce::jlimit (0, 8, selectedRow);
    const int c = rowChannel[(size_t) row];
    const auto info = processor.getLaneInfo (c);
    const auto drawInfoItem = [&] (const juce::String& label, const juce::String& value, float x, float width, juce::Colour valueColour) {
        g.setColour (juce::Colour (0xffa890d8));
        // At a scale of 0.5 the label would be 4.5 high and is held at 7, while the value's 6.25
        // is held at 9.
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
    // The loaded waveform's name has priority; the processor is asked when that is empty.
    juce::String name = selectedWaveform.name;
    if (name.isEmpty())
        name = processor.getLaneSampleName (c);
    const bool loop = info.hasSample && info.isLoop;
    const juce::String key = processor.getLaneKeyText (c);
    const double hostBpm = processor.hostBpm.load();
    // The last numbers are x and width in design units. Each field ends 4 to 6 units before the
    // next begins (282 + 84 = 366, then 372), so widening one means moving its neighbours.
    drawInfoItem ("ACTIVE CHANNEL", rows[(size_t) row].nameLabel.getText(), 282, 84, rowPaintColours[(size_t) row].darker (0.25f));
    drawInfoItem ("SAMPLE", name.isEmpty() ? "NO SAMPLE LOADED" : name, 372, 232, ink);
    drawInfoItem ("BARS", loop && info.loopBars > 0 ? juce::String (info.loopBars) : "-", 610, 44, ink);
    // A file at 120 with the host at 128 reads "120.0  >  128.0". Samples that are not loops, and
    // unusable file tempos, show a dash.
    drawInfoItem ("FILE BPM", loop && info.fileBpm > 0.0 && std::isfinite (info.fileBpm)
                                  ? juce::String (info.fileBpm, 1) + "  >  " + juce::String (std::isfinite (hostBpm) ? hostBpm : 0.0, 1)
                                  : "-", 658, 124, ink);
    drawInfoItem ("LENGTH", info.hasSample ? juce::String (info.lengthSeconds, 2) + " s" : "-", 786, 66, ink);
    drawInfoItem ("KEY", key.isNotEmpty() ? key : "-", 856, 66, ink);
}

//==============================================================================
void VantrelAudioProcessorEditor::paintBouncePlates (juce::Graphics& g)
{
    // Without drawing, the still plates in the artwork stay visible. Images 0 and 6 are required;
    // the others are skipped one by one by draw() if missing.
    if (! generateBounce.isMoving() || ! plateImages[0].isValid() || ! plateImages[6].isValid())
        return;

    const float s = designScale();
    juce::Graphics::ScopedSaveState state (g);
    // From here on coordinates are plain design units, on top of the caller's translation.
    g.addTransform (juce::AffineTransform::scale (s));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto& b = generateBounce;
    const float p0 = b.s0.pos, p2 = b.s2.pos;
    float blink = 0.0f;
    if (b.blinkClock < 0.18f)
    {
        const float u = b.blinkClock / 0.18f;
        // The lid closes in the first 40% of the blink and opens more slowly in the rest. At a
        // clock of 0.09, u is 0.5 and blink is 1 - 0.1 / 0.6, about 0.83.
        blink = u < 0.4f ? u / 0.4f : 1.0f - (u - 0.4f) / 0.6f;
    }

    const auto drawEyelids = [&] (const juce::AffineTransform& T, const std::array<juce::Rectangle<float>, 2>& ovals) {
        if (blink <= 0.01f)
            return;
        juce::Graphics::ScopedSaveState lids (g);
        g.addTransform (T);
        for (const auto& o : ovals)
        {
            juce::Graphics::ScopedSaveState one (g);
            juce::Path eye;
            eye.addEllipse (o.expanded (0.6f));
            // The oval clip gives the rectangular lid its round shape and keeps it within the 0.6
            // margin that blinkArea counts on.
            g.reduceClipRegion (eye);
            // The lid's edge runs from 15% of the eye's height to its bottom. In an eye 25 high, a
            // blink of 0.5 puts it 14.4 below the top.
            const float ly = o.getY() + o.getHeight() * (0.15f + 0.85f * blink);
            g.setColour (juce::Colour (0xfffbe4b4));
            g.fillRect (o.getX() - 2.0f, o.getY() - 2.0f, o.getWidth() + 4.0f, ly - o.getY() + 2.0f);
            juce::Path lid;
            lid.startNewSubPath (o.getX() - 1.0f, ly);
            // The control point lies below the edge, so the line sags by half that distance, at
            // most 1.1 units, as the eye closes.
            lid.quadraticTo (o.getCentreX(), ly + 2.2f * blink, o.getRight() + 1.0f, ly);
            g.setColour (juce::Colour (0xff1a0d10));
            g.strokePath (lid, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    };
    const auto drawSparks = [&] (juce::Point<float> centre, float strength, float baseAngle) {
        if (b.sparkClock >= 0.5f)
            return;
        // e runs from 0 to 1 over the sparks' life. Halfway, at a clock of 0.25, the rays reach
        // from 21 to 26.5 units and their alpha is a quarter of the strength.
        const float e = 2.0f * b.sparkClock, fade = 1.0f - e;
        const float a = fade * fade * juce::jlimit (0.0f, 1.0f, strength);
        const float r1 = 30.0f * e + 6.0f, r2 = 7.0f * fade + r1 + 2.0f;
        for (int i = 0; i < 7; ++i)
        {
            // Seven rays 0.55 radians apart make a fan of 3.3 radians, a little over half a turn.
            const float angle = baseAngle + 0.55f * (float) i;
            const juce::Point<float> dir (std::cos (angle), std::sin (angle));
            g.setColour (juce::Colour (i % 2 == 0 ? 0xffff9628 : 0xffffe25a).withAlpha (a));
            g.drawLine ({ centre + dir * r1, centre + dir * r2 }, 2.2f);
        }
        // The white flash grows from 0.4 to 1.4 times its 18 by 10 size and fades faster than the
        // rays, through the extra factor of fade.
        const float m = e + 0.4f;
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, 0.8f * a * fade)));
        g.fillEllipse (centre.x - 9.0f * m, centre.y - 5.0f * m, 18.0f * m, 10.0f * m);
    };
    const auto draw = [&] (int image, float x, float y, const juce::AffineTransform& T) {
        // The image is first put at its place in the design and then posed, since the poses'
        // pivots are design coordinates.
        if (plateImages[(size_t) image].isValid())
            g.drawImageTransformed (plateImages[(size_t) image], juce::AffineTransform::translation (x, y).followedBy (T));
    };

    {
        juce::Graphics::ScopedSaveState plate (g);
        // Keeps posed parts and sparks inside the plate, which bounceRepaintArea relies on.
        g.reduceClipRegion (1536, 147, 211, 204);
        draw (0, 1536, 147, {});
        const auto Th = headTransform (b);
        draw (1, 1585, 187, Th);
        drawEyelids (Th, headEyes);
        // Squashed towards y = 346, which stays fixed. The jmax ignores the spring's swing below
        // zero, so this piece does not stretch.
        draw (3, 1570, 306, juce::AffineTransform::scale (1.0f, 1.0f - 0.13f * juce::jmax (p0, 0.0f), 1602.0f, 346.0f));
        draw (2, 1540, 272, juce::AffineTransform::rotation (0.025f * p0, 1575.0f, 300.0f).translated (0.0f, 4.6f * p0));
        drawSparks ({ 1604.0f, 314.0f }, 0.9f * b.strength, 3.6f);
    }
    {
        juce::Graphics::ScopedSaveState plate (g);
        g.reduceClipRegion (8, 652, 207, 234);
        draw (4, 8, 652, {});
        const auto Tb = bodyTransform (b);
        draw (6, 14, 692, Tb);
        drawEyelids (Tb, bodyEyes);
        // Turns about (140, 838) against the direction of p2 and sinks 9 units at a p2 of 1. It
        // goes after the body and lids to lie over them, with the sparks on top.
        draw (5, 125, 700, juce::AffineTransform::rotation (-0.17f * p2, 140.0f, 838.0f).translated (0.0f, 9.0f * p2));
        drawSparks ({ 147.0f, 836.0f }, b.strength, 3.4f);
    }
}
