/*
 * Builds an ordered list of named samples, each pairing a size and a backdrop with a factory for
 * one control. Small helpers set up a control in a given state and return it; those that draw
 * through a separate look-and-feel wrap both in a LookHost, so that the two live and die together.
 * controlCatalogue() just stores the factories: no control exists until a caller runs make, and
 * each run gives a new one that the caller owns.
 */
#pragma once

// Every control of the kit in the states worth reviewing, at its size in the window's design units.
// Shared by the PNG gallery tool and the snapshot tests.

#include "ui/controls/ChannelAnimation.h"
#include "ui/controls/FolderAndLensButtons.h"
#include "ui/controls/QuillmothNotice.h"
#include "ui/controls/VantrelAnimatedButton.h"
#include "ui/controls/VantrelDial.h"
#include "ui/controls/VantrelDragButton.h"
#include "ui/controls/VantrelExportPill.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelPackScopeBox.h"
#include "ui/controls/VantrelPowerButtons.h"
#include "ui/controls/VantrelToggle.h"
#include "ui/controls/WindowScale.h"

#include <functional>
#include <memory>
#include <vector>

namespace gallery
{
/** Row accents for the samples: one per row position. */
inline juce::Colour rowAccent (int row)
{
    static const juce::uint32 accents[] = { 0xffff287b, 0xffff9a1f, 0xffffe14a, 0xff3cf44a, 0xff38e4e4,
                                            0xff3f8cff, 0xff9d5cff, 0xffe04cff, 0xffff5c8a };
    // Wraps any row into 0 to 8, negative ones too: -1 % 9 is -1 in C++, which becomes 8, and row
    // 10 becomes 1.
    return juce::Colour (accents[((row % 9) + 9) % 9]);
}

/** Holds a control together with the look-and-feel it is drawn with, as its owner panel would. */
class LookHost : public juce::Component
{
public:
    // Takes over both objects; control must not be null, as it is used at once.
    LookHost (std::unique_ptr<juce::LookAndFeel> lookToUse, std::unique_ptr<juce::Component> control)
        : look (std::move (lookToUse)), child (std::move (control))
    {
        child->setLookAndFeel (look.get());
        addAndMakeVisible (*child);
    }
    // The child must let go of the look before the members are destroyed, as JUCE expects no
    // component to still use a look-and-feel that is being deleted.
    ~LookHost() override { child->setLookAndFeel (nullptr); }
    void resized() override { child->setBounds (getLocalBounds()); }
    // For setting up the control after wrapping, as the pack scope sample does; it stays owned by
    // this host.
    juce::Component& control() { return *child; }

private:
    std::unique_ptr<juce::LookAndFeel> look;
    // Declared after look so that it is destroyed first.
    std::unique_ptr<juce::Component> child;
};

struct ControlSample
{
    /** What the window's artwork paints under a control that draws only its moving parts. */
    enum Backdrop { plain, paintedKnob, paintedPlate };

    juce::String name;
    int designWidth, designHeight;
    // Returns a new control per call, so one sample can be drawn repeatedly without state carrying
    // over. The catalogue's lambdas capture nothing and stay valid wherever the sample is copied.
    std::function<std::unique_ptr<juce::Component>()> make;
    Backdrop backdrop = plain;
};


// Returns the concrete dial, so a caller can still set members such as ringStyle before it becomes
// a plain Component.
inline std::unique_ptr<VantrelDial> rowDial (double value, bool knob, bool bipolar, int row)
{
    auto d = std::make_unique<VantrelDial>();
    d->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    d->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The range has to come before the value: a slider clamps to its current range, and the
    // default one starts at 0, so -0.6 would become 0.
    d->setRange (bipolar ? -1.0 : 0.0, 1.0);
    d->setValue (value, juce::dontSendNotification);
    d->knobStyle = knob;
    d->bipolar = bipolar;
    d->accentColour = rowAccent (row);
    return d;
}

inline std::unique_ptr<juce::Component> crispDial (double value, bool enabled, juce::Colour accent)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s->setRange (0.0, 1.0);
    s->setValue (value, juce::dontSendNotification);
    s->setColour (juce::Slider::rotarySliderFillColourId, accent);
    s->setEnabled (enabled);
    return std::make_unique<LookHost> (std::make_unique<VantrelCrispKnobLook>(), std::move (s));
}

inline std::unique_ptr<juce::Component> crispCombo (const juce::String& text)
{
    auto box = std::make_unique<juce::ComboBox>();
    // Item ids start at 1, because a ComboBox uses 0 for no selection.
    box->addItem (text, 1);
    box->setSelectedId (1, juce::dontSendNotification);
    box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e102c));
    box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff7846be));
    box->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xfff0e8ff));
    box->setColour (juce::ComboBox::textColourId, juce::Colour (0xfff0e8ff));
    return std::make_unique<LookHost> (std::make_unique<VantrelCrispKnobLook>(), std::move (box));
}

inline std::unique_ptr<juce::Component> fadeDial (const juce::String& caption, double value, juce::Colour accent)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxRight);
    s->setName (caption);
    // Steps of 0.01 match the whole percents shown, which end at 49%.
    s->setRange (0.0, 0.49, 0.01);
    s->setValue (value, juce::dontSendNotification);
    s->textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100)) + "%"; };
    // The text box was filled before the percent function was set; without this it could keep the
    // raw number instead of, say, 12%.
    s->updateText();
    s->setColour (juce::Slider::rotarySliderFillColourId, accent);
    s->setColour (juce::Slider::textBoxOutlineColourId, accent.withAlpha (0.7f));
    auto host = std::make_unique<LookHost> (std::make_unique<VantrelFadeKnobLook>(), std::move (s));
    return host;
}

inline std::unique_ptr<juce::Component> zoomSlider (double value)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    s->setRange (1.0, 8.0, 0.01);
    s->setValue (value, juce::dontSendNotification);
    return std::make_unique<LookHost> (std::make_unique<VantrelZoomLook>(), std::move (s));
}

// The catalogue gives either a caption with glyph 0 or a glyph with an empty caption.
inline std::unique_ptr<VantrelToggle> toggle (const juce::String& caption, juce::juce_wchar glyph, bool on, int row)
{
    auto t = std::make_unique<VantrelToggle> (caption);
    t->glyph = glyph;
    t->accentColour = rowAccent (row);
    t->setToggleState (on, juce::dontSendNotification);
    return t;
}

inline std::unique_ptr<VantrelAnimatedButton> animated (const juce::String& text, bool lit, int icon, const juce::String& caption,
                                                        juce::Colour accent, float glow = 0.0f)
{
    auto b = std::make_unique<VantrelAnimatedButton> (text);
    b->accentColour = accent;
    b->setAppearance (lit, icon, caption);
    // Set straight to its value, so a hover sample needs no mouse: REDO hover passes 1.0, the
    // others keep 0.
    b->glow = glow;
    return b;
}

inline std::unique_ptr<VantrelOnOffButton> onOff (bool on)
{
    auto b = std::make_unique<VantrelOnOffButton>();
    // Text and colour are both derived from on, so a sample cannot show one state's text in the
    // other's colour.
    b->setButtonText (on ? "ON" : "OFF");
    b->setColour (juce::TextButton::buttonColourId, juce::Colour (on ? 0xff3cf44a : 0xff3a2a4a));
    return b;
}

// Fixes a button in a state such as hover without a mouse. It takes the button and hands it back
// as the same type, so its own members can still be set afterwards.
template <typename Button>
std::unique_ptr<Button> withState (std::unique_ptr<Button> b, juce::Button::ButtonState state)
{
    b->setState (state);
    return b;
}

// Any kind other than warning gets the success texts, so a new kind would need its own branch.
inline std::unique_ptr<juce::Component> notice (int kind, bool openLogOffered, const juce::String& detail)
{
    auto n = std::make_unique<QuillmothNotice>();
    n->setSize (WindowScale::minWidth, WindowScale::minHeight);
    n->showNotice (kind, kind == QuillmothNotice::warning ? "Sample could not be loaded" : "Groove saved",
                   kind == QuillmothNotice::warning
                       ? "The file is damaged or in a format Quillmoth cannot read.\n\nPick another sample or check the log for details."
                       : "All nine channels were written to the groove file exactly as they are now.",
                   detail, openLogOffered);
    return n;
}

/** Every control class, in the states a reviewer should see. */
inline std::vector<ControlSample> controlCatalogue()
{
    using juce::Button;
    std::vector<ControlSample> c;
    // Appends in call order, which is the order callers see. std::function converts what the
    // lambda returns, so a factory may give a unique_ptr to a derived class, such as VantrelDial.
    auto add = [&c] (juce::String name, int w, int h, std::function<std::unique_ptr<juce::Component>()> make,
                     ControlSample::Backdrop backdrop = ControlSample::plain)
    { c.push_back ({ std::move (name), w, h, std::move (make), backdrop }); };

    add ("VOL knob", 36, 36, [] { return rowDial (0.75, true, false, 0); });
    add ("VOL knob at start", 36, 36, [] { return rowDial (0.0, true, false, 1); });
    add ("PAN bipolar left", 36, 36, [] { return rowDial (-0.6, true, true, 2); });
    add ("PAN bipolar centre", 36, 36, [] { return rowDial (0.0, true, true, 3); });
    add ("DENS pointer", 36, 36, [] { return rowDial (0.4, false, false, 4); }, ControlSample::paintedKnob);
    // ringStyle is set here because rowDial() has no parameter for it.
    add ("MASTER ring", 100, 100, [] { auto d = rowDial (0.75, false, false, 0); d->ringStyle = true; return d; }, ControlSample::paintedKnob);
    add ("MASTER ring at minimum", 100, 100, [] { auto d = rowDial (0.0, false, false, 0); d->ringStyle = true; return d; }, ControlSample::paintedKnob);
    add ("panel dial", 54, 54, [] { return crispDial (0.62, true, juce::Colour (0xff9d5cff)); });
    add ("panel dial disabled", 54, 54, [] { return crispDial (0.35, false, juce::Colour (0xff38e4e4)); });
    add ("panel combo", 100, 22, [] { return crispCombo ("BELL"); });
    add ("FADE IN", 118, 50, [] { return fadeDial ("FADE IN", 0.12, juce::Colour (0xffb4ff43)); });
    add ("FADE OUT at 0", 118, 50, [] { return fadeDial ("FADE OUT", 0.0, juce::Colour (0xffff5c8a)); });
    add ("ZOOM", 200, 20, [] { return zoomSlider (2.5); });

    add ("HOLD off", 26, 32, [] { return toggle ("HOLD", 0, false, 0); });
    add ("HOLD on", 26, 32, [] { return toggle ("HOLD", 0, true, 0); });
    add ("MUTE off", 28, 28, [] { return toggle ("", 'M', false, 1); });
    add ("MUTE on", 28, 28, [] { return toggle ("", 'M', true, 1); });
    add ("SOLO on", 28, 28, [] { return toggle ("", 'S', true, 5); });
    // The toggle is off here, so the hover state is seen by itself and not mixed with the lit one.
    add ("SOLO hover", 28, 28, [] { return withState (toggle ("", 'S', false, 5), Button::buttonOver); });
    add ("plain toggle on", 60, 24, [] { return toggle ("LOCK", 0, true, 0); });
    add ("power on", 22, 22, [] { auto b = std::make_unique<VantrelPowerButton>(); b->setToggleState (true, juce::dontSendNotification); return b; });
    add ("power off", 22, 22, [] { return std::make_unique<VantrelPowerButton>(); });
    add ("ON", 37, 28, [] { return onOff (true); });
    add ("OFF", 37, 28, [] { return onOff (false); });
    add ("pack scope", 319, 35, []
    {
        // Kept as a LookHost rather than a Component so that control() can be reached.
        auto b = std::make_unique<LookHost> (std::make_unique<VantrelCrispKnobLook>(), std::make_unique<VantrelPackScopeBox>());
        // Holds as long as the line above puts a VantrelPackScopeBox into the host; change both
        // together, since static_cast checks nothing at run time.
        auto& box = static_cast<VantrelPackScopeBox&> (b->control());
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1e102c));
        box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff7846be));
        box.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff0e8ff));
        box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xfff0e8ff));
        // setText shows this line without a matching item in the list, so the sample needs no
        // packs loaded.
        box.setText ("ALL PACKS (3)  -  1,248 SAMPLES", juce::dontSendNotification);
        // Hands the host over as a Component, whose virtual destructor still deletes the whole
        // LookHost.
        return std::unique_ptr<juce::Component> (b.release());
    });

    add ("GENERATE", 70, 34, [] { return animated ("GENERATE", true, VantrelAnimatedButton::hexagonIcon, "GENERATE", rowAccent (0)); });
    add ("MIDI", 56, 30, [] { return animated ("MIDI", false, VantrelAnimatedButton::plusIcon, "MIDI", rowAccent (0)); });
    add ("AUDIO", 56, 30, [] { return animated ("AUDIO", false, VantrelAnimatedButton::noteIcon, "AUDIO", rowAccent (3)); });
    add ("UNDO", 90, 34, [] { return animated ("UNDO", true, 0, {}, juce::Colour (0xffff287b)); });
    add ("REDO hover", 90, 34, [] { return animated ("REDO", true, 0, {}, juce::Colour (0xffff9a1f), 1.0f); });
    add ("MIX", 58, 26, [] { return animated ("MIX", false, 0, {}, juce::Colour (0xffffa028)); });
    add ("REPEAT ON", 108, 26, [] { return animated ("REPEAT ON", false, 0, {}, juce::Colour (0xffb4ff43)); });
    add ("DRAG", 52, 36, [] { auto b = std::make_unique<VantrelDragButton>(); b->accentColour = rowAccent (0); return b; });
    // The flag is set by hand, so the copied state can be drawn without a drag taking place.
    add ("DRAG copied", 52, 36, [] { auto b = std::make_unique<VantrelDragButton>(); b->copiedFlash = true; return b; });

    add ("GENERATE ALL hotspot hover", 196, 198, [] { return withState (std::make_unique<VantrelHotspot> ("GENERATE ALL"), Button::buttonOver); }, ControlSample::paintedPlate);
    add ("SAVE GROOVE", 106, 44, [] { return std::make_unique<VantrelExportPill> ("SAVE GROOVE", 3, juce::Colour (0xffec328f), "SAVE", "GROOVE"); });
    add ("LOAD GROOVE", 106, 44, [] { return std::make_unique<VantrelExportPill> ("LOAD GROOVE", 4, juce::Colour (0xff3fd9f0), "LOAD", "GROOVE"); });
    add ("EXPORT AUDIO", 106, 44, [] { return std::make_unique<VantrelExportPill> ("EXPORT AUDIO", 0, juce::Colour (0xffec328f), "EXPORT", "AUDIO"); });
    add ("EXPORT MIDI", 106, 44, [] { return std::make_unique<VantrelExportPill> ("EXPORT MIDI", 1, juce::Colour (0xff3fd9f0), "EXPORT", "MIDI"); });
    add ("DRAG TO EXPORT", 106, 44, [] { return std::make_unique<VantrelExportPill> ("DRAG TO EXPORT", 2, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT"); });
    add ("DRAG TO EXPORT copied", 106, 44, []
    {
        auto p = std::make_unique<VantrelExportPill> ("DRAG TO EXPORT", 2, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT");
        // The pill is given its copied text as well as the flag, unlike the drag button above,
        // which gets just the flag.
        p->copiedText = "COPIED!";
        p->copiedFlash = true;
        return p;
    });
    add ("ADD PACKS", 125, 44, [] { return std::make_unique<VantrelFolderButton> ("ADD PACKS"); });
    add ("LOAD lens", 46, 46, [] { auto b = std::make_unique<VantrelLensButton>(); b->accentColour = rowAccent (0); return b; });
    // withState() comes first and still returns a VantrelLensButton, which is why accentColour can
    // be set after it.
    add ("LOAD lens hover", 46, 46, [] { auto b = withState (std::make_unique<VantrelLensButton>(), Button::buttonOver); b->accentColour = rowAccent (5); return b; });

    // The notices are listed at the full design size of the window. This one fills in the optional
    // parts, the log offer and the detail text; the info sample leaves both out.
    add ("notice warning", WindowScale::designWidth, WindowScale::designHeight, [] { return notice (QuillmothNotice::warning, true, "kick_808_final.wav"); });
    add ("notice info", WindowScale::designWidth, WindowScale::designHeight, [] { return notice (QuillmothNotice::info, false, {}); });
    return c;
}
} // namespace gallery
