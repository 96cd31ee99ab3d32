/*
 * Paints the mixer's strips and turns mouse presses on them into callbacks. Volumes, pans, names
 * and button states are not stored here: painting asks for them each time, and a press only sends
 * the wanted change. What the mixer keeps is the meter levels with their hold markers, and which
 * strip's fader, pan or DRAG button is held. mouseDown clears that drag state and pressStrip sets
 * it, mouseDrag follows it and mouseUp ends it. While the mixer is visible a timer advances the
 * meters and repaints. Painting and hit tests both take their rectangles from geometry(), so a
 * control moved in one has to move in the other.
 */
#include "ui/controls/VantrelMixer.h"

#include "ui/controls/FaderLaw.h"

#include <cmath>

const char* const VantrelMixer::headerText =
    "MIXER  -  Tab para voltar  -  duplo clique no fader = 0 dB  -  clique no PICO (dB) zera, no titulo zera todos";

namespace
{
const juce::Colour background (0xff100a18), panelFill (0xff1c1230), slot (0xff05030a), capColour (0xfff3ead8),
    textColour (0xffe8dcc4), offFill (0xff2c2142), offLabel (0xffb9a88a);

/** Calls a callback the editor may not have set, with a value for when it has not. */
template <typename R, typename... Args>
R ask (const std::function<R (Args...)>& f, R fallback, Args... args)
{
    // R and Args are deduced from the callback and from the values passed, and both must agree. A
    // fallback of 0 where the callback returns float does not compile; it has to be 0.0f.
    return f ? f (args...) : fallback;
}

// The counterpart of ask for callbacks that return nothing: an unset one makes the action do
// nothing.
template <typename... Args>
void tell (const std::function<void (Args...)>& f, Args... args)
{
    if (f)
        f (args...);
}

/** The font at the given height, made smaller when the text would not fit the width. */
juce::Font fittingFont (const juce::String& text, float height, int width, int style = juce::Font::plain)
{
    juce::Font font (height, style);
    // The text is measured at full width, without any squeezing. If it needs 60 px at height 12
    // and has 40, the height becomes 8; a width of zero or less ends at the 6 px minimum.
    const float needed = font.getStringWidthFloat (text);
    if (needed > (float) width && needed > 0.0f)
        font.setHeight (juce::jmax (6.0f, height * (float) width / needed));
    return font;
}

void drawButton (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& label, bool on, juce::Colour onFill,
                 int cellHeight)
{
    g.setColour (on ? onFill : offFill);
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (on ? juce::Colours::black : offLabel);
    // The text size follows the cell's height, not the box's width, so buttons in one strip share
    // it: a 28 px cell gives 12.
    g.setFont (juce::Font (juce::jmax (0.5f * (float) (cellHeight - 4), 8.0f), juce::Font::bold));
    g.drawFittedText (label, box, juce::Justification::centred, 1, 0.7f);
}
} // namespace

VantrelMixer::VantrelMixer()
{
    setInterceptsMouseClicks (true, true);
    // Clicking a fader or button does not make the mixer the keyboard focus.
    setWantsKeyboardFocus (false);
}

VantrelMixer::~VantrelMixer()
{
    // The callback writes the meter arrays, which are destroyed before the base classes, so the
    // timer has to stop first.
    stopTimer();
}

juce::String VantrelMixer::faderValueText (float position)
{
    // Written as a negated test so that NaN, which fails every comparison, also reads as "-inf
    // dB".
    if (! (position >= 0.004f))
        return "-inf dB";
    return juce::String (FaderLaw::positionToDecibels (position), 1) + " dB";
}

juce::String VantrelMixer::peakText (float linear)
{
    float dB = -100.0f;
    // Zero, negative and non-finite peaks keep the -100 set above and show as "-inf". A peak of 1
    // gives 0.0 and 0.5 gives -6.0; whatever lies at or below -99 dB also counts as silence.
    if (linear > 0.0f && std::isfinite (linear))
        dB = juce::jmax (20.0f * std::log10 (linear), -100.0f);
    return dB <= -99.0f ? juce::String ("-inf") : juce::String (dB, 1);
}

//==============================================================================
void VantrelMixer::advanceMeters()
{
    for (int s = 0; s < stripCount; ++s)
    {
        const float r = ask (getLevel, 0.0f, s);
        float d = -60.0f;
        // The level is capped at 4, about +12 dB, so even infinity gives a finite result.
        if (r >= 0.0f && juce::jmin (r, 4.0f) > 0.0f)   // NaN fails both tests and reads as silence
            d = juce::jmax (20.0f * std::log10 (juce::jmin (r, 4.0f)), -60.0f);
        // The range from -60 to 0 dB maps to 0 to 1: a level of 0.1 is -20 dB and fills 40 / 60 =
        // 0.667 of the meter. Anything above 0 dB simply shows as full.
        const float m = juce::jlimit (0.0f, 1.0f, (d + 60.0f) / 60.0f);
        auto& level = meterLevel[(size_t) s];
        auto& hold = meterHold[(size_t) s];
        // The bar jumps up at once and falls by 0.0225 a tick. At the timer's 40 Hz a full bar
        // needs 45 ticks, a little over a second, to empty, while the hold marker below needs 160
        // ticks, or 4 seconds. Changing the timer rate changes both speeds.
        level = m > level ? m : juce::jmax (level - 0.0225f, m);
        hold = m > hold ? m : juce::jmax (hold - 0.00625f, 0.0f);
    }
}

void VantrelMixer::timerCallback()
{
    advanceMeters();
    // The whole mixer is repainted, not just the meters, so volumes or mutes changed elsewhere
    // show up with the next tick.
    repaint();
}

void VantrelMixer::visibilityChanged()
{
    if (isVisible())
        startTimerHz (40);
    else
        stopTimer();
    // Cleared on showing as well as on hiding, so the mixer does not open with the bars it had
    // when it was last closed.
    meterLevel.fill (0.0f);
    meterHold.fill (0.0f);
}

//==============================================================================
void VantrelMixer::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Every press that is not a right click starts without a held control, so nothing left from an
    // earlier gesture can go on.
    faderDragStrip = panDragStrip = dragCellStrip = -1;

    if (e.y < geometry().pressHeader())
    {
        // Strips are numbered from 0, so -1 stands for all of them, as the header text promises
        // for a click on the title.
        tell (resetPeak, -1);
        repaint();
        return;
    }
    // The first strip to accept the press ends the search, so where the widened areas of two
    // strips overlap, the lower index wins.
    for (int s = 0; s < stripCount; ++s)
        if (pressStrip (s, e))
            return;
}

bool VantrelMixer::pressStrip (int s, const juce::MouseEvent& e)
{
    const auto geo = geometry();
    const auto p = e.getPosition();
    // The master strip answers only to its peak box and its fader; every other test requires a
    // channel. The tests run in order of priority, and the first match takes the press.
    const bool channel = s < masterStrip;

    if (geo.peakPart (s).contains (p))
    {
        tell (resetPeak, s);
    }
    else if (channel && geo.upperCell (s, 0).contains (p))
    {
        tell (selectChannel, s);
    }
    else if (channel && geo.buttonBox (geo.upperCell (s, 1), 0, 3).contains (p))
    {
        // The toggle sends the opposite of what the owner reports now. The mixer keeps no copy
        // that could drift from it.
        tell (setMuted, s, ! ask (isMuted, false, s));
    }
    else if (channel && geo.buttonBox (geo.upperCell (s, 1), 1, 3).contains (p))
    {
        tell (setSoloed, s, ! ask (isSoloed, false, s));
    }
    else if (channel && geo.buttonBox (geo.lowerCell (s, 1), 1, 2).contains (p))
    {
        // Pressing DRAG does nothing yet: mouseDrag turns it into a drag once the pointer has
        // moved far enough, and mouseUp into a copy if it has not.
        dragCellStrip = s;
        dragCellPress = p;
        return true;
    }
    else
    {
        // The row buttons the mixer clicks on the row itself, in the order `RowButton` numbers them.
        const juce::Rectangle<int> rowButtons[] = {
            geo.buttonBox (geo.upperCell (s, 1), 2, 3), geo.buttonBox (geo.upperCell (s, 2), 0, 2),
            geo.buttonBox (geo.upperCell (s, 2), 1, 2), geo.buttonBox (geo.lowerCell (s, 1), 0, 2),
            geo.buttonBox (geo.lowerCell (s, 2), 0, 3), geo.buttonBox (geo.lowerCell (s, 2), 1, 3),
            geo.buttonBox (geo.lowerCell (s, 2), 2, 3)
        };
        // hit is the index into the list above and goes to pressRowButton as it is, so the order
        // is part of the contract: 0 is HOLD, 3 is MIDI and 6 is FLIP. It stays -1 for the master
        // strip.
        int hit = -1;
        for (int k = 0; channel && k < (int) std::size (rowButtons) && hit < 0; ++k)
            if (rowButtons[k].contains (p))
                hit = k;

        // The pan area reaches 2 px above and below its cell and has a minimum size, so that it
        // can be grabbed in a small window. It is tested after the buttons, which therefore keep a
        // press that both would accept.
        const auto panCell = geo.upperCell (s, 3);
        const juce::Rectangle<int> panArea (panCell.getX(), panCell.getY() - 2, juce::jmax (geo.stripWidth, 16),
                                            juce::jmax (geo.cellHeight + 4, 12));
        if (hit >= 0)
        {
            tell (pressRowButton, s, hit);
        }
        else if (channel && panArea.contains (p))
        {
            // Set for a double click too, so moving on with the button held continues from the
            // centre. A single press moves the knob to the pointer at once.
            panDragStrip = s;
            if (e.getNumberOfClicks() > 1)
                tell (setPan, s, 0.0f);
            else
                followPan (s, e.position);
        }
        else if (geo.fader (s).expanded (14, 10).contains (p))
        {
            // The extra 10 px above and below take in the cap, which stands 8 px past the slot's
            // end at the top and bottom positions.
            faderDragStrip = s;
            // 0.75 is the position of the 0 dB mark that paintStrip draws.
            if (e.getNumberOfClicks() > 1)
                tell (setVolume, s, 0.75f);
            else
                followFader (s, e.position);
        }
        else
        {
            // Reporting a miss lets mouseDown try the next strip.
            return false;
        }
    }
    repaint();
    return true;
}

void VantrelMixer::followFader (int s, juce::Point<float> mouse)
{
    const auto f = geometry().fader (s);
    // The top of the slot is 1 and the bottom 0: with the slot at y 100 and 200 high, a pointer at
    // 150 gives 0.75. Beyond the ends the value is clamped, so the drag may leave the slot.
    const float v = 1.0f - (mouse.y - (float) f.getY()) / (float) juce::jmax (f.getHeight(), 1);
    tell (setVolume, s, juce::jlimit (0.0f, 1.0f, v));
}

void VantrelMixer::followPan (int s, juce::Point<float> mouse)
{
    const auto geo = geometry();
    const auto cell = geo.upperCell (s, 3);
    // The track has an 8 px margin on both sides, the same as in paintPan. In a strip 116 px wide
    // with its cell at x 0, a pointer at 33 gives 2 * 25 / 100 - 1 = -0.5.
    const float p = 2.0f * (mouse.x - (float) (cell.getX() + 8)) / (float) juce::jmax (geo.stripWidth - 16, 1) - 1.0f;
    tell (setPan, s, juce::jlimit (-1.0f, 1.0f, p));
}

void VantrelMixer::mouseDrag (const juce::MouseEvent& e)
{
    if (faderDragStrip >= 0 || panDragStrip >= 0)
    {
        if (faderDragStrip >= 0)
            followFader (faderDragStrip, e.position);
        else
            followPan (panDragStrip, e.position);
        repaint();
    }
    else if (dragCellStrip >= 0 && (int) dragCellPress.getDistanceFrom (e.getPosition()) >= 7)
    {
        const int s = dragCellStrip;
        // Cleared before the callback runs, so the drag starts only once and the release that
        // follows does not also copy to the clipboard.
        dragCellStrip = -1;
        tell (dragOut, s);
    }
}

void VantrelMixer::mouseUp (const juce::MouseEvent&)
{
    // Still set at release means the pointer never moved 7 px from the press, so the gesture was a
    // plain click.
    if (dragCellStrip >= 0)
        tell (copyToClipboard, dragCellStrip);
    faderDragStrip = panDragStrip = dragCellStrip = -1;
}

//==============================================================================
void VantrelMixer::paint (juce::Graphics& g)
{
    const auto geo = geometry();
    g.fillAll (background);
    g.setColour (textColour);
    g.setFont (juce::Font (juce::jmax (0.028f * (float) geo.height, 12.0f), juce::Font::bold));
    g.drawText (headerText, juce::Rectangle<int> (0, 0, geo.width, juce::jmin (geo.height, juce::roundToInt (0.07 * geo.height))),
                juce::Justification::centred, true);

    for (int s = 0; s < stripCount; ++s)
        paintStrip (g, geo, s);
}

void VantrelMixer::paintStrip (juce::Graphics& g, const MixerGeometry& geo, int s)
{
    const auto c = ask (getColour, juce::Colour (0xfff3ead8), s);
    const auto strip = geo.strip (s);
    const int w = geo.stripWidth;

    g.setColour (panelFill);
    g.fillRoundedRectangle (strip.toFloat(), 8.0f);
    g.setColour (c.withAlpha (0.55f));
    g.drawRoundedRectangle (strip.toFloat().reduced (0.5f), 8.0f, 1.4f);

    g.setColour (c.brighter (0.3f));
    g.setFont (juce::Font (juce::jmax (0.17f * (float) w, 9.0f), juce::Font::bold));
    g.drawText (ask (getName, juce::String(), s), geo.upperCell (s, 0), juce::Justification::centred, true);

    // The fader: slot, 0 dB mark, filled part and cap.
    const float v = ask (getVolume, 0.0f, s);
    const auto f = geo.fader (s);
    const float cx = (float) (strip.getX() + w / 8 + 3 * w / 16);
    const float ys = (float) f.getY(), L = (float) f.getHeight(), yb = ys + L;
    g.setColour (slot);
    g.fillRoundedRectangle (cx - 3.0f, ys, 6.0f, L, 3.0f);
    g.setColour (juce::Colour (0x66ffffff));
    // The mark sits at three quarters of the slot, the value a double click sets.
    g.drawHorizontalLine ((int) (yb - 0.75f * L), cx - 12.0f, cx + 12.0f);
    // The inverse of followFader: 0.75 on a slot from 100 to 300 gives y 150. A volume that is not
    // finite puts the cap at the bottom.
    const float yv = yb - L * juce::jlimit (0.0f, 1.0f, std::isfinite (v) ? v : 0.0f);
    g.setColour (c.withAlpha (0.35f));
    g.fillRoundedRectangle (cx - 3.0f, yv, 6.0f, yb - yv, 3.0f);
    g.setColour (capColour);
    g.fillRoundedRectangle (cx - 15.0f, yv - 8.0f, 30.0f, 16.0f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawLine (cx - 11.0f, yv, cx + 11.0f, yv);

    // The meter with its hold marker.
    const auto m = geo.meter (s);
    g.setColour (slot);
    g.fillRect (m);
    const float barHeight = (float) m.getHeight() * juce::jlimit (0.0f, 1.0f, meterLevel[(size_t) s]);
    // The gradient spans the whole meter and not just the bar, so a colour belongs to a level: a
    // short bar is all green, and red appears only near the top.
    juce::ColourGradient gradient (juce::Colour (0xffff4a3a), 0.0f, (float) m.getY(),
                                   juce::Colour (0xff3fe06a), 0.0f, (float) m.getBottom(), false);
    // The stop is counted from the top, so pure yellow lies at a level of 0.82, which is about -11
    // dB.
    gradient.addColour (0.18, juce::Colour (0xffffd24a));
    g.setGradientFill (gradient);
    g.fillRect (juce::Rectangle<float> ((float) m.getX(), (float) m.getBottom() - barHeight, (float) m.getWidth(), barHeight));
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    const float holdY = (float) m.getBottom() - (float) m.getHeight() * juce::jlimit (0.0f, 1.0f, meterHold[(size_t) s]);
    g.drawLine ((float) m.getX(), holdY, (float) m.getRight(), holdY);

    // Fader value and PEAK box.
    const auto valueCell = geo.lowerCell (s, 0);
    const auto valueText = faderValueText (v);
    g.setColour (textColour);
    // w - w / 2 gives the odd pixel to the value text: a strip of 101 splits into 51 and 50.
    g.setFont (fittingFont (valueText, juce::jmax (0.16f * (float) w, 9.0f), w - w / 2 - 4));
    g.drawText (valueText, valueCell.withWidth (w - w / 2), juce::Justification::centred, true);

    const float peak = ask (getPeak, 0.0f, s);
    // The same conversion as in peakText, needed here as a number to pick the colours. Above 0 dB
    // the box turns red with white text; a peak of 0.8 is -1.9 dB and shows yellow, and 0.5 is -6
    // dB and shows green. Exactly 0 dB is still yellow.
    const float J = peak > 0.0f && std::isfinite (peak) ? juce::jmax (20.0f * std::log10 (peak), -100.0f) : -100.0f;
    const auto part = geo.peakPart (s);
    g.setColour (J > 0.0f ? juce::Colour (0xffe0301f) : slot);
    g.fillRoundedRectangle (juce::Rectangle<int> (part.getX() + 3, part.getY() + 2, juce::jmax (0, w / 2 - 6),
                                                  juce::jmax (0, geo.cellHeight - 4)).toFloat(), 3.0f);
    g.setColour (J > 0.0f ? juce::Colours::white : J > -3.0f ? juce::Colour (0xffffd24a) : juce::Colour (0xff7df3a8));
    g.setFont (fittingFont (peakText (peak), juce::jmax (0.15f * (float) w, 9.0f), part.getWidth() - 8, juce::Font::bold));
    g.drawText (peakText (peak), part, juce::Justification::centred, true);

    if (s < masterStrip)
    {
        paintButtons (g, geo, s, c);
        paintPan (g, geo, s, c);
        // Drawn last so that the selection outline lies over the strip's own.
        if (ask (isSelected, false, s))
        {
            g.setColour (juce::Colour (0xfffff3c4).withAlpha (0.9f));
            g.drawRoundedRectangle (strip.toFloat().reduced (1.0f), 8.0f, 2.2f);
        }
    }
}

void VantrelMixer::paintButtons (juce::Graphics& g, const MixerGeometry& geo, int s, juce::Colour c)
{
    const int u = geo.cellHeight;
    const auto upper1 = geo.upperCell (s, 1), upper2 = geo.upperCell (s, 2);
    const auto lower1 = geo.lowerCell (s, 1), lower2 = geo.lowerCell (s, 2);
    const bool on = ask (isOn, true, s);

    // The boxes here must match the ones pressStrip tests. GENERATE, FLIP and DRAG pass true and
    // are always lit; UNDO, REDO and MIDI pass false, so their empty fill colour is never used.
    drawButton (g, geo.buttonBox (upper1, 0, 3), "M", ask (isMuted, false, s), juce::Colour (0xffff5a4a), u);
    drawButton (g, geo.buttonBox (upper1, 1, 3), "S", ask (isSoloed, false, s), juce::Colour (0xffffd24a), u);
    drawButton (g, geo.buttonBox (upper1, 2, 3), "HOLD", ask (isHeld, false, s), juce::Colour (0xff59f0a0), u);
    drawButton (g, geo.buttonBox (upper2, 0, 2), "GENERATE", true, c.darker (0.35f), u);
    drawButton (g, geo.buttonBox (upper2, 1, 2), on ? "ON" : "OFF", on, c, u);
    drawButton (g, geo.buttonBox (lower2, 0, 3), "UNDO", false, {}, u);
    drawButton (g, geo.buttonBox (lower2, 1, 3), "REDO", false, {}, u);
    drawButton (g, geo.buttonBox (lower2, 2, 3), "FLIP", true, juce::Colour (0xffffe14a), u);
    drawButton (g, geo.buttonBox (lower1, 0, 2), "MIDI", false, {}, u);
    drawButton (g, geo.buttonBox (lower1, 1, 2), "DRAG", true, c.darker (0.2f), u);
}

void VantrelMixer::paintPan (juce::Graphics& g, const MixerGeometry& geo, int s, juce::Colour c)
{
    const auto cell = geo.upperCell (s, 3);
    const float px = (float) (cell.getX() + 8), pw = (float) juce::jmax (0, geo.stripWidth - 16);
    const float ph = (float) juce::jmax (0, geo.cellHeight - 8), py = (float) (cell.getY() + 4);
    const float pcx = px + pw / 2.0f, pcy = py + ph / 2.0f;
    const float pan = ask (getPan, 0.0f, s);
    // Half the track's width is one full pan: with pw = 100, a pan of -0.5 puts the knob 25 px
    // left of the centre. A value that is not finite counts as centred.
    const float kx = pcx + 0.5f * pw * juce::jlimit (-1.0f, 1.0f, std::isfinite (pan) ? pan : 0.0f);

    g.setColour (slot);
    g.fillRoundedRectangle (px, pcy - 2.0f, pw, 4.0f, 2.0f);
    g.setColour (juce::Colour (0x66ffffff));
    g.drawVerticalLine ((int) pcx, pcy - 5.0f, pcy + 5.0f);
    g.setColour (c.withAlpha (0.6f));
    // The filled part runs between the centre and the knob; min and abs keep its width positive
    // when the knob is on the left.
    g.fillRect (juce::Rectangle<float> (juce::jmin (kx, pcx), pcy - 2.0f, std::abs (kx - pcx), 4.0f));
    g.setColour (capColour);
    g.fillEllipse (kx - 6.0f, pcy - 6.0f, 12.0f, 12.0f);
    g.setColour (offLabel);
    g.setFont (juce::Font (juce::jmax (0.8f * ph, 8.0f)));
    // The letters stand just outside the track, in the margins its 8 px inset leaves free.
    g.drawText ("L", juce::Rectangle<float> (px - 9.0f, py, 10.0f, ph), juce::Justification::centred, false);
    g.drawText ("R", juce::Rectangle<float> (px + pw + 1.0f, py, 10.0f, ph), juce::Justification::centred, false);
}
