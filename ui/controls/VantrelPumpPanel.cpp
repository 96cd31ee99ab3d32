/*
 * Edits one channel's sidechain settings and previews the eight ducking curves. A control change
 * or cell press runs writeSettings, which asks the guard for a channel, gathers the controls into
 * `settings` and hands the whole struct to the processor. refresh runs the other way, copying the
 * processor's settings into `settings` and the controls without notifying, so a load does not
 * write back. paint reads `settings`, not the controls, and the chosen shape lives there alone
 * because no child component holds it.
 */
#include "ui/controls/VantrelPumpPanel.h"

#include "engine/SidechainPump.h"
#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/Painting.h"
#include "ui/controls/PanelCard.h"

// Item ids follow the list order while sources do not: HAT is id 4 but source 2, CLAP is id 5 but
// source 1. Convert with sourceForId and idForSource rather than by arithmetic. Ids start at 1
// because a JUCE combo box uses 0 for no selection.
const std::array<VantrelPumpPanel::SourceItem, 11> VantrelPumpPanel::sourceItems { {
    { 1, "SRC: AUTO KICK", -1 }, { 2, "SRC: KICK", 0 },   { 3, "SRC: BASS", 5 },   { 4, "SRC: HAT", 2 },
    { 5, "SRC: CLAP", 1 },       { 6, "SRC: PERC 1", 3 }, { 7, "SRC: PERC 2", 4 }, { 8, "SRC: SYNTH", 6 },
    { 9, "SRC: VOCAL", 7 },      { 10, "SRC: TOP LOOP", 8 }, { 11, "SRC: HOST BEAT", 9 },
} };

// The index is the shape number stored in the settings and passed to pumpDuckAmount, so names,
// colours and cells must keep the same order.
const std::array<const char*, 8> VantrelPumpPanel::shapeNames { "PUMP", "LINEAR", "SMOOTH", "SWELL", "HOLD", "DOUBLE", "GATE", "TIGHT" };

const std::array<juce::Colour, 8> VantrelPumpPanel::shapeColours {
    juce::Colour (0xffff287b), juce::Colour (0xff18e0ff), juce::Colour (0xffffd000), juce::Colour (0xffb4ff43),
    juce::Colour (0xffff8a00), juce::Colour (0xffb04bff), juce::Colour (0xff3d8bff), juce::Colour (0xffff4b3a),
};

namespace
{
const juce::Colour ink (0xfff0e8ff), depthColour (0xffc2185b);

void styleSlider (juce::Slider& s, double low, juce::Colour track, const char* tooltip)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The lower bound also picks the upper one: 0 gives the depth range 0..95, and 10 gives the
    // release range 10..100.
    s.setRange (low, low == 0.0 ? 95.0 : 100.0, 1.0);
    s.setColour (juce::Slider::trackColourId, track);
    s.setColour (juce::Slider::thumbColourId, ink);
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff3d2c60));
    s.setTooltip (tooltip);
}
} // namespace

// The guard takes the getChannel member, not the parameter that has been moved from. This relies
// on getChannel being declared before guard in the class, as members are built in that order.
VantrelPumpPanel::VantrelPumpPanel (VantrelAudioProcessor* p, std::function<int()> channel, std::function<juce::String()> name)
    : processor (p), getChannel (std::move (channel)), getChannelName (std::move (name)), guard (*this, getChannel)
{
    // Clearing lastChannel defeats the early return in refresh, so the controls reload even when
    // the settings match. A held slider still puts the reload off.
    guard.onChannelChanged = [this] {
        lastChannel = -1;
        refresh();
    };
    PanelUnits::useUnscaledLooks (*this);

    sidechainButton.setTooltip ("Sidechain: duck the selected channel every time the source channel hits");
    sidechainButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffc2185b));
    sidechainButton.setColour (juce::ToggleButton::tickColourId, ink);
    sidechainButton.onClick = [this] { writeSettings(); };

    for (const auto& item : sourceItems)
        sourceBox.addItem (item.text, item.id);
    sourceBox.setSelectedId (1, juce::dontSendNotification);
    sourceBox.setTooltip ("Channel that triggers the sidechain (its steps; loops are followed by onset detection). AUTO KICK = the kick channel.");
    sourceBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff7846be));
    sourceBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff261638));
    sourceBox.setColour (juce::ComboBox::textColourId, ink);
    sourceBox.setColour (juce::ComboBox::arrowColourId, ink);
    sourceBox.onChange = [this] { writeSettings(); };

    styleSlider (depthSlider, 0.0, depthColour, "DEPTH: how far the channel ducks on each trigger");
    styleSlider (releaseSlider, 10.0, juce::Colour (0xffe0620f), "RELEASE: how long the channel takes to come back (fraction of a beat)");
    // Settings hold fractions and sliders hold percent, so 0.6 shows as 60. The change handlers
    // are attached after this, so setting up the sliders writes nothing to a channel.
    depthSlider.setValue (settings.depth * 100.0, juce::dontSendNotification);
    releaseSlider.setValue (settings.release * 100.0, juce::dontSendNotification);
    depthSlider.onValueChange = [this] { writeSettings(); };
    releaseSlider.onValueChange = [this] { writeSettings(); };

    for (auto* c : std::initializer_list<juce::Component*> { &sidechainButton, &sourceBox, &depthSlider, &releaseSlider })
        addAndMakeVisible (c);
}

int VantrelPumpPanel::sourceForId (int id) noexcept
{
    for (const auto& item : sourceItems)
        if (item.id == id)
            return item.source;
    // Also the answer for id 0, when the box has no selection.
    return -1;
}

int VantrelPumpPanel::idForSource (int source) noexcept
{
    for (const auto& item : sourceItems)
        if (item.source == source)
            return item.id;
    return 1;
}

void VantrelPumpPanel::resized()
{
    // Cells and label areas stay in design units for paint and mouseDown, whereas child components
    // are placed through PanelUnits with the scale. Both must come from the same unitScale or
    // presses would miss the drawn cells.
    unitScale = PanelUnits::scaleFor (getLocalBounds(), designWidth, designHeight);
    auto area = PanelUnits::layoutBounds (getLocalBounds(), unitScale).reduced (6);
    const int w = area.getWidth();

    PanelUnits::place (sidechainButton, area.removeFromTop (22).withWidth (juce::jmin (102, w)), unitScale);
    area.removeFromTop (4);
    PanelUnits::place (sourceBox, area.removeFromTop (22), unitScale);
    area.removeFromTop (4);

    const auto band = area.removeFromTop (84);
    const int c = w / 4;
    for (int k = 0; k < 4; ++k)
    {
        // Shapes 0..3 fill the upper row and 4..7 the lower. In a layout 212 wide, w is 200 and c
        // is 50, so cells are 48 wide and start at 6, 56, 106 and 156, with the rows at 58 and 98.
        // The clamp keeps a very narrow panel from giving negative widths.
        shapeCells[(size_t) k] = { area.getX() + k * c, band.getY(), juce::jmax (0, c - 2), 38 };
        shapeCells[(size_t) k + 4] = { area.getX() + k * c, band.getY() + 40, juce::jmax (0, c - 2), 38 };
    }

    auto depthRow = area.removeFromTop (22);
    depthLabelArea = depthRow.removeFromLeft (46);
    PanelUnits::place (depthSlider, depthRow, unitScale);
    auto releaseRow = area.removeFromTop (22);
    releaseLabelArea = releaseRow.removeFromLeft (46);
    PanelUnits::place (releaseSlider, releaseRow, unitScale);
}

void VantrelPumpPanel::writeSettings()
{
    if (processor == nullptr)
        return;
    // A negative channel means the edit must not be written, so the method leaves before touching
    // `settings` or the processor.
    const int ch = guard.writableChannel();
    if (ch < 0)
        return;
    // Shape is not gathered here, since mouseDown or refresh has already put it in `settings`. It
    // still goes out with the rest.
    settings.on = sidechainButton.getToggleState();
    settings.depth = (float) depthSlider.getValue() / 100.0f;
    settings.release = (float) releaseSlider.getValue() / 100.0f;
    settings.source = sourceForId (sourceBox.getSelectedId());
    processor->setLanePump (ch, settings);
    repaint();
}

void VantrelPumpPanel::mouseDown (const juce::MouseEvent& e)
{
    // Brings the press into the units of the cells: at scale 1.5, pixel 300 is tested as 200. A
    // press in the gaps between cells changes nothing.
    const auto p = (e.position / unitScale).toInt();
    for (size_t k = 0; k < shapeCells.size(); ++k)
    {
        if (shapeCells[k].contains (p))
        {
            settings.shape = (int32_t) k;
            writeSettings();
            return;
        }
    }
}

void VantrelPumpPanel::refresh()
{
    // A load during a drag would pull the thumb away from the mouse, so it waits until both
    // sliders are released.
    if (processor == nullptr || depthSlider.isMouseButtonDown() || releaseSlider.isMouseButtonDown())
        return;
    const int ch = getChannel();
    const auto s = processor->getLanePump (ch);
    // Exact float comparison is enough here, because a tiny difference merely costs one more
    // reload. Skipping equal settings avoids a repaint on each tick.
    if (ch == lastChannel && s.on == settings.on && s.depth == settings.depth && s.release == settings.release
        && s.shape == settings.shape && s.source == settings.source)
        return;

    lastChannel = ch;
    guard.loaded (ch);
    settings = s;
    // Without dontSendNotification the first setter would run writeSettings while the later
    // controls still showed the old values, sending the channel a mix of both.
    sidechainButton.setToggleState (s.on, juce::dontSendNotification);
    depthSlider.setValue (s.depth * 100.0, juce::dontSendNotification);
    releaseSlider.setValue (s.release * 100.0, juce::dontSendNotification);
    sourceBox.setSelectedId (idForSource (s.source), juce::dontSendNotification);
    repaint();
}

void VantrelPumpPanel::paint (juce::Graphics& g)
{
    // From here on everything is drawn in design units, matching the stored cells and label areas.
    g.addTransform (juce::AffineTransform::scale (unitScale));
    const auto local = PanelUnits::layoutBounds (getLocalBounds(), unitScale);
    drawPanelCard (g, local.toFloat(), cardCorner, juce::Colour (settings.on ? 0xffe82b82 : 0xffb08a58));

    g.setColour (ink);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (getChannelName != nullptr ? getChannelName() : juce::String(),
                juce::Rectangle<int> (local.getX() + 110, local.getY() + 6, juce::jmax (local.getWidth() - 116, 0),
                                      juce::jmin (juce::jmax (local.getHeight() - 12, 0), 22)),
                juce::Justification::centredRight, true);

    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.setColour (depthColour);
    g.drawText ("DEPTH", depthLabelArea, juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xffff9a3c));
    g.drawText ("RELEASE", releaseLabelArea, juce::Justification::centredLeft, false);

    // Below 0.35 the dip would be too flat to read the shape, so the cells never draw less.
    const float depth = juce::jlimit (0.35f, 0.95f, settings.depth > 0.0f ? settings.depth : 0.0f);
    // The floor of 0.1 also keeps the division by release below away from zero. The shape is
    // clamped for drawing, so an out-of-range value highlights the nearest end cell.
    const float release = juce::jlimit (0.1f, 1.0f, settings.release);
    const int selected = juce::jlimit (0, 7, (int) settings.shape);
    for (int k = 0; k < 8; ++k)
    {
        const auto cell = shapeCells[(size_t) k].toFloat();
        const auto colour = shapeColours[(size_t) k].darker (0.4f);
        const bool isSelected = k == selected;
        g.setColour (isSelected ? colour.withAlpha (0.28f) : juce::Colour (0xff0f0917));
        g.fillRoundedRectangle (cell, 3.0f);

        juce::Path curve;
        // One curve step per unit: a cell 48 wide gives n = 44 and 45 points. A cell narrower than
        // 3 units gives a negative n, and the path stays empty.
        const int n = (int) (cell.getWidth() - 4);
        const float base = cell.getBottom() - 4, height = cell.getHeight() - 14;
        for (int j = 0; j <= n; ++j)
        {
            // Release squeezes the curve in time: at 0.5, t reaches 1 halfway across the cell and
            // stays there. The jmax avoids dividing by zero when n is 0.
            const double t = juce::jlimit (0.0, 1.0, ((double) j / juce::jmax (n, 1)) / release);
            // The curve shows remaining level, so more ducking lies lower. In a cell 38 high,
            // height is 24: no duck is 24 above base, and a full duck at depth 0.8 is 4.8 above
            // it.
            const juce::Point<float> pt (cell.getX() + 2 + (float) j, base - (1.0f - (float) pumpDuckAmount (k, t) * depth) * height);
            if (j == 0)
                curve.startNewSubPath (pt);
            else
                curve.lineTo (pt);
        }
        // Without points there is nothing to close, and lineTo on an empty path would start from
        // the origin.
        if (isSelected && n >= 0)
        {
            auto fill = curve;
            fill.lineTo (cell.getRight() - 2, base);
            fill.lineTo (cell.getX() + 2, base);
            fill.closeSubPath();
            g.setColour (colour.withAlpha (0.35f));
            g.fillPath (fill);
        }
        // The chosen cell stays marked while the pump is off, but its curve is dimmer.
        if (isSelected)
            g.setColour (settings.on ? colour.brighter (0.2f) : colour.withAlpha (0.8f));
        else
            g.setColour (colour.withAlpha (0.55f));
        g.strokePath (curve, juce::PathStrokeType (isSelected ? 1.8f : 1.2f));

        g.setColour (isSelected ? ink : colour.withAlpha (0.9f));
        g.setFont (juce::Font (8.5f, juce::Font::bold));
        g.drawText (shapeNames[(size_t) k], cell.withHeight (11.0f), juce::Justification::centred, false);

        g.setColour (isSelected ? colour : colour.withAlpha (0.35f));
        // Inset by half a unit so that a thin outline stays inside its cell.
        g.drawRoundedRectangle (ControlPainting::safeRect (cell.getX() + 0.5f, cell.getY() + 0.5f, cell.getWidth() - 1, cell.getHeight() - 1),
                                3.0f, isSelected ? 1.8f : 1.0f);
    }
}
