/*
 * Edits one channel's EQ through a local copy of the shown band set. refresh() pulls the
 * processor's state into that copy when it differs, and syncControls() carries the copy on to the
 * dials and columns. Edits run the other way: they change the copy, switch a bypassed EQ on where
 * needed and write to the channel the guard has recorded as loaded. The updating flag keeps a sync
 * from being taken for an edit, dragging holds off reloads, and lastChannel = -1 forces one.
 * Layout and mouse handling work in design units, scaled by unitScale.
 */
#include "ui/controls/VantrelEqPanel.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/PanelCard.h"

namespace
{
const juce::Colour ink (0xfff0e8ff), buttonFill (0xff160c24), amber (0xffffb21f), inUseFill (0xffd9a05b);

// In the order of the scaleBox items, whose ids are one higher than the index here.
constexpr std::array<float, 6> scaleChoices { 3.0f, 6.0f, 12.0f, 15.0f, 24.0f, 36.0f };
// Five steps roughly double Q, as 1.15 to the fifth power is about 2.01.
constexpr float wheelStep = 1.15f;
constexpr float qDragPixelsPerOctave = 28.0f;

void styleDial (juce::Slider& dial, juce::LookAndFeel& look, juce::Colour accent, const char* tooltip)
{
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    dial.setColour (juce::Slider::rotarySliderFillColourId, accent);
    dial.setColour (juce::Slider::thumbColourId, accent);
    dial.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x55402a14));
    // The dial only borrows the look; the panel's destructor has to detach it again.
    dial.setLookAndFeel (&look);
    dial.setTooltip (tooltip);
}

void styleButton (juce::TextButton& b, const char* tooltip)
{
    b.setColour (juce::TextButton::buttonColourId, buttonFill);
    b.setColour (juce::TextButton::textColourOffId, ink);
    b.setColour (juce::TextButton::buttonOnColourId, amber);
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    b.setTooltip (tooltip);
}

void styleBox (juce::ComboBox& box, juce::LookAndFeel& look, const char* tooltip)
{
    box.setColour (juce::ComboBox::backgroundColourId, buttonFill);
    box.setColour (juce::ComboBox::textColourId, ink);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x66402a14));
    box.setColour (juce::ComboBox::arrowColourId, ink);
    box.setJustificationType (juce::Justification::centred);
    box.setLookAndFeel (&look);
    box.setTooltip (tooltip);
}
} // namespace

// The guard is given the member getChannel because the parameter has been moved from.
VantrelEqPanel::VantrelEqPanel (VantrelAudioProcessor* p, std::function<int()> channel, std::function<juce::String()> name)
    : processor (p), getChannel (std::move (channel)), getChannelName (std::move (name)), guard (*this, getChannel)
{
    // Ends the drag first, since refresh() doesn't reload while one is running and the pointer
    // would go on editing a band of the previous channel.
    guard.onChannelChanged = [this] {
        dragging = false;
        lastChannel = -1;
        refresh();
    };
    PanelUnits::useUnscaledLooks (*this);
    setUpControls();
}

VantrelEqPanel::~VantrelEqPanel()
{
    // Lists every control that was given knobLook. JUCE requires that no component still uses a
    // LookAndFeel when it is destroyed, so a newly styled control belongs here as well.
    for (auto* c : std::initializer_list<juce::Component*> { &freqDial, &gainDial, &qDial, &outputDial, &slopeBox, &scaleBox })
        c->setLookAndFeel (nullptr);
}

void VantrelEqPanel::setUpControls()
{
    powerButton.setButtonText ("ON");
    powerButton.setTooltip ("Equaliser on / bypass for the selected channel");
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.onClick = [this] {
        if (processor != nullptr)
            if (const int ch = guard.writableChannel(); ch >= 0)
                processor->setLaneEqEnabled (ch, powerButton.getToggleState());
        repaint();
    };

    styleButton (resetButton, "Reset every band of every set (stereo, left, right, mid, side) of the selected channel");
    resetButton.onClick = [this] {
        if (processor != nullptr)
            if (const int ch = guard.writableChannel(); ch >= 0)
                processor->resetLaneEq (ch);
        // The channel is unchanged after a reset, so only the -1 makes refresh() reload for
        // certain.
        lastChannel = -1;
        refresh();
    };

    styleDial (freqDial, knobLook, juce::Colour (0xffe0620f), "FREQ of the selected band");
    freqDial.setRange (20.0, 20000.0, 0.1);
    // Puts 1000 Hz at the middle of the dial's travel; without the skew nearly all of it would go
    // to the high frequencies. The Q dial does the same with 1.0.
    freqDial.setSkewFactorFromMidPoint (1000.0);
    styleDial (gainDial, knobLook, juce::Colour (0xffc2185b), "GAIN of the selected band");
    gainDial.setRange (-60.0, 24.0, 0.1);
    gainDial.setDoubleClickReturnValue (true, 0.0);
    styleDial (qDial, knobLook, juce::Colour (0xff3f7d2a), "Q (width) of the selected band");
    qDial.setRange (0.2, 10.0, 0.01);
    qDial.setSkewFactorFromMidPoint (1.0);
    styleDial (outputDial, knobLook, juce::Colour (0xff2a7fa8),
               "OUTPUT gain of this channel's whole EQ (like the Gain of EQ Eight). Double-click = 0 dB");
    outputDial.setRange (-15.0, 15.0, 0.1);
    outputDial.setDoubleClickReturnValue (true, 0.0);
    // These three edit the selected band. The output dial has its own handler because its value
    // belongs to the whole EQ.
    for (auto* dial : { &freqDial, &gainDial, &qDial })
        dial->onValueChange = [this] { bandDialsChanged(); };
    outputDial.onValueChange = [this] { outputChanged(); };

    styleButton (adaptiveQButton, "Adaptive Q: bells and shelves get narrower the more they boost or cut, like EQ Eight");
    adaptiveQButton.setClickingTogglesState (true);
    // Shares the output dial's handler because the processor takes the gain and this switch in one
    // call.
    adaptiveQButton.onClick = [this] { outputChanged(); };
    styleButton (fftButton, "Spectrum analyser behind the curve on / off");
    fftButton.setClickingTogglesState (true);
    fftButton.setToggleState (true, juce::dontSendNotification);
    fftButton.onClick = [this] {
        fftOn = fftButton.getToggleState();
        repaint();
    };

    styleBox (slopeBox, knobLook, "Cut steepness (dB per octave)");
    // Ids run from 1, so an item's id is the band's slope plus 1.
    slopeBox.addItemList ({ "12 dB/oct", "24 dB/oct", "48 dB/oct" }, 1);
    slopeBox.onChange = [this] { changeSlope(); };
    styleBox (scaleBox, knobLook,
              "SCALE of the graph (dB shown above and below the middle line). A smaller range = finer control, like the Scale of EQ Eight");
    scaleBox.addItemList ({ "+-3 dB", "+-6 dB", "+-12 dB", "+-15 dB", "+-24 dB", "+-36 dB" }, 1);
    // Id 4 is 15 dB. No notification goes out, so onChange doesn't run and scaleDb keeps its
    // initial value.
    scaleBox.setSelectedId (4, juce::dontSendNotification);
    scaleBox.onChange = [this] {
        // An id of 0, which a ComboBox gives with nothing selected, is raised to 1 and means 3 dB;
        // id 5 gives index 4, 24 dB.
        scaleDb = scaleChoices[(size_t) juce::jlimit (1, 6, scaleBox.getSelectedId()) - 1];
        repaint();
    };

    static const char* const setCaptions[] = { "STEREO", "L", "R", "MID", "SIDE" };
    static const char* const setTooltips[] = { "Whole EQ on both channels",
                                               "A complete EQ that works only on the LEFT channel",
                                               "A complete EQ that works only on the RIGHT channel",
                                               "A complete EQ on the MID (centre / mono) part of the signal",
                                               "A complete EQ on the SIDE (stereo width) part of the signal" };
    // The set number indexes the captions, the tooltips and the widths in resized(), so a further
    // set needs an entry in all three.
    for (int s = 0; s < eqBandSetCount; ++s)
    {
        auto& b = setButtons[(size_t) s];
        b.setButtonText (setCaptions[s]);
        styleButton (b, setTooltips[s]);
        b.onClick = [this, s] { selectSet (s); };
    }
    setButtons[0].setToggleState (true, juce::dontSendNotification);

    // The columns must exist before syncControls() runs below, as it dereferences each of them.
    for (int i = 0; i < eqBandsPerSet; ++i)
        setUpColumn (i);

    for (auto* c : std::initializer_list<juce::Component*> { &powerButton, &resetButton, &freqDial, &gainDial, &qDial,
                                                               &outputDial, &adaptiveQButton, &fftButton, &slopeBox, &scaleBox })
        addAndMakeVisible (c);
    for (auto& b : setButtons)
        addAndMakeVisible (b);
    syncControls();
}

void VantrelEqPanel::setUpColumn (int i)
{
    auto column = std::make_unique<VantrelEqBandColumn>();
    column->bandNumber = i + 1;
    column->setTooltip ("Band " + juce::String (i + 1) + ": the box picks the filter type, the square switches the band on / off");
    column->menus = &menus;
    // Selecting only moves the dials to another band; nothing is written to the processor.
    column->onSelect = [this, i] {
        if (i == selectedBand)
            return;
        selectedBand = i;
        syncControls();
        repaint();
    };
    column->onToggle = [this, i] (bool on) {
        // Set before editBand(), whose sync loads the dials from the selected band.
        selectedBand = i;
        editBand (i, [on] (EqBand& b) { b.on = on; });
    };
    column->onTypeChosen = [this, i] (int item) {
        selectedBand = i;
        // chooseType() gets the whole band and returns its replacement, so a type change may touch
        // more than the type.
        editBand (i, [item] (EqBand& b) { b = EqPanelModel::chooseType (b, item); });
    };
    addAndMakeVisible (*column);
    columns[(size_t) i] = std::move (column);
}

//==============================================================================
void VantrelEqPanel::resized()
{
    // The scale is computed first because every rectangle below is in design units and place()
    // converts it.
    unitScale = PanelUnits::scaleFor (getLocalBounds(), designWidth, designHeight);
    const auto place = [this] (juce::Component& c, juce::Rectangle<int> r) { PanelUnits::place (c, r, unitScale); };

    // Each strip is cut from what the previous ones left, so the order of the calls is the layout:
    // the first removed from the right lies outermost.
    auto area = PanelUnits::layoutBounds (getLocalBounds(), unitScale).reduced (8, 5);
    auto top = area.removeFromTop (24);
    place (resetButton, top.removeFromRight (64));
    top.removeFromRight (6);
    place (powerButton, top.removeFromRight (56));
    top.removeFromRight (4);
    place (fftButton, top.removeFromRight (34).reduced (0, 2));
    top.removeFromRight (2);
    place (adaptiveQButton, top.removeFromRight (34).reduced (0, 2));
    top.removeFromLeft (34);
    static constexpr int setWidths[] = { 58, 32, 32, 44, 44 };
    for (size_t s = 0; s < setButtons.size(); ++s)
        place (setButtons[s], top.removeFromLeft (setWidths[s]).reduced (1));

    auto bottom = area.removeFromBottom (54);
    auto columnRow = bottom.removeFromTop (34);
    // Integer division; the remainder stays free at the right end of the row.
    const int columnWidth = area.getWidth() / eqBandsPerSet;
    for (auto& column : columns)
        place (*column, columnRow.removeFromLeft (columnWidth));
    auto row = bottom.removeFromTop (18);
    place (scaleBox, row.removeFromRight (76).reduced (0, 1));
    row.removeFromRight (4);
    place (slopeBox, row.removeFromRight (70).reduced (0, 1));
    row.removeFromRight (4);
    // The readout gets whatever the two boxes leave.
    readoutArea = row;

    const auto dialBlock = area.removeFromRight (106);
    area.removeFromRight (4);
    graphArea = area.reduced (2).toFloat();

    // The dial block is 106 wide, so a cell is 53. Index k runs across and then down: k = 2, the Q
    // dial, lands at the left of the second row.
    const int cellW = dialBlock.getWidth() / 2, cellH = dialBlock.getHeight() / 2;
    juce::Slider* const dials[] = { &freqDial, &gainDial, &qDial, &outputDial };
    for (int k = 0; k < 4; ++k)
    {
        const juce::Rectangle<int> cell (dialBlock.getX() + (k % 2) * cellW, dialBlock.getY() + (k / 2) * cellH, cellW, cellH);
        const int c = juce::jmin (cell.getHeight(), 26);
        // The dial is square and leaves the caption's height free. A cell 53 x 60 keeps 26 for the
        // caption and gives min (56, 49, 32) = 32.
        const int side = juce::jmax (0, juce::jmin (56, cell.getWidth() - 4, cell.getHeight() - c - 2));
        place (*dials[k], { cell.getX() + (cell.getWidth() - side) / 2, cell.getY() + 2, side, side });
        captionAreas[(size_t) k] = cell.withTrimmedTop (cell.getHeight() - c);
    }
}

EqPanelModel::GraphMapping VantrelEqPanel::mapping() const
{
    // Built anew at each call, so hit tests and the spectrum use the current size, scale and
    // sample rate. Without a processor 44100 stands in.
    const double rate = processor != nullptr ? processor->sharedSampleRate.load() : 44100.0;
    return { graphArea, scaleDb, EqPanelModel::graphSampleRate (rate), adaptiveQ };
}

//==============================================================================
void VantrelEqPanel::refresh()
{
    // Runs ahead of the drag check so that the spectrum keeps moving while a band is dragged.
    updateSpectrum();
    // During a drag the local copy leads; a reload could replace the band under the pointer.
    if (dragging || processor == nullptr)
        return;

    const int ch = getChannel();
    float gain = 0.0f;
    bool aq = false;
    processor->getLaneEqOutput (ch, gain, aq);
    // An exact comparison is enough, since a needless mismatch costs no more than a repaint.
    if (gain != outputDb || aq != adaptiveQ || ch != lastChannel)
    {
        outputDb = gain;
        adaptiveQ = aq;
        updating = true;
        outputDial.setValue (gain, juce::dontSendNotification);
        adaptiveQButton.setToggleState (aq, juce::dontSendNotification);
        updating = false;
        repaint();
    }

    const auto current = processor->getLaneEqBandSet (ch, currentSet);
    bool inUseChanged = false;
    // Goes through all sets without stopping at the first change, because setInUse has to be
    // updated for each. The shown set reuses the copy fetched above.
    for (int s = 0; s < eqBandSetCount; ++s)
    {
        const bool inUse = EqPanelModel::setInUse (s == currentSet ? current : processor->getLaneEqBandSet (ch, s));
        inUseChanged = inUseChanged || inUse != setInUse[(size_t) s];
        setInUse[(size_t) s] = inUse;
    }

    const bool on = processor->isLaneEqEnabled (ch);
    bool outOfDate = ch != lastChannel || on != eqOnShown || inUseChanged;
    // Stops at the first differing band; one is enough to reload the whole set.
    for (size_t i = 0; i < bands.size() && ! outOfDate; ++i)
        outOfDate = ! EqPanelModel::sameBand (current[i], bands[i]);
    if (! outOfDate)
        return;

    // The bands are copied before the guard is told that ch is loaded. Edits go to the loaded
    // channel, so the copy has to be that channel's by then.
    bands = current;
    lastChannel = ch;
    guard.loaded (ch);
    eqOnShown = on;
    powerButton.setToggleState (on, juce::dontSendNotification);
    for (size_t s = 0; s < setButtons.size(); ++s)
    {
        auto& b = setButtons[s];
        // A set in use is tinted even when it isn't the one shown; the shown one has the amber
        // on-colour.
        b.setColour (juce::TextButton::buttonColourId, setInUse[s] ? inUseFill : buttonFill);
        b.setColour (juce::TextButton::buttonOnColourId, amber);
        b.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        b.repaint();
    }
    syncControls();
    repaint();
}

void VantrelEqPanel::updateSpectrum()
{
    if (! fftOn || processor == nullptr || ! isOnScreen())
        return;
    // When no samples are copied, the last outline stays.
    if (processor->copyLaneScope (getChannel(), scope.data()))
        showSpectrum (scope.data());
}

void VantrelEqPanel::showSpectrum (const float* samples)
{
    spectrum.analyse (samples);
    auto outline = spectrumOutline (graphArea, mapping().sampleRate);
    lastSpectrumRepaint.clear();
    // With no earlier outline there is nothing to compare, so the whole graph is repainted. Later
    // calls repaint only the strips where the old and new outlines differ.
    if (shownSpectrum.empty())
        lastSpectrumRepaint.add ((graphArea * unitScale).getSmallestIntegerContainer());
    else
    {
        // The stroke's half width and mitred joints reach 1.5 units past a point; a pixel and a
        // half more for the smoothing at any scale.
        const float reach = 1.5f + 1.5f / unitScale;
        // reach is in design units: at scale 2 it is 1.5 + 0.75 = 2.25, or 4.5 pixels. Dividing
        // 2000 by the squared scale turns an area in square pixels into square units, 500 at scale
        // 2.
        for (const auto& strip : EqPanelModel::spectrumRepaintStrips (shownSpectrum, outline, graphArea, reach, 2000.0f / (unitScale * unitScale)))
            lastSpectrumRepaint.add ((strip * unitScale).getSmallestIntegerContainer());
    }
    // Replaced only after the strips are computed, because they need the previous outline.
    shownSpectrum = std::move (outline);
    for (const auto& area : lastSpectrumRepaint)
        repaint (area);
}

void VantrelEqPanel::syncControls()
{
    // Stays set until the last line, so the dial and box handlers return early if a control calls
    // back. An early return from this method would leave them blocked.
    updating = true;
    const auto& b = bands[(size_t) juce::jlimit (0, eqBandsPerSet - 1, selectedBand)];
    freqDial.setValue (b.freq, juce::dontSendNotification);
    gainDial.setValue (b.gainDb, juce::dontSendNotification);
    qDial.setValue (b.q, juce::dontSendNotification);

    for (size_t i = 0; i < columns.size(); ++i)
    {
        auto& c = *columns[i];
        const int icon = EqPanelModel::glyphIndex (bands[i]);
        const bool isSelected = (int) i == selectedBand;
        // A column repaints only when something it shows has changed, since this runs on every
        // drag step.
        if (c.iconIndex != icon || c.bandOn != bands[i].on || c.selected != isSelected)
        {
            c.iconIndex = icon;
            c.bandOn = bands[i].on;
            c.selected = isSelected;
            c.repaint();
        }
    }

    const bool cut = b.type == eqLowCut || b.type == eqHighCut;
    // Slope 0 selects id 1, "12 dB/oct". The box is kept up to date even while hidden for types
    // that aren't cuts.
    slopeBox.setSelectedId (b.slope + 1, juce::dontSendNotification);
    slopeBox.setVisible (cut);
    // Gain applies to shelves and bells; for the rest the dial is dimmed and disabled.
    const bool gainType = b.type == eqLowShelf || b.type == eqBell || b.type == eqHighShelf;
    gainDial.setEnabled (gainType);
    gainDial.setAlpha (gainType ? 1.0f : 0.35f);

    // Each band has its own default frequency and Q, so the double-click values are set again for
    // the selected band.
    const auto defaults = defaultEqBandSet()[(size_t) juce::jlimit (0, eqBandsPerSet - 1, selectedBand)];
    freqDial.setDoubleClickReturnValue (true, defaults.freq);
    qDial.setDoubleClickReturnValue (true, defaults.q);
    gainDial.setDoubleClickReturnValue (true, 0.0);
    updating = false;
}

//==============================================================================
void VantrelEqPanel::writeBand (int i)
{
    // Callers must have checked the processor and guard.writableChannel(). The loaded channel is
    // used, not getChannel(), because the copied bands belong to it.
    processor->setLaneEqBand (guard.loadedChannel(), i, bands[(size_t) i], currentSet);
    // Records the power state as shown, so the next refresh() doesn't take it for an outside
    // change.
    eqOnShown = powerButton.getToggleState();
}

// Makes an edit audible on a bypassed EQ. It dereferences the processor, so callers check that
// first.
void VantrelEqPanel::switchOnIfBypassed()
{
    if (powerButton.getToggleState())
        return;
    powerButton.setToggleState (true, juce::dontSendNotification);
    eqOnShown = true;
    processor->setLaneEqEnabled (guard.loadedChannel(), true);
}

// The common path for edits from columns, slope box and wheel. A refused edit leaves the band as
// it was, because the check precedes the change.
void VantrelEqPanel::editBand (int i, const std::function<void (EqBand&)>& change)
{
    if (processor == nullptr || guard.writableChannel() < 0)
        return;
    change (bands[(size_t) i]);
    switchOnIfBypassed();
    writeBand (i);
    syncControls();
    repaint();
}

void VantrelEqPanel::bandDialsChanged()
{
    if (updating || processor == nullptr || guard.writableChannel() < 0)
        return;
    // All three values are taken whichever dial moved. No sync is needed, as the dials already
    // show them.
    auto& b = bands[(size_t) selectedBand];
    b.freq = (float) freqDial.getValue();
    b.gainDb = (float) gainDial.getValue();
    b.q = (float) qDial.getValue();
    switchOnIfBypassed();
    writeBand (selectedBand);
    repaint();
}

void VantrelEqPanel::outputChanged()
{
    if (updating || processor == nullptr || guard.writableChannel() < 0)
        return;
    outputDb = (float) outputDial.getValue();
    adaptiveQ = adaptiveQButton.getToggleState();
    switchOnIfBypassed();
    processor->setLaneEqOutput (guard.loadedChannel(), outputDb, adaptiveQ);
    repaint();
}

void VantrelEqPanel::changeSlope()
{
    if (updating)
        return;
    // Read before editBand(), which sets the box again. "48 dB/oct" has id 3 and gives slope 2; no
    // selection gives 0.
    const int slope = juce::jmax (0, slopeBox.getSelectedId() - 1);
    editBand (selectedBand, [slope] (EqBand& b) {
        b.slope = slope;
        b = EqPanelModel::moveCutToItsSide (b);
    });
}

void VantrelEqPanel::selectSet (int set)
{
    if (set == currentSet)
        return;
    currentSet = set;
    for (size_t s = 0; s < setButtons.size(); ++s)
        setButtons[s].setToggleState ((int) s == set, juce::dontSendNotification);
    // The channel stays the same when the set changes, so the reload has to be forced, and
    // dragging must be false for refresh() to get that far.
    lastChannel = -1;
    dragging = false;
    refresh();
}

//==============================================================================
void VantrelEqPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = toUnits (e.position);
    // A negative result means no band lies under the pointer; the press then changes nothing.
    const int b = mapping().bandAt (bands, p);
    if (b >= 0 && processor != nullptr && guard.writableChannel() >= 0)
    {
        selectedBand = b;
        dragging = true;
        syncControls();
        switchOnIfBypassed();
        // Q drags are measured from this start, not from the previous event, so rounding and
        // clamping don't add up along the way.
        dragStartY = p.y;
        dragStartQ = bands[(size_t) b].q;
    }
    repaint();
}

void VantrelEqPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || guard.writableChannel() < 0)
        return;
    const auto p = toUnits (e.position);
    const auto g = graphArea;
    auto& b = bands[(size_t) selectedBand];
    // Clamped to the graph, so a pointer beyond its edge holds the band at the end of the range. A
    // graph without width counts as its left edge.
    const float tx = g.getWidth() > 0 ? (juce::jlimit (g.getX(), g.getRight(), p.x) - g.getX()) / g.getWidth() : 0.0f;
    b.freq = (float) EqPanelModel::GraphMapping::frequencyAt (tx);
    if (b.type == eqLowShelf || b.type == eqBell || b.type == eqHighShelf)
    {
        const float r = g.getHeight() > 0 ? juce::jlimit (0.0f, 1.0f, (p.y - g.getY()) / g.getHeight()) : 0.5f;
        // The top is +scaleDb, the middle 0 and the bottom -scaleDb. At a scale of 15, a quarter
        // of the way down gives 15 - 30 * 0.25 = 7.5 dB.
        b.gainDb = scaleDb - 2.0f * scaleDb * r;
    }
    else
    {
        // Types without gain use the vertical movement for Q: 28 units up from 1.0 gives 2.0, 28
        // down gives 0.5, within the Q dial's range.
        b.q = juce::jlimit (0.2f, 10.0f, dragStartQ * std::pow (2.0f, (dragStartY - p.y) / qDragPixelsPerOctave));
    }
    writeBand (selectedBand);
    syncControls();
    repaint();
}

void VantrelEqPanel::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void VantrelEqPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int b = mapping().bandAt (bands, toUnits (e.position));
    if (b < 0 || processor == nullptr || guard.writableChannel() < 0)
        return;
    selectedBand = b;
    // Restores every setting of the band, its type and on state included, not just the dial
    // values.
    bands[(size_t) b] = defaultEqBandSet()[(size_t) b];
    writeBand (b);
    syncControls();
    repaint();
}

void VantrelEqPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int b = mapping().bandAt (bands, toUnits (e.position));
    // Over a band the wheel selects and edits it; elsewhere on the panel it changes the band
    // already selected.
    if (b >= 0)
        selectedBand = b;
    // Steps multiply, so one up and one down cancel out: Q 1.0 goes to 1.15 and back, unless a
    // limit is reached.
    const float step = wheel.deltaY > 0.0f ? wheelStep : 1.0f / wheelStep;
    editBand (selectedBand, [step] (EqBand& band) { band.q = juce::jlimit (0.2f, 10.0f, band.q * step); });
}
