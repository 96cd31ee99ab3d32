/*
 * Edits one channel's shaper record through eight dials, a power button and a reset button, and
 * draws a scrolling trace of the meters. The local copy `settings` sits between the controls and
 * the processor: a moved dial runs writeSettings, which fills the copy and stores it, while
 * refresh, run on a tick, fetches the stored record and lets showSettings spread it over the dials
 * when it differs. The guard says which channel may be written and remembers which one the dials
 * show. resized computes unitScale and the rectangles in units, and paint relies on both.
 */
#include "ui/controls/VantrelTransientPanel.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/Painting.h"
#include "ui/controls/PanelCard.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour textColour (0xfff0e8ff), dimText (0xffb49ce0), traceColour (0xffff287b), clipColour (0xffff4d4d);

// One NaN or infinite band reading would otherwise spoil the whole mean in pushMeters and stay in
// the trace until it scrolled out.
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

// One dial stands for four band values. Bands of 0.2, 0.4, 0.6 and 0.8 show as their mean, 50 %,
// and the next dial edit writes 0.5 to all four.
float mean4 (const float (&v)[4]) noexcept { return (v[0] + v[1] + v[2] + v[3]) / 4.0f; }

/** Field by field; a NaN never compares equal, so a broken record always reloads. */
bool sameSettings (const TransientShaperSettings& a, const TransientShaperSettings& b) noexcept
{
    const auto same = [] (const float* x, const float* y, int n) {
        for (int i = 0; i < n; ++i)
            if (! (x[i] == y[i]))
                return false;
        return true;
    };
    // Exact comparison is enough, because after a reload `settings` is a plain copy of the stored
    // record. A record that comes back even slightly different from what was written is simply
    // loaded again.
    return a.on == b.on && a.clip == b.clip && same (a.x, b.x, 3) && same (a.a, b.a, 4) && same (a.s, b.s, 4)
           && a.sens == b.sens && a.len == b.len && a.mix == b.mix && a.out == b.out && a.shape == b.shape && a.ceil == b.ceil;
}

struct DialSpec
{
    // A skewCentre of 0 means linear travel, since the constructor applies only positive values.
    double min, max, step, skewCentre, defaultValue;
    const char* suffix;
    juce::uint32 accent;
    const char* tooltip;
};

// In member order: ATTACK, SUSTAIN, SENS, LENGTH, MIX, OUT, SHAPE, CEIL.
const DialSpec dialSpecs[8] = {
    { -100, 100, 1, 0, 0, " %", 0xffff287b, "ATTACK: positive = punchier, negative = softer. Double-click = 0" },
    { -100, 100, 1, 0, 0, " %", 0xff18e0ff, "SUSTAIN: positive = longer tail, negative = tighter. Double-click = 0" },
    { 0, 100, 1, 0, 50, " %", 0xffb04bff, "SENSITIVITY: how small a level change already counts as a full transient" },
    { 2, 60, 0.5, 15, 15, " ms", 0xffffd000, "LENGTH of the attack window" },
    { 0, 100, 1, 0, 100, " %", 0xff18e0ff, "Dry / processed balance" },
    { -12, 12, 0.1, 0, 0, " dB", 0xffb4ff43, "Output gain of the shaper" },
    { 0, 100, 1, 0, 10, " %", 0xffff9a3c,
      "SHAPE of the attack: left = snappy and sharp, right = rounded and softer. Double-click = default" },
    { -12, 0, 0.1, 0, 0, "", 0xffff4d4d,
      "CEILING of the soft clipper after the shaper: the level never goes above it. All the way right = clipper off" },
};

// CEIL moves in steps of 0.1 dB, so -0.1 is the highest setting with the clipper on. A limit just
// under 0 catches the top position without an exact comparison with 0.0. ceilingText and
// writeSettings share it, so the text and the stored state agree.
constexpr float clipOffAbove = -0.001f;
} // namespace

// The provider goes both to getChannel and to the guard, so it is copied; moving it into the first
// would leave the second a moved-from function.
VantrelTransientPanel::VantrelTransientPanel (VantrelAudioProcessor* p, std::function<int()> provider,
                                              std::function<juce::String()> name)
    : processor (p), getChannel (provider), getChannelName (std::move (name)), guard (*this, provider)
{
    clockMs = [] { return juce::Time::getMillisecondCounter(); };
    PanelUnits::useUnscaledLooks (*this);
    // A loaded channel of -1 equals no real channel index, so the next refresh that gets past its
    // held-dial check reloads the record.
    guard.onChannelChanged = [this] { guard.loaded (-1); };

    stylePanelPowerButton (powerButton, textColour, dimText);
    powerButton.setTooltip ("Transient shaper on / bypass for the selected channel");
    // If the guard refuses the channel, the flag changes only in the local copy; a later refresh
    // finds it different from the stored record and puts the button back.
    powerButton.onClick = [this] {
        settings.on = powerButton.getToggleState();
        const int channel = guard.writableChannel();
        if (channel >= 0 && processor != nullptr)
            processor->setLaneTransientShaper (channel, settings);
        repaint();
    };
    addAndMakeVisible (powerButton);

    resetButton.setLookAndFeel (&look);
    resetButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff160c24));
    resetButton.setColour (juce::TextButton::textColourOffId, textColour);
    resetButton.setTooltip ("Reset the shaper of the selected channel");
    resetButton.onClick = [this] {
        if (processor != nullptr)
            processor->resetLaneTransientShaper (getChannel());
        // Forgetting the loaded channel first makes refresh run showSettings even if the stored
        // record equals the local copy, and the dials follow at once instead of on the next tick.
        guard.loaded (-1);
        refresh();
    };
    addAndMakeVisible (resetButton);

    const auto dialsInOrder = allDials();
    for (size_t i = 0; i < dialsInOrder.size(); ++i)
    {
        auto& d = *dialsInOrder[i];
        const auto& spec = dialSpecs[i];
        const juce::Colour accent (spec.accent);
        d.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        d.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
        d.setLookAndFeel (&look);
        // The range comes first: the skew is worked out from its limits and setValue clamps to it.
        // Against a slider's default range of 0 to 10, a start value of 100 would be cut.
        d.setRange (spec.min, spec.max, spec.step);
        // For LENGTH, 15 ms sits at half travel: the factor is log 0.5 / log (13 / 58), about
        // 0.46, so the first half covers 2 to 15 ms and the second 15 to 60.
        if (spec.skewCentre > 0)
            d.setSkewFactorFromMidPoint (spec.skewCentre);
        d.setTextValueSuffix (spec.suffix);
        d.setDoubleClickReturnValue (true, spec.defaultValue);
        d.setValue (spec.defaultValue, juce::dontSendNotification);
        for (auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::thumbColourId })
            d.setColour (id, accent);
        d.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        d.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0f0917));
        d.setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.8f));
        d.setTooltip (spec.tooltip);
        // Attached after the start value, which is itself set without notification, so building
        // the panel writes nothing to the processor.
        d.onValueChange = [this] { writeSettings(); };
        addAndMakeVisible (d);
    }
    // The start value was already turned into text by the default formatting, so the text must be
    // rebuilt once the function is in place; the start value 0 then reads OFF.
    ceilDial.textFromValueFunction = [] (double v) { return ceilingText (v); };
    ceilDial.updateText();
}

// Members die in reverse order of declaration, so resetButton outlives `look` and must let go of
// it here. The dials die before `look` and are detached the same way.
VantrelTransientPanel::~VantrelTransientPanel()
{
    for (auto* d : allDials())
        d->setLookAndFeel (nullptr);
    resetButton.setLookAndFeel (nullptr);
}

// Layout order: the first three fill the upper row and the next three the lower one. The captions
// in paint follow the same order and must change with it.
std::array<juce::Slider*, 6> VantrelTransientPanel::cellDials() noexcept
{
    return { &sensDial, &lengthDial, &shapeDial, &mixDial, &outDial, &ceilDial };
}

// The index is shared with dialSpecs in the constructor and with the values array in showSettings,
// so a new order here needs the same order there.
std::array<juce::Slider*, 8> VantrelTransientPanel::allDials() noexcept
{
    return { &attackDial, &sustainDial, &sensDial, &lengthDial, &mixDial, &outDial, &shapeDial, &ceilDial };
}

// For example -3 gives "-3.0 dB" and 0 gives "OFF".
juce::String VantrelTransientPanel::ceilingText (double value)
{
    return value >= clipOffAbove ? juce::String ("OFF") : juce::String (value, 1) + " dB";
}

//==============================================================================
void VantrelTransientPanel::writeSettings()
{
    // A reload moves the dials one after another; a write in the middle would store a mix of new
    // and old values.
    if (updating)
        return;
    // Without a writable channel the edit stops before `settings` is touched, so the copy still
    // matches what was last loaded.
    const int channel = guard.writableChannel();
    if (channel < 0)
        return;

    // Percent dials are stored as fractions, so ATTACK at -40 becomes -0.4 in all four bands,
    // while LENGTH and OUT keep their dial values. Every dial is read on each edit, so moving just
    // MIX also levels bands that differed.
    for (int b = 0; b < 4; ++b)
    {
        settings.a[b] = (float) attackDial.getValue() / 100.0f;
        settings.s[b] = (float) sustainDial.getValue() / 100.0f;
    }
    settings.sens = (float) sensDial.getValue() / 100.0f;
    settings.len = (float) lengthDial.getValue();
    settings.mix = (float) mixDial.getValue() / 100.0f;
    settings.out = (float) outDial.getValue();
    settings.shape = (float) shapeDial.getValue() / 100.0f;
    // At the top of its travel CEIL switches the clipper off and keeps the stored ceiling.
    settings.clip = ceilDial.getValue() < clipOffAbove;
    if (settings.clip)
        settings.ceil = (float) ceilDial.getValue();

    // Switched on before the write, so a single call carries both the edit and the new state. The
    // button is set without notification to keep its own handler out of it.
    if (! settings.on)
    {
        settings.on = true;
        powerButton.setToggleState (true, juce::dontSendNotification);
    }
    if (processor != nullptr)
        processor->setLaneTransientShaper (channel, settings);
}

void VantrelTransientPanel::pushMeters (int channel)
{
    // Rotating by one drops the oldest entry and frees the last slot for the newest. At one push
    // per 25 ms or more, 240 entries span about 6 seconds or longer.
    std::rotate (gainHistory.begin(), gainHistory.begin() + 1, gainHistory.end());
    std::rotate (clipHistory.begin(), clipHistory.begin() + 1, clipHistory.end());
    float gain = 0.0f, clip = 0.0f;
    // With the shaper off or no valid lane, zeros are pushed, so the old trace scrolls out instead
    // of freezing.
    if (settings.on && processor != nullptr && isValidLane (channel))
    {
        const auto& bands = processor->meters.shaperBandMeter[(size_t) channel];
        // The mean over the bands: readings of 4, 0, 0 and 0 dB give 1 dB. Relaxed loads suffice,
        // as each reading stands alone and no other data is read on the strength of it.
        for (const auto& band : bands)
            gain += finiteOr (band.load (std::memory_order_relaxed), 0.0f) / (float) bands.size();
        clip = finiteOr (processor->meters.shaperClipMeter[(size_t) channel].load (std::memory_order_relaxed), 0.0f);
    }
    gainHistory.back() = gain;
    clipHistory.back() = clip;
}

// The meters are pushed before the early returns, so the history keeps filling while a dial is
// held.
void VantrelTransientPanel::refresh()
{
    const int channel = getChannel ? getChannel() : -1;
    const auto now = clockMs ? clockMs() : 0u;
    // Unsigned subtraction survives the wrap of the counter: from 0xfffffff0 to 0x00000014 the
    // difference is still 36. With no clock set, both times stay 0 and nothing is pushed.
    if (now - lastPushMs > (juce::uint32) pushIntervalMs)
    {
        lastPushMs = now;
        pushMeters (channel);
    }

    // A held dial is never pulled back; the release lets the next tick reload.
    for (auto* d : allDials())
        if (d->isMouseButtonDown())
            return;

    const auto stored = processor != nullptr ? processor->getLaneTransientShaper (channel) : TransientShaperSettings {};
    // An edit made here is already in both records, so it does not cause a reload; a change of
    // channel or a change made elsewhere does.
    if (channel == guard.loadedChannel() && sameSettings (stored, settings))
    {
        // With the record unchanged only the trace needs drawing. meterRect is in units, so it is
        // scaled to pixels and rounded outwards to cover partly touched edges.
        if (settings.on)
            repaint ((meterRect * unitScale).getSmallestIntegerContainer());
        return;
    }
    settings = stored;
    guard.loaded (channel);
    showSettings();
}

void VantrelTransientPanel::showSettings()
{
    updating = true;
    powerButton.setToggleState (settings.on, juce::dontSendNotification);
    // With the clipper off CEIL shows 0, not the kept ceiling. Were it to show a kept -3, the next
    // edit of another dial would switch the clipper back on, because writeSettings derives clip
    // from this dial.
    const double values[8] = { mean4 (settings.a) * 100.0, mean4 (settings.s) * 100.0, settings.sens * 100.0,
                               settings.len, settings.mix * 100.0, settings.out, settings.shape * 100.0,
                               settings.clip ? settings.ceil : 0.0 };
    const auto dialsInOrder = allDials();
    // A stored value that is not finite shows as the dial's default; `settings` keeps it until the
    // next edit writes the dials back.
    for (size_t i = 0; i < dialsInOrder.size(); ++i)
        dialsInOrder[i]->setValue (std::isfinite (values[i]) ? values[i] : dialSpecs[i].defaultValue, juce::dontSendNotification);
    updating = false;
    repaint();
}

//==============================================================================
void VantrelTransientPanel::resized()
{
    // Laid out in units, the panel's pixels at its design size, and scaled as a whole.
    unitScale = PanelUnits::scaleFor (getLocalBounds(), (float) designWidth, (float) designHeight);
    const auto units = PanelUnits::layoutBounds (getLocalBounds(), unitScale);
    const int W = units.getWidth(), H = units.getHeight();
    // Each jmin and jmax pair takes a piece from the room still left, so sizes stop at zero in a
    // tiny panel. The worked numbers below use W = 400 and H = 228: hh is 24 and g, the width
    // inside the 8-unit margins, is 384.
    const int hh = juce::jmin (juce::jmax (0, H - 12), 24);
    const int g = juce::jmax (0, W - 16);
    const int resetW = juce::jmin (g, 64), resetX = W - 8 - resetW;
    PanelUnits::place (resetButton, { resetX, 6, resetW, hh }, unitScale);
    // The header fills from the right: RESET spans 328 to 392 and ON 266 to 322. paint fits the
    // title and the name into what remains left of powerRect.
    const int gap = juce::jmin (g - resetW, 6), r = g - resetW - gap, onW = juce::jmin (r, 56);
    powerRect = { resetX - gap - onW, 6, onW, hh };
    PanelUnits::place (powerButton, powerRect, unitScale);

    // Here e is 192 and top is 40, which leaves contentH at 182, ending at 222.
    const int e = juce::jmax (0, H - 12) - hh;
    const int top = 6 + hh + juce::jmin (e, 4) + 6;
    // The content ends 6 units above the card's bottom edge, as the header sits 6 below its top.
    const int contentH = juce::jmax (0, juce::jmin (e - juce::jmin (e, 4), H - 6 - top));

    const int cw = juce::jmin (g, 168), colX = 8 + g - cw;
    const int firstH = contentH / 2;
    const auto cells = cellDials();
    for (int i = 0; i < 6; ++i)
    {
        const int row = i / 3, column = i % 3;
        // The last column takes the remainder of the division, so a cw of 100 splits into 33, 33
        // and 34. The second row likewise takes the odd unit of height.
        const int cellW = column < 2 ? cw / 3 : cw - 2 * (cw / 3);
        const auto cell = juce::Rectangle<int> (colX + column * (cw / 3), top + row * firstH, cellW,
                                                row == 0 ? firstH : contentH - firstH);
        // Kept for paint, which writes the caption into the top 14 units of the cell; the dial
        // therefore starts 14 lower.
        cellRects[(size_t) i] = cell;
        PanelUnits::place (*cells[(size_t) i], { cell.getX() + 1, cell.getY() + 14, juce::jmax (0, cell.getWidth() - 2),
                                                  juce::jmax (0, cell.getHeight() - 14) }, unitScale);
    }

    // The left part gets what the cells leave, less a gap of 8: 384 - 168 - 8 = 208. The meter
    // takes 34 % of the height, 62 of 182.
    const int mw = (g - cw) - juce::jmin (g - cw, 8);
    const int mh = juce::jmin (contentH, juce::roundToInt (contentH * 0.34));
    meterRect = juce::Rectangle<int> (8, top, mw, mh).toFloat();
    const int captionY = top + mh + juce::jmin (contentH - mh, 4);
    const int captionH = juce::jmin (14, juce::jmax (0, top + contentH - captionY));
    attackLabelRect = { 8, captionY, mw / 2, captionH };
    sustainLabelRect = { 8 + mw / 2, captionY, mw - mw / 2, captionH };
    // The two large dials get the height left under the captions: from 120 to 222, so 102 units.
    const int dialY = captionY + captionH, dialH = juce::jmax (0, top + contentH - dialY);
    PanelUnits::place (attackDial, { 10, dialY, juce::jmax (0, mw / 2 - 4), dialH }, unitScale);
    PanelUnits::place (sustainDial, { 10 + mw / 2, dialY, juce::jmax (0, mw - mw / 2 - 4), dialH }, unitScale);
    // Done after placing, because the text box may be no wider than its dial and that width is
    // known only now.
    for (auto* d : allDials())
        d->setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmin (56, d->getWidth()), 18);
}

void VantrelTransientPanel::paint (juce::Graphics& g)
{
    // The card is drawn in pixels, so its corner is scaled by hand. From the transform on,
    // everything is drawn in units.
    card.draw (g, getLocalBounds(), cardCorner * unitScale, juce::Colour (0xffe82b82));
    g.addTransform (juce::AffineTransform::scale (unitScale));

    // The channel's name follows the title and uses whatever room the header leaves before ON.
    const juce::Font titleFont (12.5f, juce::Font::bold);
    const int titleW = juce::jmin (150, (int) std::ceil (titleFont.getStringWidthFloat ("TRANSIENT SHAPER")));
    g.setColour (textColour);
    // Starting at 12, this width stops 6 units short of the ON button, as does the name's width
    // below.
    ControlPainting::drawFittedCaption (g, "TRANSIENT SHAPER", { 12, 6, juce::jmin (titleW, juce::jmax (0, powerRect.getX() - 18)), 22 },
                                        titleFont, juce::Justification::centredLeft, 0.7f);
    g.setColour (dimText);
    const int nameX = 12 + titleW + 10;
    ControlPainting::drawFittedCaption (g, (getChannelName ? getChannelName() : juce::String()) + "  |  1 BAND",
                                        { nameX, 6, juce::jmax (0, powerRect.getX() - 6 - nameX), 22 },
                                        juce::Font (10.5f, juce::Font::bold), juce::Justification::centredLeft, 0.7f);

    const auto box = meterRect;
    g.setColour (juce::Colour (0xff0f0917));
    g.fillRect (box);
    g.setColour (juce::Colour (0xaa7846be));
    g.drawRect (box, 1.0f);
    g.setColour (traceColour.withAlpha (settings.on ? 0.14f : 0.06f));
    g.fillRect (ControlPainting::insetSafely (box, 1.0f));

    // Full deflection is 12 dB and larger values are clamped. In a box 62 high, half is 28, so +6
    // dB lies 14 units above the centre line.
    const float cy = box.getY() + box.getHeight() / 2, half = box.getHeight() / 2 - 3.0f;
    const auto levelY = [cy, half] (float dB) { return cy - juce::jlimit (-1.0f, 1.0f, dB / 12.0f) * half; };
    g.setColour (juce::Colour (0x44c9b6f2));
    for (float dB : { 6.0f, -6.0f })
        g.fillRect (box.getX(), levelY (dB), box.getWidth(), 1.0f);
    g.setColour (juce::Colour (0x88c9b6f2));
    g.fillRect (box.getX(), cy, box.getWidth(), 1.0f);

    {
        // Keeps the strokes inside the box; the saved state lifts the clip again before the texts
        // are drawn.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (box.getSmallestIntegerContainer());
        // 240 points have 239 gaps, so the newest entry lands exactly on the right edge.
        const float step = box.getWidth() / (float) (historyLength - 1);
        juce::Path area, clipLine;
        area.startNewSubPath (box.getX(), cy);
        for (int i = 0; i < historyLength; ++i)
        {
            const float x = box.getX() + (float) i * step;
            area.lineTo (x, levelY (gainHistory[(size_t) i]));
            // Reduction rises from the bottom edge, with 12 dB as full height: 3 dB reaches a
            // quarter of the way up.
            const float clipY = box.getBottom() - 1.0f - (box.getHeight() - 2.0f) * juce::jlimit (0.0f, 1.0f, clipHistory[(size_t) i] / 12.0f);
            if (i == 0)
                clipLine.startNewSubPath (x, clipY);
            else
                clipLine.lineTo (x, clipY);
        }
        // Back to the centre line before closing, so the fill lies between the trace and 0 dB.
        area.lineTo (box.getRight(), cy);
        area.closeSubPath();
        g.setColour (traceColour.withAlpha (settings.on ? 0.45f : 0.12f));
        g.fillPath (area);
        g.setColour (traceColour.withAlpha (settings.on ? 1.0f : 0.3f));
        g.strokePath (area, juce::PathStrokeType (1.4f));
        if (settings.clip)
        {
            g.setColour (clipColour);
            g.strokePath (clipLine, juce::PathStrokeType (1.2f));
        }
    }

    const auto textArea = box.reduced (6.0f, 2.0f);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    // The figures are the newest entries of the trace, so text and curve agree.
    const float gain = gainHistory.back(), reduction = clipHistory.back();
    g.setColour (textColour);
    g.drawText ("GAIN  " + juce::String (gain > 0.0f ? "+" : "") + juce::String (gain, 1) + " dB", textArea,
                juce::Justification::topLeft, true);
    if (settings.clip)
    {
        g.setColour (reduction > 0.1f ? clipColour : dimText);
        g.drawText ("CLIP  -" + juce::String (reduction, 1) + " dB", textArea, juce::Justification::topRight, true);
    }

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xffff7fb0));
    g.drawText ("ATTACK", attackLabelRect, juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff6fe8ff));
    g.drawText ("SUSTAIN", sustainLabelRect, juce::Justification::centred, true);
    g.setColour (textColour);
    const char* const captions[] = { "SENS", "LENGTH", "SHAPE", "MIX", "OUT", "CEIL" };
    for (size_t i = 0; i < cellRects.size(); ++i)
        g.drawText (captions[i], cellRects[i].withHeight (14), juce::Justification::centred, true);
}
