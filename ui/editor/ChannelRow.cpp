/*
 * Configures, places and updates the controls of one channel row; the controls become children of
 * the editor, not of the row. build has to run first, because it sets position, the index from
 * which showPlayback and showSequencer later take their colours. The three add functions put
 * groups of controls into the editor, and place then gives them bounds and visibility from the
 * layout table and can be run again for a new frame or row. The static functions at the end turn
 * values and labels into display text and colours.
 */
#include "ui/editor/ChannelRow.h"

#include "library/SampleCategory.h"
#include "ui/controls/FaderLaw.h"

#include <cmath>

// One entry for each position from 0 to 8; the clamps in build and onOffFill rely on this size.
const std::array<juce::Colour, 9> ChannelRow::rowColours {
    juce::Colour (0xffff69b4), juce::Colour (0xff00ffff), juce::Colour (0xffffff00),
    juce::Colour (0xffff4500), juce::Colour (0xff9370db), juce::Colour (0xff00ff00),
    juce::Colour (0xff00bfff), juce::Colour (0xffffa500), juce::Colour (0xffff69b4)
};

// Indexed by position like rowColours, but used for loadButton alone.
const std::array<juce::Colour, 9> ChannelRow::loadAccents {
    juce::Colour (0xffff4d02), juce::Colour (0xff00b4db), juce::Colour (0xfffeb300),
    juce::Colour (0xfffe5d02), juce::Colour (0xffaa5aec), juce::Colour (0xff51de1e),
    juce::Colour (0xff00c5e9), juce::Colour (0xfffeb401), juce::Colour (0xfffb2b8c)
};

namespace
{
// The dials have no text box, so the value appears in a popup while dragging, not on hover. The
// slider keeps a pointer to popupParent, which must therefore outlive its use by the dial.
void setUpDial (VantrelDial& dial, juce::Component& popupParent, double low, double high, double interval,
                double initial)
{
    dial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    dial.setRange (low, high, interval);
    dial.setValue (initial, juce::dontSendNotification);
    // Double-click, or a click with Alt, goes back to the starting value.
    dial.setDoubleClickReturnValue (true, initial);
    dial.setPopupDisplayEnabled (true, false, &popupParent, 2000);
}
} // namespace

void ChannelRow::build (juce::Component& editor, int row, const juce::String& channelName)
{
    // The clamp keeps the index inside the nine-entry colour tables: a row of 12 gets the colours
    // of row 8.
    position = juce::jlimit (0, 8, row);
    const auto colour = rowColours[(size_t) position];

    // The button lies transparent over the name and catches its clicks; only the name shows.
    categoryButton.setButtonText ({});
    categoryButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    categoryButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    categoryButton.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    categoryButton.setTooltip ("Click: choose what this channel plays. Drag: move the channel to another row");
    // The listener receives the button's mouse events alongside the normal click handling, so one
    // control serves both the click and the drag.
    categoryButton.addMouseListener (&moveListener, false);

    nameLabel.setText (channelName, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, colour);
    nameLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff0a0710));
    // The label is display only; clicks belong to categoryButton, which covers it.
    nameLabel.setInterceptsMouseClicks (false, false);

    sampleLabel.setText ("NO SAMPLE LOADED", juce::dontSendNotification);
    sampleLabel.setJustificationType (juce::Justification::centred);
    sampleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
    sampleLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
    sampleLabel.setFont (juce::Font (10.0f));

    loadButton.setButtonText ({});
    loadButton.accentColour = loadAccents[(size_t) position];
    loadButton.setTooltip ("Choose sample for this channel");

    browserButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff10151f));
    browserButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2a2f3a));
    browserButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffa028));
    browserButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffc060));
    browserButton.setTooltip ("Browse your files and load a sample into this channel");
    // Passes the click on, so both buttons end in loadButton's handler. triggerClick posts the
    // click, which means it runs after this handler has returned.
    browserButton.onClick = [this] { loadButton.triggerClick(); };
    // The four buttons share one look object. A component does not own its look, so the object has
    // to stay alive as long as they use it.
    for (auto* b : { &browserButton, &undoButton, &redoButton, &flipButton })
        b->setLookAndFeel (&buttonLook.getObject());

    onOffButton.setTooltip ("Independent channel ON/OFF; does not change MUTE, SOLO or the loaded sample");
    // The start state goes through the same function as later updates, so caption and fill agree
    // from the outset. It reads position, which is set above; the same holds for showSequencer
    // below.
    showPlayback (true);

    generateButton.setAppearance (true, VantrelAnimatedButton::hexagonIcon, "GENERATE");
    generateButton.accentColour = colour;
    generateButton.setTooltip ("Generate sample and groove for this unlocked channel.");

    audioButton.setAppearance (false, VantrelAnimatedButton::noteIcon, "AUDIO");
    audioButton.accentColour = colour;
    audioButton.setColour (juce::TextButton::buttonColourId, colour.darker (0.45f));
    audioButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    audioButton.setTooltip ("Click: save this loop as WAV. Drag: drop it straight onto a DAW track");

    midiButton.setAppearance (false, VantrelAnimatedButton::plusIcon, "MIDI");
    midiButton.accentColour = colour;
    midiButton.setTooltip ("Drag onto a MIDI track: the melody of this channel, read from its audio. Click: save it as a .mid file");

    dragButton.accentColour = colour;
    dragButton.setTooltip ("Drag to export onto a DAW track. Click to copy to clipboard");

    loopButton.setTooltip ("Loops only: every loop is warped to the host tempo and grid");
    // Takes no clicks and serves as an indicator, which showSequencer keeps lit.
    loopButton.setInterceptsMouseClicks (false, false);
    seqButton.setTooltip ("Enable/disable this channel's step sequencer");
    showSequencer (false);

    holdToggle.setButtonText ("HOLD");
    holdToggle.accentColour = colour;
    holdToggle.setTooltip ("Lock channel sample and groove");
    muteToggle.glyph = 'M';
    muteToggle.setTooltip ("Mute channel");
    soloToggle.glyph = 'S';
    soloToggle.setTooltip ("Solo channel");
    for (auto* toggle : { &holdToggle, &muteToggle, &soloToggle })
        toggle->accentColour = colour;

    undoButton.setTooltip ("Undo the last edit of this channel (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Y)");
    flipButton.setTooltip ("FLIP: keep this loop but re-chop it into a new groove (shuffle / stutter / reverse / gate). "
                           "Press again for another one, UNDO goes back");
    // The braced list needs all three tuples to have the same type, so a button of a different
    // class cannot simply be added to it. The outline reuses the text colour at 45 % opacity.
    for (auto [button, fill, text] : { std::tuple { &undoButton, 0xcc0b0f16u, 0xffb4ff43u },
                                       std::tuple { &redoButton, 0xcc0b0f16u, 0xffb4ff43u },
                                       std::tuple { &flipButton, 0xdd2a0f3cu, 0xffffe14au } })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (fill));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (text));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (text));
        button->setColour (juce::ComboBox::outlineColourId, juce::Colour (text).withAlpha (0.45f));
    }

    // The dial holds a fader position from 0 to 1, not a gain; levelText converts it to decibels
    // for the popup.
    setUpDial (volDial, editor, 0.0, 1.0, 0.002, 0.75);
    volDial.setDragSettings (280, 0.75, 0.006);
    volDial.textFromValueFunction = [] (double v) { return levelText ("VOL", v); };
    setUpDial (densDial, editor, 0.0, 1.0, 0.01, 0.5);
    densDial.setTextValueSuffix (" DENS");
    // One step of 0.01 is one unit in panText, so the popup changes with each step.
    setUpDial (panDial, editor, -1.0, 1.0, 0.01, 0.0);
    panDial.setDragSettings (200, 0.0, 0.03);
    panDial.bipolar = true;
    panDial.textFromValueFunction = [] (double v) { return panText (v); };
    for (auto* dial : { &volDial, &panDial, &densDial })
    {
        dial->knobStyle = true;
        dial->accentColour = colour;
    }
}

// Kept apart from addControls so that the caller decides when these two join the editor: children
// added later lie in front of earlier ones.
void ChannelRow::addCaptionButtons (juce::Component& editor)
{
    editor.addAndMakeVisible (loopButton);
    editor.addAndMakeVisible (seqButton);
}

void ChannelRow::addControls (juce::Component& editor)
{
    // The order sets the stacking: nameLabel comes before categoryButton, so the transparent
    // button lies over the name and gets its clicks.
    for (auto* c : std::initializer_list<juce::Component*> { &nameLabel, &categoryButton, &sampleLabel, &loadButton,
                                                             &browserButton, &onOffButton, &generateButton, &audioButton,
                                                             &midiButton, &dragButton, &holdToggle, &muteToggle,
                                                             &soloToggle, &volDial, &densDial, &panDial })
        editor.addAndMakeVisible (*c);
    // Never shown; the layout keeps them hidden too.
    for (auto* hidden : std::initializer_list<juce::Component*> { &sampleLabel, &audioButton, &densDial })
        hidden->setVisible (false);
}

void ChannelRow::addEditButtons (juce::Component& editor)
{
    for (auto* b : { &undoButton, &redoButton, &flipButton })
        editor.addAndMakeVisible (*b);
}

// Only the vertical offset depends on the row given here. position stays untouched, so a channel
// placed in another row keeps its colours.
void ChannelRow::place (const EditorLayout::Frame& frame, int row)
{
    // Each name is the key into the layout table, and flip, undo and redo use keys with a row
    // prefix. A control whose key is not found keeps its present bounds and visibility.
    const std::pair<const char*, juce::Component*> controls[] = {
        { "nameLabel", &nameLabel },         { "categoryButton", &categoryButton }, { "holdToggle", &holdToggle },
        { "sampleLabel", &sampleLabel },     { "loadButton", &loadButton },         { "browserButton", &browserButton },
        { "volDial", &volDial },             { "panDial", &panDial },               { "densDial", &densDial },
        { "muteToggle", &muteToggle },       { "soloToggle", &soloToggle },         { "loopButton", &loopButton },
        { "seqButton", &seqButton },         { "generateButton", &generateButton }, { "midiButton", &midiButton },
        { "audioButton", &audioButton },     { "dragButton", &dragButton },         { "onOffButton", &onOffButton },
        { "rowFlipButton", &flipButton },    { "rowUndoButton", &undoButton },      { "rowRedoButton", &redoButton },
    };
    // The entries' y values count from the top of the row, so an entry with y = 10 sits 10 design
    // units below rowTop; designRect then converts to the frame.
    const float top = EditorLayout::rowTop (row);
    for (const auto& [name, component] : controls)
        if (const auto* p = EditorLayout::find (name))
        {
            component->setBounds (frame.designRect (p->x, top + p->y, p->w, p->h));
            // The layout has the last word on visibility and overrides what the add functions set.
            component->setVisible (p->visible);
        }
    // The font follows the window scale but stops at 8: at a scale of 0.5, 12.5 would shrink to
    // 6.25. The floor takes over below a scale of 0.64.
    nameLabel.setFont (juce::Font (juce::jmax (8.0f, 12.5f * frame.scale), juce::Font::bold));
}

void ChannelRow::showPlayback (bool on)
{
    const juce::String caption = on ? "ON" : "OFF";
    // The caption is set only when it differs, so repeated calls with the same state leave the
    // text alone.
    if (onOffButton.getButtonText() != caption)
        onOffButton.setButtonText (caption);
    onOffButton.setColour (juce::TextButton::buttonColourId, onOffFill (position, on));
}

void ChannelRow::showSequencer (bool on)
{
    const auto colour = rowColours[(size_t) position];
    const juce::String caption = on ? "SEQ ON" : "SEQ OFF";
    if (seqButton.getButtonText() != caption)
        seqButton.setButtonText (caption);
    // Lit means a bright fill with black text, unlit a dark fill with lightened text, so the
    // caption contrasts in both states.
    const auto lit = [colour] (juce::TextButton& b, bool isLit) {
        b.setColour (juce::TextButton::buttonColourId, isLit ? colour.withMultipliedBrightness (0.92f) : colour.darker (0.82f));
        b.setColour (juce::TextButton::textColourOffId, isLit ? juce::Colours::black : colour.brighter (0.4f));
    };
    // Lit whatever `on` says; only seqButton follows the sequencer state.
    lit (loopButton, true);
    lit (seqButton, on);
}

//==============================================================================
juce::String ChannelRow::levelText (const juce::String& prefix, double position)
{
    // On volDial's steps of 0.002, the positions 0 and 0.002 read as -inf and 0.004 is the first
    // with a number. NaN and infinite positions take the same branch and never reach the fader
    // law.
    if (! std::isfinite (position) || position < 0.004)
        return prefix + " -inf dB";
    return prefix + " " + juce::String (FaderLaw::positionToDecibels ((float) position), 1) + " dB";
}

juce::String ChannelRow::panText (double value)
{
    // Rounds to whole percent: 0.25 gives "PAN R25", -0.5 gives "PAN L50", and 0.004 rounds to 0
    // and reads as centre. A value that is not finite also counts as centre. The letter carries
    // the sign, hence the absolute value.
    const int n = std::isfinite (value) ? juce::roundToInt (100.0 * value) : 0;
    if (n == 0)
        return "PAN C";
    return juce::String ("PAN ") + (n < 0 ? "L" : "R") + juce::String (std::abs (n));
}

juce::String ChannelRow::fileNamePart (const juce::String& labelText)
{
    // The order matters. Upper case comes first because only capitals are retained at the end, and
    // " / " is replaced as a whole before single spaces, or it would leave two underscores.
    // "Hi-Hat / Open 1" becomes "HI_HAT_OPEN_1"; other characters, accented letters included, are
    // dropped.
    return labelText.toUpperCase()
        .replace (" / ", "_")
        .replaceCharacters (" -", "__")
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::String ChannelRow::categoryName (int code)
{
    // Only this category gets a name of its own here; other codes use the shared display name.
    return code == Category::perc ? juce::String ("PERC 1") : categoryDisplayName (code);
}

juce::Colour ChannelRow::onOffFill (int row, bool on) noexcept
{
    // Clamps for itself, because callers can pass a row that has not been through build. Off is
    // the same row colour, strongly darkened, so the channel stays recognisable.
    const auto colour = rowColours[(size_t) juce::jlimit (0, 8, row)];
    return on ? colour : colour.darker (0.78f);
}
