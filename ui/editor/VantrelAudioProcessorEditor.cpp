#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"
#include "ui/controls/Painting.h"

const std::array<juce::Colour, 9> VantrelAudioProcessorEditor::rowPaintColours {
    juce::Colour (0xffff4d02), juce::Colour (0xff00b4db), juce::Colour (0xfffeb300),
    juce::Colour (0xfffe5d02), juce::Colour (0xffaa5aec), juce::Colour (0xff51de1e),
    juce::Colour (0xff00c5e9), juce::Colour (0xfffeb401), juce::Colour (0xfffb2b8c)
};

namespace
{
const juce::Colour boxBackground (0xff1e102c), boxOutline (0xff7846be), boxText (0xfff0e8ff);

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, boxBackground);
    box.setColour (juce::ComboBox::outlineColourId, boxOutline);
    box.setColour (juce::ComboBox::textColourId, boxText);
    box.setColour (juce::ComboBox::arrowColourId, boxText);
}
} // namespace

VantrelAudioProcessorEditor::VantrelAudioProcessorEditor (VantrelAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    getChannel = [this] { return rowChannel[(size_t) juce::jlimit (0, 8, selectedRow)]; };
    getChannelName = [this] { return rows[(size_t) juce::jlimit (0, 8, selectedRow)].nameLabel.getText(); };
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    showingProvider = [this] { return isShowing(); };

    rowChannel = processor.getRowOrder();
    rowOrderVersion = processor.rowOrderVersion.load();

    addChildComponent (notice);
    notice.setAlwaysOnTop (true);
    addChildComponent (updateBanner);

    const auto art = EditorArtwork::decodeBuiltIn();
    backgroundImage = art.background;
    logoImage = art.logo;
    spriteImages = art.spriteImages;
    plateImages = art.plateImages;

    setResizable (true, true);
    setResizeLimits (WindowScale::minWidth, WindowScale::minHeight, WindowScale::maxWidth, WindowScale::maxHeight);
    setSize (openingWidth, openingHeight);

    setUpTopBar();
    setUpGlobalControls();
    setUpWaveToolbar();
    setUpExportAndDrag();
    setUpFileControls();
    setUpWaveformEditing();
    for (auto* panel : std::initializer_list<juce::Component*> { &eqPanel, &pumpPanel })
    {
        panel->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*panel);
    }
    setUpChannelPanels();
    setUpFxPanels();
    setUpRows();
    setUpControlAnimation();
    refreshSampleLabels();
    resized();

    processor.writeLog ("EDITOR OPENED  size " + juce::String (getWidth()) + "x" + juce::String (getHeight())
                        + "  anim=" + juce::String (channelAnimation.enabled ? 1 : 0));
    startTimerHz (30);

    addChildComponent (mixer);
    setUpMixer();
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    for (auto* child : getChildren())
        child->addKeyListener (this);
    refreshAllRows();
    selectChannel (0);
}

VantrelAudioProcessorEditor::~VantrelAudioProcessorEditor()
{
    stopTimer();
    fadeInDial.setLookAndFeel (nullptr);
    fadeOutDial.setLookAndFeel (nullptr);
    zoomSlider.setLookAndFeel (nullptr);
    keyModeBox.setLookAndFeel (nullptr);
    packScopeBox.setLookAndFeel (nullptr);
    targetKeyBox.setLookAndFeel (nullptr);
}

void VantrelAudioProcessorEditor::setUpTopBar()
{
    for (auto* pill : { &exportAudioPill, &dragToExportPill, &exportMidiPill, &saveGroovePill, &loadGroovePill })
        addAndMakeVisible (*pill);
    saveGroovePill.setTooltip ("Save all nine channels as a groove file");
    loadGroovePill.setTooltip ("Load a groove file");
    dragToExportPill.setTooltip ("Drag all loops onto host tracks, or click to copy them");

    for (auto* hotspot : { (juce::Button*) &addPacksButton, (juce::Button*) &generateAllButton,
                           (juce::Button*) &previousPackButton, (juce::Button*) &nextPackButton })
    {
        hotspot->setButtonText ({});
        addAndMakeVisible (*hotspot);
    }
    addPacksButton.setTooltip ("Add sample pack folders");
    previousPackButton.setTooltip ("Previous sample library");
    nextPackButton.setTooltip ("Next sample library");
    generateAllButton.setTooltip ("Generate new samples and patterns on all unlocked channels.");
    generateAllButton.onClick = [this] {
        generateBounce.kick (1.0f);
        generateAll();
    };

    hostStatusLabel.setJustificationType (juce::Justification::centred);
    hostStatusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
    hostStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff00ffff));
    hostStatusLabel.setFont (juce::Font (11.0f));
    addAndMakeVisible (hostStatusLabel);

    editStepsButton.accentColour = juce::Colour (0xff142c39);
    syncButton.accentColour = juce::Colour (0xff00ffff);
    for (auto* b : { &editStepsButton, &syncButton })
        addAndMakeVisible (*b);

    packScopeBox.setColour (juce::ComboBox::backgroundColourId, boxBackground);
    packScopeBox.setColour (juce::ComboBox::outlineColourId, boxOutline);
    packScopeBox.setColour (juce::ComboBox::textColourId, boxText);
    packScopeBox.setColour (juce::ComboBox::arrowColourId, boxText);
    packScopeBox.setText ("ALL PACKS", juce::dontSendNotification);
    packScopeBox.setLookAndFeel (&keyBoxLook);
    packScopeBox.setTooltip ("Choose the sample packs to generate from");
    addAndMakeVisible (packScopeBox);

    keyModeBox.addItem ("MAJOR", 1);
    keyModeBox.addItem ("MINOR", 2);
    targetKeyBox.addItem ("KEY OFF", 1);
    const char* const keys[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int k = 0; k < 12; ++k)
        targetKeyBox.addItem (keys[k], k + 2);
    for (auto* box : { &keyModeBox, &targetKeyBox })
    {
        box->setSelectedId (1, juce::dontSendNotification);
        box->setLookAndFeel (&keyBoxLook);
        styleBox (*box);
        addAndMakeVisible (*box);
    }
    keyModeBox.setTooltip ("Target mode. The key of each loaded sample is detected automatically.");
    targetKeyBox.setTooltip ("Target key for the melodic lanes (bass, synth, vocal). The source key is detected "
                             "automatically; one-shots are repitched, loops are pitch-shifted without changing tempo or length.");

    addChildComponent (libraryStatusLabel);
    grooveStyleBox.addItem ("TECH HOUSE", 1);
    grooveStyleBox.addItem ("DRIVING TECH", 2);
    grooveStyleBox.addItem ("HOUSE", 3);
    grooveStyleBox.setSelectedId (juce::jlimit (0, 2, processor.grooveStyle.load()) + 1, juce::dontSendNotification);
    addAndMakeVisible (grooveStyleBox);

    masterDial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterDial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterDial.setRange (0.0, 1.0, 0.002);
    masterDial.setValue (FaderLaw::gainToPosition (processor.masterGain.load()), juce::dontSendNotification);
    masterDial.setDoubleClickReturnValue (true, 0.5);
    masterDial.setDragSettings (230, 0.0, 0.0);
    masterDial.ringStyle = true;
    masterDial.setTooltip ("MASTER VOLUME - drag the illustrated MASTER knob");
    masterDial.setVelocityBasedMode (false);
    masterDial.setPopupDisplayEnabled (true, false, this, 2000);
    masterDial.textFromValueFunction = [] (double v) { return ChannelRow::levelText ("MASTER", v); };
    masterDial.onValueChange = [this] {
        processor.masterGain.exchange (FaderLaw::positionToGain ((float) masterDial.getValue()));
    };
    addAndMakeVisible (masterDial);

    generateUndoButton.accentColour = juce::Colour (0xffff287b);
    generateRedoButton.accentColour = juce::Colour (0xffff9a1f);
    generateUndoButton.setTooltip ("Go back to the previous Generate (Ctrl/Cmd+Shift+Z).");
    generateRedoButton.setTooltip ("Redo the Generate you just undid (Ctrl/Cmd+Shift+Y).");
    generateUndoButton.onClick = [this] { processor.queueGeneration (-3); };
    generateRedoButton.onClick = [this] { processor.queueGeneration (-4); };
    for (auto* b : { &generateUndoButton, &generateRedoButton })
    {
        b->setAppearance (true, VantrelAnimatedButton::noIcon, {});
        addAndMakeVisible (*b);
    }
    mixerButton.accentColour = juce::Colour (0xffffa028);
    mixerButton.setAppearance (false, VantrelAnimatedButton::noIcon, {});
    mixerButton.setTooltip ("Switch the nine channels to the MIXER and back (TAB)");
    mixerButton.onClick = [this] { toggleMixer(); };
    addAndMakeVisible (mixerButton);
}

void VantrelAudioProcessorEditor::setUpWaveToolbar()
{
    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (1.0, 8.0, 0.01);
    zoomSlider.setValue (1.0, juce::dontSendNotification);
    zoomSlider.setLookAndFeel (&zoomLook);
    zoomSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xffb4ff43));
    addAndMakeVisible (zoomSlider);
    zoomLabel.setText ("ZOOM 1.00x", juce::dontSendNotification);
    zoomLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    zoomLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0e8ff));
    zoomLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff170d24));
    zoomLabel.setJustificationType (juce::Justification::centredLeft);
    zoomLabel.setMinimumHorizontalScale (0.5f);
    addAndMakeVisible (zoomLabel);

    repeatCycleBox.addItem ("1/4", 1);
    repeatCycleBox.addItem ("2/4", 2);
    repeatCycleBox.addItem ("4/4", 4);
    repeatCycleBox.addItem ("8/4", 8);
    repeatCycleBox.addItem ("16/4", 16);
    gridBox.addItem ("NARROW (AUTO)", 100);
    gridBox.addItem ("1/4", 1);
    gridBox.addItem ("1/8", 2);
    gridBox.addItem ("1/16", 4);
    gridBox.addItem ("1/32", 8);
    for (auto* box : { &repeatCycleBox, &gridBox })
        addAndMakeVisible (*box);
    addAndMakeVisible (repeatButton);
    addAndMakeVisible (statusLabel);

    const juce::Colour accents[] = { juce::Colour (0xffff69b4), juce::Colour (0xff00ffff), juce::Colour (0xffffff00),
                                     juce::Colour (0xffff4500), juce::Colour (0xff9370db), juce::Colour (0xff00ff00),
                                     juce::Colour (0xff00bfff), juce::Colour (0xffffa500) };
    int i = 0;
    for (auto* b : { &trimButton, &resetTrimButton, &editUndoButton, &editRedoButton, &splitButton, &copyButton,
                     &cutButton, &pasteButton, &duplicateButton, &dragModeButton, &snapButton })
    {
        b->accentColour = accents[i++ % 8];
        addAndMakeVisible (*b);
    }
    snapButton.setClickingTogglesState (true);
    snapButton.setToggleState (true, juce::dontSendNotification);

    for (auto* dial : { &fadeInDial, &fadeOutDial })
    {
        dial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial->setTextBoxStyle (juce::Slider::TextBoxRight, false, 42, 18);
        dial->setRange (0.0, 0.49, 0.005);
        dial->setDoubleClickReturnValue (true, 0.0);
        dial->setLookAndFeel (&fadeKnobLook);
        dial->textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
        dial->valueFromTextFunction = [] (const juce::String& text) { return text.retainCharacters ("0123456789.-").getDoubleValue() / 100.0; };
        dial->updateText();   // the box was written before it knew to show percent
        addAndMakeVisible (*dial);
    }
    fadeInDial.setName ("FADE IN");
    fadeOutDial.setName ("FADE OUT");
    fadeInDial.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff18e0ff));
    fadeOutDial.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff2da0));
    for (auto* dial : { &fadeInDial, &fadeOutDial })
    {
        dial->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        dial->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff0a0610));
        dial->setColour (juce::Slider::textBoxOutlineColourId, dial->findColour (juce::Slider::rotarySliderFillColourId).withAlpha (0.7f));
    }
}

juce::Font VantrelAudioProcessorEditor::KeyBoxLook::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jlimit (7.0f, 13.0f * ControlPainting::pixelScaleOf (box), 0.5f * (float) box.getHeight()),
                       juce::Font::bold);
}

void VantrelAudioProcessorEditor::KeyBoxLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int arrowSpace = juce::roundToInt (15.0f * ControlPainting::pixelScaleOf (box));
    label.setBounds (2, 1, juce::jmax (0, box.getWidth() - arrowSpace - 2), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
    label.setMinimumHorizontalScale (0.6f);
}

//==============================================================================
juce::Component* VantrelAudioProcessorEditor::componentNamed (const juce::String& name)
{
    const std::pair<const char*, juce::Component*> table[] = {
        { "addPacksButton", &addPacksButton },     { "exportAudioPill", &exportAudioPill },
        { "exportMidiPill", &exportMidiPill },     { "packScopeBox", &packScopeBox },
        { "editStepsButton", &editStepsButton },   { "dragToExportPill", &dragToExportPill },
        { "repeatButton", &repeatButton },         { "syncButton", &syncButton },
        { "repeatCycleBox", &repeatCycleBox },     { "generateAllButton", &generateAllButton },
        { "saveGroovePill", &saveGroovePill },     { "loadGroovePill", &loadGroovePill },
        { "mixerButton", &mixerButton },           { "generateUndoButton", &generateUndoButton },
        { "generateRedoButton", &generateRedoButton }, { "masterDial", &masterDial },
        { "keyModeBox", &keyModeBox },             { "targetKeyBox", &targetKeyBox },
        { "trimButton", &trimButton },             { "resetTrimButton", &resetTrimButton },
        { "editUndoButton", &editUndoButton },     { "editRedoButton", &editRedoButton },
        { "splitButton", &splitButton },           { "copyButton", &copyButton },
        { "cutButton", &cutButton },               { "pasteButton", &pasteButton },
        { "duplicateButton", &duplicateButton },   { "gridBox", &gridBox },
        { "snapButton", &snapButton },             { "dragModeButton", &dragModeButton },
        { "fadeInDial", &fadeInDial },             { "fadeOutDial", &fadeOutDial },
        { "zoomLabel", &zoomLabel },               { "zoomSlider", &zoomSlider },
        { "transientPanel", &transientPanel },     { "eqPanel", &eqPanel },
        { "pumpPanel", &pumpPanel },               { "fxStrip", &fxStrip },
        { "fxPanel", &fxPanel },                   { "mixer", &mixer },
    };
    for (const auto& entry : table)
        if (name == entry.first)
            return entry.second;
    return nullptr;
}

void VantrelAudioProcessorEditor::placeTopBarAndToolbar (const EditorLayout::Frame& f)
{
    const auto place = [&] (const EditorLayout::Placement& placement) {
        if (auto* c = componentNamed (placement.name))
        {
            c->setBounds (f.designRect (placement));
            c->setVisible (placement.visible);
        }
    };
    for (const auto& placement : EditorLayout::topBar)
        place (placement);
    for (const auto& placement : EditorLayout::waveToolbar)
        place (placement);
}

void VantrelAudioProcessorEditor::resized()
{
    layoutWidth = getWidth();
    layoutHeight = getHeight();
    const auto f = frame();
    ControlPainting::setDesignScale (*this, f.scale);

    notice.setBounds (getLocalBounds());
    mixer.setBounds (mixerBounds());
    rebuildScaledBackground();

    placeTopBarAndToolbar (f);
    for (auto* hidden : { (juce::Component*) &previousPackButton, (juce::Component*) &nextPackButton,
                          (juce::Component*) &hostStatusLabel, (juce::Component*) &grooveStyleBox,
                          (juce::Component*) &statusLabel })
        hidden->setVisible (false);
    packScopeBox.toFront (false);
    updateBanner.setBounds (getLocalBounds());
    dragToExportPill.toFront (false);
    editStepsButton.setButtonText ("OPEN SEQUENCER");

    // Every layout puts back the waveform toolbar's fixed states.
    if (gridBox.getSelectedId() != 100)
        gridBox.setSelectedId (100, juce::dontSendNotification);
    snapButton.setToggleState (true, juce::dontSendNotification);
    moveMode = false;

    for (const auto& placement : EditorLayout::panels)
        if (auto* c = componentNamed (placement.name))
            c->setBounds (f.designRect (placement));
    placeFxPanel();

    for (size_t r = 0; r < rows.size(); ++r)
        rows[r].place (f, (int) r);
    // The label's 13 pixels follow the window above and below the design size.
    zoomLabel.setFont (juce::Font (juce::jmax (8.0f, 13.0f * f.scale), juce::Font::bold));
    // The controls brought forward above stay under a new-version card that shows.
    if (updateBanner.isVisible())
        updateBanner.toFront (false);
}

void VantrelAudioProcessorEditor::placeFxPanel()
{
    fxPanel.setBounds (frame().designRect (EditorLayout::fxPanelArea));
}

void VantrelAudioProcessorEditor::rebuildScaledBackground()
{
    if (! backgroundImage.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // A host that ignores the size limits must not make us resample hundreds of megabytes: above
    // the largest window the cache stays at its largest size and is drawn stretched.
    auto target = frame().scaledArtworkSize();
    const auto largest = EditorLayout::Frame::forSize (WindowScale::maxWidth, WindowScale::maxHeight).scaledArtworkSize();
    if (target.getWidth() > largest.getWidth() || target.getHeight() > largest.getHeight())
        target = largest;
    if (scaledBackground.isValid() && target == scaledBackgroundFor)
        return;

    const bool enlarging = target.getWidth() > backgroundImage.getWidth() && target.getHeight() > backgroundImage.getHeight();
    scaledBackground = enlarging ? enlarged (backgroundImage, target.getWidth(), target.getHeight())
                                 : backgroundImage.rescaled (target.getWidth(), target.getHeight(), juce::Graphics::highResamplingQuality);
    dimmedBackground = dimmedCopy (scaledBackground);
    scaledBackgroundFor = target;

    // The logo is pre-scaled too, so a repaint only nudges it by its beat pulse.
    const auto logoSize = juce::Rectangle<float> (262.0f, 144.0f) * frame().scale;
    if (logoImage.isValid())
        scaledLogo = logoImage.rescaled (juce::jmax (1, juce::roundToInt (logoSize.getWidth())),
                                         juce::jmax (1, juce::roundToInt (logoSize.getHeight())),
                                         juce::Graphics::highResamplingQuality);
}

//==============================================================================
VantrelAudioProcessorEditor* VantrelAudioProcessorEditor::editorFromComponent (const juce::Component::SafePointer<juce::Component>& c)
{
    return dynamic_cast<VantrelAudioProcessorEditor*> (c.getComponent());
}

void VantrelAudioProcessorEditor::showNotice (int kind, const juce::String& title, const juce::String& message,
                                              const juce::String& detail, bool offerOpenLog)
{
    notice.showNotice (kind, title, message, detail, offerOpenLog);
    repaint();
}

