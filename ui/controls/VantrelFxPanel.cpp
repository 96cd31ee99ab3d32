/*
 * Shows one effect module of the selected channel and edits it. showModule fits a fixed pool of
 * dials and choice boxes to the module's parameters, then refresh fetches the channel's slot and
 * reload puts it into the controls. An edit goes the other way: writeModule gathers the controls
 * over the cached slot, cleans up the result and hands it to the processor. The guard remembers
 * which channel was loaded, and loading -1 into it forces the next refresh to reload. While
 * `updating` is set, changes made by the panel itself are not written back.
 */
#include "ui/controls/VantrelFxPanel.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/Painting.h"
#include "ui/controls/PanelCard.h"

#include <cmath>

namespace
{
const juce::Colour textColour (0xfff0e8ff), fieldColour (0xff0f0917), fieldOutline (0xff7846be),
    readoutOutline (0x66402a14), dimLabel (0xffb49ce0);

const char* const characterNames[] = { "SMOOTH", "LEAD", "DRUMS", "BASS", "VOCAL" };
// Indices into the STEREO slot's parameters. Row 0 is set by the five character buttons and row 7
// by the bass mono button, while row 3 has a dial that works only with bass mono on.
constexpr int stereoCharacterRow = 0, stereoBassHzRow = 3, stereoBassMonoRow = 7;

bool sameSlot (const FxSlot& a, const FxSlot& b) noexcept
{
    // Compares exactly, without a tolerance, so the smallest change from elsewhere reloads the
    // controls. A slot holding a NaN counts as changed at each refresh.
    if (a.on != b.on)
        return false;
    for (size_t i = 0; i < a.p.size(); ++i)
        if (! (a.p[i] == b.p[i]))   // a NaN never compares equal
            return false;
    return true;
}

// Stands in for NaN and infinity before a value is rounded to an index or drawn, where neither
// gives a usable result.
float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height)
{
    ControlPainting::drawFittedCaption (g, text, area, juce::Font (height, juce::Font::bold), juce::Justification::centred, 0.75f);
}
} // namespace

//==============================================================================
bool VantrelFxPanel::rowShown (int m, int row) noexcept
{
    if (m < 0 || m >= fxModuleCount || row < 0 || row >= fxParamCount (m))
        return false;
    // STEREO has dials for rows 3, 4 and 6 only; other modules show each of their rows. layoutFor
    // places the same three rows, so the two must change together.
    return m != fxStereo || row == 3 || row == 4 || row == 6;
}

bool VantrelFxPanel::rowIsChoice (int m, int row) noexcept
{
    // The range tests come first, so no spec is asked for a row that does not exist. STEREO is
    // left out: its character choice is a group of buttons, not a box.
    return m >= 0 && m < fxStereo && row >= 0 && row < fxParamCount (m) && fxParamSpec (m, row).choices != nullptr;
}

juce::Colour VantrelFxPanel::accentOf (int m) noexcept
{
    static const juce::uint32 accents[] = { 0xffc2185b, 0xffe0620f, 0xffb98200, 0xff1782b8, 0xff8a3fc0, 0xff2f8a3f };
    // With no module shown (-1) the first accent is used, so the empty card still has a colour.
    return juce::Colour (accents[m >= 0 && m < fxModuleCount ? m : 0]);
}

juce::String VantrelFxPanel::moduleName (int m)
{
    static const char* const names[] = { "SATURATOR", "COMPRESSOR", "FILTER", "DELAY", "REVERB", "STEREO" };
    return m >= 0 && m < fxModuleCount ? names[m] : "";
}

VantrelFxPanel::Layout VantrelFxPanel::layoutFor (int m, int W, int H)
{
    // Works out positions from the size alone and touches no control. Each size is cut to the
    // space that is left, so a tiny panel yields empty areas rather than negative ones. At 260 x
    // 240 the margin is 8, the inner area 244 x 224 and the header row 26 high.
    Layout l;
    const bool compact = H < 200;
    const int margin = compact ? 5 : 8;
    const int iw = juce::jmax (0, W - 2 * margin), ih = juce::jmax (0, H - 2 * margin);
    const int hh = juce::jmin (ih, compact ? 22 : 26);

    const int xw = juce::jmin (iw, 26);
    // The header fills from the right: close, reset, then power in what remains. At a width of 260
    // close starts at 226 and reset at 166, with 4 between them, and power takes 54 at the left.
    l.close = { margin + iw - xw, margin, xw, hh };
    const int r = iw - xw - juce::jmin (iw - xw, 4);
    const int rw = juce::jmin (r, 56);
    l.reset = { margin + r - rw, margin, rw, hh };
    const int r2 = r - rw - juce::jmin (r - rw, 4);
    l.power = { margin, margin, juce::jmin (r2, 54), hh };

    const int th = juce::jmin (ih - hh, compact ? 14 : 22);
    l.title = { margin, margin + hh, iw, th };
    // The offsets 12 and 7 hold the margin plus a gap of 4 or 2, and the height gives up the same
    // gap, so the content ends on the lower margin. At a height of 240 it runs from 60 to 232; at
    // 150, compact, from 43 to 145.
    l.content = { margin, hh + th + (compact ? 7 : 12), iw, juce::jmax (0, ih - hh - th - 4 + (compact ? 2 : 0)) };

    int x = l.content.getX(), y = l.content.getY(), w = l.content.getWidth(), h = l.content.getHeight();
    if (m < 0 || m >= fxModuleCount || w < 1 || h < 1)
        return l;

    // Cuts the readout off the bottom of the content, with a gap of up to 2 above it. It has to
    // run before the graph, buttons or rows are placed, as these share out the height that is
    // left.
    const auto takeReadout = [&] (int height) {
        const int rh = juce::jmin (h, height);
        l.readout = { x, y + h - rh, w, rh };
        h -= rh;
        h -= juce::jmin (h, 2);
    };

    if (m == fxCompressor)
    {
        takeReadout (14);
        l.graphVisible = H >= 110;
        if (l.graphVisible)
        {
            int g = h * 20 / 100;
            // The graph takes a fifth of the height, but at least 26 in a compact panel and at
            // most 62 otherwise. At a panel height of 240, 156 is left above the readout and the
            // graph gets 31; at 150 it is 86, whose fifth of 17 is raised to 26.
            g = compact ? juce::jmax (g, 26) : juce::jmin (g, 62);
            const int gh = juce::jmin (h, g);
            l.graph = { x, y, w, gh };
            const int rest = h - gh, gap = juce::jmin (rest, compact ? 2 : 4);
            y += gh + gap;
            h = rest - gap;
        }
    }
    else if (m == fxStereo)
    {
        takeReadout (15);
        const int cw = w / 3;
        // Two rows of three buttons share this block. Of 60, the first row takes 28 and a gap 4,
        // and after the 1 unit inset on each side both rows end up 26 high; the compact 40 gives
        // two rows of 16.
        const int pa = juce::jmin (h, compact ? 40 : 60), r1 = juce::jmin (pa, compact ? 18 : 28);
        const int c0 = juce::jmin (w, cw), c1 = juce::jmin (w - c0, cw), c2 = juce::jmin (w - c0 - c1, cw);
        const int row1H = juce::jmax (0, r1 - 2);
        l.characters[0] = { x + 1, y + 1, juce::jmax (0, c0 - 2), row1H };
        l.characters[1] = { x + c0 + 1, y + 1, juce::jmax (0, c1 - 2), row1H };
        l.characters[2] = { x + c0 + c1 + 1, y + 1, juce::jmax (0, c2 - 2), row1H };
        const int g = juce::jmin (pa - r1, 4), row2Y = y + r1 + g + 1, row2H = juce::jmax (0, pa - r1 - g - 2);
        l.characters[3] = { x + 1, row2Y, juce::jmax (0, c0 - 2), row2H };
        l.characters[4] = { x + c0 + 1, row2Y, juce::jmax (0, c1 - 2), row2H };
        // The last cell takes the rest of the width rather than a third, which absorbs what the
        // division dropped: 244 wide gives thirds of 81, and this cell is 80 wide where the others
        // are 79.
        l.characters[5] = { x + c0 + c1 + 1, row2Y, juce::jmax (0, w - c0 - c1 - 2), row2H };

        const int rest = h - pa, gap = juce::jmin (rest, compact ? 3 : 6);
        const int d = juce::jmax (0, rest - gap - 2), lh = juce::jmin (d, compact ? 12 : 18);
        const int top = y + pa + gap;
        int column = 0;
        for (int row : { 3, 4, 6 })
        {
            const int cx = x + column++ * cw + 1, cwInner = juce::jmax (0, cw - 2);
            // Filed under the parameter's row, not the column, because painting and placing look
            // labels and dials up by row.
            l.labels[(size_t) row] = { cx, top, cwInner, lh };
            l.controls[(size_t) row] = { cx, top + lh, cwInner, d - lh };
        }
        return l;
    }

    const int n = fxParamCount (m);
    const int columns = (W > 259 || compact) ? 4 : 3;
    // Rounds the number of rows up: 6 parameters in 4 columns need (6 + 3) / 4 = 2 rows. The floor
    // of 1 avoids dividing by zero for a module without parameters.
    const int colW = w / columns, rows = (n + columns - 1) / columns, rowH = h / juce::jmax (rows, 1);
    for (int i = 0; i < n; ++i)
    {
        const int cellX = x + (i % columns) * colW + 2, cellY = y + (i / columns) * rowH;
        const int innerW = juce::jmax (0, colW - 4), innerH = juce::jmax (0, rowH - 4);
        const int lh = juce::jmin (innerH, compact ? 12 : 16);
        l.labels[(size_t) i] = { cellX, cellY + 2, innerW, lh };
        // A choice box keeps a height of 28 and is centred in the space under its label, while a
        // dial fills that space. In a row 78 high, 74 is usable, the label takes 16 and the box
        // starts 15 below it.
        l.controls[(size_t) i] = rowIsChoice (m, i)
                                     ? juce::Rectangle<int> (cellX, cellY + lh + 2 + (innerH - lh - 28) / 2, innerW, 28)
                                     : juce::Rectangle<int> (cellX, cellY + lh + 2, innerW, innerH - lh);
    }
    return l;
}

//==============================================================================
VantrelFxPanel::VantrelFxPanel (VantrelAudioProcessor* p, std::function<int()> channel, std::function<juce::String()> name)
    : graph (p, channel), processor (p), getChannel (channel), getChannelName (std::move (name)),
      guard (*this, channel, [p] (int c, int index, bool begin) {
          // The guard reports the start and end of a gesture here with its channel, so an end can
          // go to the channel the gesture began on.
          if (p != nullptr)
              p->setStereoParameterGesture (c, index, begin);
      })
{
    PanelUnits::useUnscaledLooks (*this);
    // A channel that changed under an edit: the write is dropped and the next refresh reloads.
    guard.onChannelChanged = [this] { guard.loaded (-1); };

    stylePanelPowerButton (powerButton, textColour, dimLabel);
    powerButton.onClick = [this] { writeModule(); };
    powerButton.setTooltip ("Effect on / bypass for the selected channel");

    resetButton.onClick = [this] {
        if (module < 0)
            return;
        if (processor != nullptr)
            processor->resetLaneFxSlot (getChannel(), module);
        // Forgets the loaded channel so the refresh below takes the processor's values even where
        // they match the cached slot.
        guard.loaded (-1);
        refresh();
    };
    resetButton.setTooltip ("Reset this effect of the selected channel");
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    for (auto* b : { &resetButton, &closeButton })
    {
        b->setLookAndFeel (&look);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff160c24));
        b->setColour (juce::TextButton::textColourOffId, textColour);
    }
    for (auto* b : { (juce::Component*) &powerButton, (juce::Component*) &resetButton, (juce::Component*) &closeButton })
        addAndMakeVisible (*b);

    for (size_t i = 0; i < characterButtons.size(); ++i)
    {
        auto& b = characterButtons[i];
        b.setButtonText (characterNames[i]);
        b.setRadioGroupId (4711);
        b.onClick = [this, &b] {
            // Lighting one button of a radio group turns another off, which can also count as a
            // click. Testing the state lets just the lit one write.
            if (! updating && b.getToggleState())
                writeModule();
        };
    }
    bassMonoButton.onClick = [this] {
        // The dial's enablement follows the button even while the panel is loading; only the write
        // is held back.
        updateEnablement();
        if (! updating)
            writeModule();
    };
    for (auto* b : { &characterButtons[0], &characterButtons[1], &characterButtons[2], &characterButtons[3],
                     &characterButtons[4], &bassMonoButton })
    {
        b->setClickingTogglesState (true);
        b->setLookAndFeel (&look);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a1f45));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff3fcf5a));
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff08130a));
        addChildComponent (*b);
    }

    for (size_t i = 0; i < dials.size(); ++i)
    {
        auto& d = dials[i];
        d.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        d.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 66, 18);
        d.setLookAndFeel (&look);
        for (auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::thumbColourId })
            d.setColour (id, juce::Colour (0xffb98200));
        d.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x55402a14));
        d.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        d.setColour (juce::Slider::textBoxBackgroundColourId, fieldColour);
        d.setColour (juce::Slider::textBoxOutlineColourId, fieldOutline);
        d.onValueChange = [this] {
            // showModule and reload raise `updating` while they set up the controls. Without this
            // test, loading a slot could write half-filled controls back over it.
            if (! updating)
                writeModule();
        };
        // A STEREO dial holds its host parameter's gesture open for the whole drag.
        const int hostIndex = (int) i + 1;
        d.onDragStart = [this, hostIndex] {
            // Host parameters are numbered one above the row: the dial of row 3 opens gesture 4.
            // Other modules' dials open none.
            if (module == fxStereo)
                guard.beginGesture (hostIndex);
        };
        // Not tied to the module shown, so a drag begun on STEREO is closed even if another module
        // is up by then.
        d.onDragEnd = [this, hostIndex] { guard.endGesture (hostIndex); };
        addChildComponent (d);
    }
    for (auto& box : boxes)
    {
        box.setColour (juce::ComboBox::backgroundColourId, fieldColour);
        box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box.setColour (juce::ComboBox::outlineColourId, fieldOutline);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        box.setLookAndFeel (&look);
        box.presenter = &menus;
        box.onChange = [this] {
            if (! updating)
                writeModule();
        };
        addChildComponent (box);
    }

    graph.setInterceptsMouseClicks (true, false);
    // A threshold dragged in the graph passes through the first dial, which holds it within its
    // range. The synchronous notification then runs the dial's own change handler, so there is a
    // single path for writing.
    graph.onThreshold = [this] (float dB) { dials[0].setValue (dB, juce::sendNotificationSync); };
    addChildComponent (graph);
}

VantrelFxPanel::~VantrelFxPanel()
{
    // Gestures still open are closed before the controls go, or the host would be left with a
    // parameter held.
    guard.endAllGestures();
    // A LookAndFeel must not be destroyed while a component still refers to it, so the controls
    // let go of it first.
    for (auto& d : dials)
        d.setLookAndFeel (nullptr);
    for (auto& box : boxes)
        box.setLookAndFeel (nullptr);
    for (auto* b : { &characterButtons[0], &characterButtons[1], &characterButtons[2], &characterButtons[3],
                     &characterButtons[4], &bassMonoButton, &resetButton, &closeButton })
        b->setLookAndFeel (nullptr);
}

//==============================================================================
void VantrelFxPanel::showModule (int newModule)
{
    // Comes before the module changes, as an open gesture belongs to the dial's old meaning.
    guard.endAllGestures();
    module = newModule >= 0 && newModule < fxModuleCount ? newModule : -1;
    updating = true;
    accent = accentOf (module);
    const int n = rowCount();

    for (int i = 0; i < rowLimit; ++i)
    {
        auto& dial = dials[(size_t) i];
        auto& box = boxes[(size_t) i];
        // Both controls of a row are hidden first and at most one is shown again, so nothing is
        // left over from the previous module. The dial is also enabled again, because STEREO may
        // have switched it off.
        dial.setVisible (false);
        box.setVisible (false);
        dial.setEnabled (true);
        if (i >= n || ! rowShown (module, i))
            continue;

        const auto& row = fxParamSpec (module, i);
        if (rowIsChoice (module, i))
        {
            box.clear (juce::dontSendNotification);
            box.setColour (juce::ComboBox::outlineColourId, accent);
            // Item ids start at 1, as a ComboBox uses 0 for no selection. Choices "A|B|C" get ids
            // 1 to 3 for parameter values 0 to 2, and reload and writeModule convert by that one.
            box.addItemList (juce::StringArray::fromTokens (row.choices, "|", ""), 1);
            box.setVisible (true);
            continue;
        }

        dial.setRange (row.minValue, row.maxValue, row.decimals == 1 ? 0.1 : 1.0);
        dial.textFromValueFunction = nullptr;
        // Has to follow setRange, since the skew is worked out from the dial's current limits. The
        // plain case sets 1.0 explicitly, or a dial would keep the skew of the module shown
        // before.
        if (row.skewCentre > 0.0f)
            dial.setSkewFactorFromMidPoint (row.skewCentre);
        else
            dial.setSkewFactor (1.0);
        dial.setNumDecimalPlacesToDisplay (row.decimals);
        dial.setTextValueSuffix (row.unit);
        dial.setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.8f));
        for (auto id : { juce::Slider::rotarySliderFillColourId, juce::Slider::thumbColourId })
            dial.setColour (id, accent);
        dial.setDoubleClickReturnValue (true, row.defaultValue);
        dial.setVisible (true);
    }

    for (auto& b : characterButtons)
        b.setVisible (module == fxStereo);
    bassMonoButton.setVisible (module == fxStereo);
    graph.accent = accent;

    updating = false;
    // The cached slot belongs to the previous module and could happen to equal the new one, so the
    // reload is forced. The layout comes before the refresh, which repaints the readout area it
    // sets.
    guard.loaded (-1);
    layoutModule();
    refresh();
    repaint();
}

bool VantrelFxPanel::anyDialHeld() const
{
    for (const auto& d : dials)
        if (d.isMouseButtonDown())
            return true;
    return false;
}

void VantrelFxPanel::refresh()
{
    // A held dial blocks the whole refresh, so a value coming back from the processor cannot pull
    // it from under the mouse. The first refresh after release catches up.
    if (module < 0 || ! isVisible() || anyDialHeld())
        return;

    const int channel = getChannel ? getChannel() : -1;
    const auto slot = processor != nullptr ? processor->getLaneFxSlot (channel, module) : FxSlot {};
    // Controls are touched only when the channel or its values changed. After an edit the cache
    // already holds what was written, so a slot that comes back the same causes no reload.
    if (channel != guard.loadedChannel() || ! sameSlot (slot, slotCache))
        reload (channel, slot);

    if (module == fxCompressor)
    {
        graph.slot = slotCache;
        graph.accent = accent;
    }
    // The readouts show live meters that move without any change to the slot, so they are
    // repainted each time, and only their own area.
    if (module == fxCompressor || module == fxStereo)
        repaint (toPixels (readoutRect));
}

void VantrelFxPanel::reload (int channel, const FxSlot& slot)
{
    // The cache is what writeModule later starts from, and the guard's channel is where it will
    // write, so the two are set together.
    slotCache = slot;
    guard.loaded (channel);
    updating = true;
    powerButton.setToggleState (slot.on, juce::dontSendNotification);
    for (int i = 0; i < rowCount(); ++i)
    {
        const float value = slot.p[(size_t) i];
        // Rounded to the nearest choice and moved up by one for the item id: a value of 2 selects
        // id 3. A value that is not finite falls back to the first choice.
        if (rowIsChoice (module, i))
            boxes[(size_t) i].setSelectedId (juce::roundToInt (finiteOr (value, 0.0f)) + 1, juce::dontSendNotification);
        else
            dials[(size_t) i].setValue (value, juce::dontSendNotification);
    }
    if (module == fxStereo)
    {
        // Clamped so that one character button is lit even for a value outside the list.
        const int lit = juce::jlimit (0, characterCount - 1, juce::roundToInt (finiteOr (slot.p[stereoCharacterRow], 0.0f)));
        for (int k = 0; k < characterCount; ++k)
            characterButtons[(size_t) k].setToggleState (k == lit, juce::dontSendNotification);
        bassMonoButton.setToggleState (slot.p[stereoBassMonoRow] > 0.5f, juce::dontSendNotification);
        updateEnablement();
    }
    updating = false;
    repaint();
}

void VantrelFxPanel::writeModule()
{
    if (module < 0)
        return;
    // Negative once the selection has moved off the loaded channel; the controls then still show
    // the old channel's values, which must not land on the new one.
    const int channel = guard.writableChannel();
    if (channel < 0)
        return;

    auto slot = slotCache;
    slot.on = powerButton.getToggleState();
    for (int i = 0; i < rowCount(); ++i)
    {
        // Rows without a control of their own (STEREO's WIDTH, MAGIC and AUTO FIX) keep what was read.
        if (rowIsChoice (module, i))
            slot.p[(size_t) i] = (float) (boxes[(size_t) i].getSelectedId() - 1);
        else if (rowShown (module, i))
            slot.p[(size_t) i] = (float) dials[(size_t) i].getValue();
    }
    if (module == fxStereo)
    {
        for (int k = 0; k < characterCount; ++k)
            if (characterButtons[(size_t) k].getToggleState())
                slot.p[stereoCharacterRow] = (float) k;
        slot.p[stereoBassMonoRow] = bassMonoButton.getToggleState() ? 1.0f : 0.0f;
    }

    // The cleaned-up slot goes into the cache as well as to the processor, so the next refresh
    // compares with what was sent rather than with the raw dial values.
    slotCache = sanitizeFxSlot (module, slot);
    if (processor != nullptr)
        processor->setLaneFxSlot (channel, module, slotCache);
    // The graph gets the new values at once, as refresh stands still for as long as a dial is
    // held.
    if (module == fxCompressor)
    {
        graph.slot = slotCache;
        graph.accent = accent;
    }
    repaint();
}

void VantrelFxPanel::updateEnablement()
{
    // This pool dial also serves other modules, where it must stay usable; only in STEREO does it
    // depend on the bass mono button.
    dials[stereoBassHzRow].setEnabled (module != fxStereo || bassMonoButton.getToggleState());
    repaint();
}

void VantrelFxPanel::visibilityChanged()
{
    // Hidden with a dial held: the guard has ended the gesture; the next showing reloads.
    if (! isVisible())
        guard.loaded (-1);
}

//==============================================================================
void VantrelFxPanel::resized()
{
    layoutModule();
}

void VantrelFxPanel::layoutModule()
{
    // Up to the design size the layout is in the panel's own pixels; above it the panel keeps its
    // design layout and is scaled as a whole, like the panels beside it.
    unitScale = juce::jmax (1.0f, PanelUnits::scaleFor (getLocalBounds(), (float) designWidth, (float) designHeight));
    const auto units = PanelUnits::layoutBounds (getLocalBounds(), unitScale);
    const auto l = layoutFor (module, units.getWidth(), units.getHeight());
    compactLayout = units.getHeight() < 200;
    PanelUnits::place (powerButton, l.power, unitScale);
    PanelUnits::place (resetButton, l.reset, unitScale);
    PanelUnits::place (closeButton, l.close, unitScale);
    // Kept in units, since paint scales its drawing as a whole; the controls above are placed in
    // pixels instead.
    titleRect = l.title;
    contentRect = l.content;
    readoutRect = l.readout;
    labelRects = l.labels;
    if (module < 0 || contentRect.isEmpty())
        return;

    graph.setVisible (l.graphVisible);
    if (l.graphVisible)
        PanelUnits::place (graph, l.graph, unitScale);
    for (size_t k = 0; k < l.characters.size(); ++k)
        PanelUnits::place (k < characterButtons.size() ? characterButtons[k] : bassMonoButton, l.characters[k], unitScale);
    for (size_t i = 0; i < dials.size(); ++i)
    {
        // The text box is narrowed to the dial's cell, so it does not stick out in narrow columns.
        dials[i].setTextBoxStyle (juce::Slider::TextBoxBelow, false, juce::jmin (66, l.controls[i].getWidth()), 18);
        PanelUnits::place (dials[i], l.controls[i], unitScale);
        // Dial and box of a row share one cell; showModule makes no more than one of them visible.
        PanelUnits::place (boxes[i], l.controls[i], unitScale);
    }
}

juce::Rectangle<int> VantrelFxPanel::toPixels (juce::Rectangle<int> unitsRect) const noexcept
{
    // Rounds outwards so that partly covered pixels are repainted too: 10 to 21 units at a scale
    // of 1.25 is 12.5 to 26.25 and becomes 12 to 27.
    return (unitsRect.toFloat() * unitScale).getSmallestIntegerContainer();
}

void VantrelFxPanel::paint (juce::Graphics& g)
{
    const bool compact = compactLayout;
    // Drawn before the transform, in pixels, so the corner radius is scaled by hand.
    card.draw (g, getLocalBounds(), cardCorner * unitScale, accent);
    if (module < 0)
        return;
    g.addTransform (juce::AffineTransform::scale (unitScale));

    g.setColour (textColour);
    drawCaption (g, getChannelName ? getChannelName() + "  -  " + moduleName (module) : moduleName (module), titleRect,
                 compact ? 11.0f : 13.0f);

    for (int i = 0; i < rowCount(); ++i)
    {
        if (! rowShown (module, i))
            continue;
        const auto area = labelRects[(size_t) i];
        // Follows the dial even in rows shown as a box: their hidden dial was enabled by
        // showModule, so those labels stay bright.
        g.setColour (dials[(size_t) i].isEnabled() ? accent.brighter (0.55f) : dimLabel.withAlpha (0.4f));
        drawCaption (g, fxParamSpec (module, i).name, area, compact ? 10.5f : 12.0f);
    }

    const int channel = getChannel ? getChannel() : -1;
    if (module == fxStereo)
        paintStereoReadout (g, channel);
    else if (module == fxCompressor)
        paintCompressorReadout (g, channel);
}

void VantrelFxPanel::paintStereoReadout (juce::Graphics& g, int channel)
{
    // The meters start at zero, which is what shows without a processor or a valid channel. The
    // four values are loaded one by one with no ordering between them, so they need not stem from
    // the same moment; that is enough for a display.
    std::array<float, 4> m {};
    if (processor != nullptr && isValidLane (channel))
        for (size_t k = 0; k < m.size(); ++k)
            m[k] = finiteOr (processor->meters.stereoMeters[(size_t) channel][k].load (std::memory_order_relaxed), 0.0f);

    const auto r = readoutRect.toFloat();
    const float c = juce::jlimit (-1.0f, 1.0f, m[0]);
    g.setColour (fieldColour);
    g.fillRect (r);
    g.setColour (readoutOutline);
    g.drawRect (r, 1.0f);

    // The bar grows from the centre to either side: on a readout 200 wide a correlation of -0.5
    // reaches 50 to the left. Below 0 it is red, up to 0.25 orange, above that the accent colour.
    const float cx = r.getX() + r.getWidth() / 2, end = cx + r.getWidth() * c / 2;
    const auto bar = c < 0.0f ? juce::Colour (0xffff0000) : c < 0.25f ? juce::Colour (0xffffa500) : accent;
    g.setColour (bar.withAlpha (0.8f));
    // The ends are sorted because a negative value puts the bar's end left of the centre.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (cx, end), r.getY(), juce::jmax (cx, end), r.getBottom()));
    g.setColour (textColour.withAlpha (0.6f));
    g.fillRect (cx, r.getY(), 1.0f, r.getHeight());

    // The flipped text replaces the correlation and fix figures, and the mono figure stays in
    // both.
    const auto text = m[3] > 0.5f ? "PHASE FLIPPED  MONO " + juce::String (m[1], 1)
                                  : "CORR " + juce::String (c, 2) + "  MONO " + juce::String (m[1], 1) + "  FIX " + juce::String (m[2], 1);
    g.setColour (textColour);
    g.setFont (juce::Font (9.0f));
    g.drawText (text, readoutRect, juce::Justification::centred, true);
}

void VantrelFxPanel::paintCompressorReadout (juce::Graphics& g, int channel)
{
    float reduction = 0.0f;
    if (processor != nullptr && isValidLane (channel))
        reduction = finiteOr (processor->meters.compressorReduction[(size_t) channel].load (std::memory_order_relaxed), 0.0f);
    // Gain reduction arrives as negative dB and is shown as a positive amount up to 24: -6 becomes
    // 6 and fills a quarter of the bar. A positive reading shows as 0.
    const float gr = juce::jlimit (0.0f, 24.0f, -reduction);

    g.setColour (fieldColour);
    g.fillRect (readoutRect);
    g.setColour (accent);
    g.fillRect (readoutRect.withWidth (juce::jmax (0, (int) ((float) readoutRect.getWidth() * gr / 24.0f))));
    g.setColour (readoutOutline);
    g.drawRect (readoutRect.toFloat(), 1.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (10.0f));
    g.drawText ("GR " + juce::String (gr, 1) + " dB", readoutRect, juce::Justification::centred, true);
}
