/*
 * Builds the plug-in's main window, connects its controls to the processor and lays everything
 * out. The constructor runs the setup steps in a set order, which fixes how the children stack,
 * and takes in the decoded artwork last. Layout works from tables of named placements: each design
 * rectangle is converted for the current window size, and the control is found by its name. The
 * artwork is scaled once for a window size and kept with that size, so a further layout at the
 * same size reuses it, while adopting a new set also resets what was remembered about the old one.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"
#include "ui/controls/Painting.h"

const std::array<juce::Colour, 9> VantrelAudioProcessorEditor::rowPaintColours {
    juce::Colour (0xffff4d02), juce::Colour (0xff00b4db), juce::Colour (0xfffeb300),
    juce::Colour (0xfffe5d02), juce::Colour (0xffaa5aec), juce::Colour (0xff51de1e),
    juce::Colour (0xff00c5e9), juce::Colour (0xfffeb401), juce::Colour (0xfffb2b8c)
};

void VantrelAudioProcessorEditor::styleBox (juce::ComboBox& box)
{
    const juce::Colour background (0xff1e102c), outline (0xff7846be), text (0xfff0e8ff);
    box.setColour (juce::ComboBox::backgroundColourId, background);
    box.setColour (juce::ComboBox::outlineColourId, outline);
    box.setColour (juce::ComboBox::textColourId, text);
    box.setColour (juce::ComboBox::arrowColourId, text);
}

VantrelAudioProcessorEditor::VantrelAudioProcessorEditor (VantrelAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p)
{
    // The order below is the order in which the children stack: each one added lies over those
    // added before it.
    getChannel = [this] { return rowChannel[(size_t) juce::jlimit (0, 8, selectedRow)]; };
    // The selected row is clamped in both of these, so they return a valid row's channel or name
    // even when the selection is out of range.
    getChannelName = [this] { return rows[(size_t) juce::jlimit (0, 8, selectedRow)].nameLabel.getText(); };
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    showingProvider = [this] { return isShowing(); };

    rowChannel = processor.getRowOrder();
    rowOrderVersion = processor.rowOrderVersion.load();

    addChildComponent (notice);
    // The notice is added before nearly all the other children and would lie beneath them; being
    // always on top lifts it over the ordinary ones.
    notice.setAlwaysOnTop (true);
    addChildComponent (updateBanner);
    setUpExportAndDrag();

    // Every pixel is painted (the artwork, or the bars around it): nothing beneath is drawn first.
    setOpaque (true);
    // Sized before the limits are set, which would otherwise lay out once at the smallest size first.
    setSize (openingWidth, openingHeight);
    setResizable (true, true);
    setResizeLimits (WindowScale::minWidth, WindowScale::minHeight, WindowScale::maxWidth, WindowScale::maxHeight);

    setUpTopBar();
    setUpChannelPanels();
    setUpGlobalControls();
    buildRows();
    setUpHistoryAndGrooves();
    setUpRows();
    setUpControlAnimation();
    refreshSampleLabels();
    // The size was set before the rows were built and does not change here, so no layout would
    // follow by itself; it is called directly to place them.
    resized();
    setUpWaveToolbar();
    selectChannel (0);
    resized();

    processor.writeLog ("EDITOR OPENED  size " + juce::String (getWidth()) + "x" + juce::String (getHeight())
                        + "  anim=" + juce::String (channelAnimation.enabled ? 1 : 0));
    // Timer callbacks arrive on the message thread, which this constructor is occupying, so no
    // tick runs before the rest of the setup below is done.
    startTimerHz (30);

    setUpMixer();
    setWantsKeyboardFocus (true);
    addKeyListener (this);
    // Reaches only the direct children that exist by now, so this has to follow the setup calls; a
    // control added later needs the listener separately. A key press goes to a component's
    // listeners before its own handler, so the editor sees it even while a child has the focus.
    for (auto* child : getChildren())
        child->addKeyListener (this);
    refreshAllRows();

    // A host's instance began decoding and scaling the artwork when it was made; taken last, so
    // the controls above are built while that thread finishes. The layouts above found no artwork
    // and scaled none.
    const auto& prepared = PreparedArtwork::shared()->get();
    // Copying a juce::Image shares its pixels, so these members cost no second copy of the
    // artwork.
    backgroundImage = prepared.art.background;
    logoImage = prepared.art.logo;
    spriteImages = prepared.art.spriteImages;
    plateImages = prepared.art.plateImages;
    // Takes the set already scaled for the opening size instead of scaling again here. If the
    // window has another size by the next layout, rebuildScaledBackground notices it and makes a
    // new set.
    adoptScaledArtwork (prepared.opening);
}

VantrelAudioProcessorEditor::~VantrelAudioProcessorEditor()
{
    // Stopped first, so that no tick meets controls that are being taken apart.
    stopTimer();
    // The look and feel objects belong to the editor as well. Taking them off here means that no
    // control points to one already destroyed, whatever order the members are declared in.
    fadeInDial.setLookAndFeel (nullptr);
    fadeOutDial.setLookAndFeel (nullptr);
    zoomSlider.setLookAndFeel (nullptr);
    keyModeBox.setLookAndFeel (nullptr);
    packScopeBox.setLookAndFeel (nullptr);
    targetKeyBox.setLookAndFeel (nullptr);
}

void VantrelAudioProcessorEditor::setUpTopBar()
{
    // ADD PACKS and the pack arrows lie over the artwork, which carries their captions.
    for (auto* hotspot : { (juce::Button*) &addPacksButton, (juce::Button*) &generateAllButton,
                           (juce::Button*) &previousPackButton, (juce::Button*) &nextPackButton })
        addAndMakeVisible (*hotspot);
    for (auto* hotspot : { (juce::Button*) &addPacksButton, (juce::Button*) &previousPackButton, (juce::Button*) &nextPackButton })
        hotspot->setButtonText ({});
    addPacksButton.setTooltip ("Add sample pack folders");
    previousPackButton.setTooltip ("Previous sample library");
    nextPackButton.setTooltip ("Next sample library");
    previousPackButton.onClick = [this] { stepPack (-1); };
    nextPackButton.onClick = [this] { stepPack (1); };

    hostStatusLabel.setJustificationType (juce::Justification::centred);
    hostStatusLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.9f));
    hostStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xff00ffff));
    hostStatusLabel.setFont (juce::Font (11.0f));
    hostStatusLabel.setTooltip ("Press Play/Stop in Ableton; VANTREL follows the host.");
    addAndMakeVisible (hostStatusLabel);

    generateAllButton.setTooltip ("Generate new samples and patterns on all unlocked channels.");
    generateAllButton.setButtonText ({});

    addAndMakeVisible (editStepsButton);
    editStepsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff142c39));
    editStepsButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffff00));
    editStepsButton.onClick = [this] { openStepEditor(); };

    addAndMakeVisible (syncButton);
    syncButton.accentColour = juce::Colour (0xff00ffff);
    syncButton.repaint();
    syncButton.setAppearance (false, VantrelAnimatedButton::noIcon, {});
    syncButton.setTooltip ("GENERATE sync: the new groove enters NOW (immediately, still locked to the host grid), on "
                           "the next 1/16, the next BEAT or the next BAR (all channels together). Click to change.");
    syncButton.onClick = [this] {
        // The caption is read back from the settings after the change, so the button shows the
        // stored value and not a count of clicks.
        processor.grooveSettings.cycleGenerateQuantize();
        updateSyncCaption();
    };
    updateSyncCaption();

    addAndMakeVisible (packScopeBox);
    styleBox (packScopeBox);
    packScopeBox.setText ("ALL PACKS", juce::dontSendNotification);
    packScopeBox.setLookAndFeel (&keyBoxLook);
    packScopeBox.setTooltip ("Choose one or several sample packs, or use the whole library. Right-click a pack to DELETE it.");
    setUpFileControls();
}

void VantrelAudioProcessorEditor::setUpWaveToolbar()
{
    addAndMakeVisible (statusLabel);
    const auto styleToolbarButton = [this] (juce::Button& b) {
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff101722));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb4ff43));
        addAndMakeVisible (b);
    };
    for (auto* b : { &trimButton, &resetTrimButton, &editUndoButton, &editRedoButton })
    {
        styleToolbarButton (*b);
        b->setTooltip ("Non-destructive waveform edit on the selected channel");
    }
    for (auto& row : rows)
        row.addEditButtons (*this);
    for (auto* b : { &splitButton, &copyButton, &cutButton, &pasteButton, &duplicateButton })
        styleToolbarButton (*b);

    // The fixed grids use their divisions of a quarter note as id: 1/16 has 4 and 1/32 has 8.
    // NARROW (AUTO) has 100, apart from those numbers, and resized looks for that same value.
    gridBox.addItem ("NARROW (AUTO)", 100);
    gridBox.addItem ("1/4", 1);
    gridBox.addItem ("1/8", 2);
    gridBox.addItem ("1/16", 4);
    gridBox.addItem ("1/32", 8);
    // The asynchronous notification is delivered after this setup has returned, so a change
    // handler attached later in the construction still receives it.
    gridBox.setSelectedId (100, juce::sendNotificationAsync);
    gridBox.setTooltip ("Grid of the waveforms. NARROW (AUTO) = like Ableton Live: it gets finer as you zoom in, and SNAP "
                        "pulls to the lines you see. 1/4 .. 1/32 = fixed grid");
    addAndMakeVisible (gridBox);

    addAndMakeVisible (dragModeButton);
    dragModeButton.accentColour = juce::Colour (0xffb4ff43);
    dragModeButton.repaint();
    dragModeButton.setTooltip ("Drag mode of the waveform: MOVE slides the audio against the grid, SELECT marks a region "
                               "for COPY / CUT. Hold SHIFT to use the other one for a moment.");

    addAndMakeVisible (snapButton);
    snapButton.setToggleState (true, juce::dontSendNotification);

    const juce::Colour accents[] = { juce::Colour (0xffff69b4), juce::Colour (0xff00ffff), juce::Colour (0xffffff00),
                                     juce::Colour (0xffff4500), juce::Colour (0xff9370db), juce::Colour (0xff00ff00),
                                     juce::Colour (0xff00bfff), juce::Colour (0xffffa500) };
    int i = 0;
    for (auto* b : { &trimButton, &resetTrimButton, &editUndoButton, &editRedoButton, &splitButton, &copyButton,
                     &cutButton, &pasteButton, &duplicateButton, &snapButton, &editStepsButton, &repeatButton })
    {
        // Twelve buttons share eight colours, so the index wraps round: duplicateButton, at index
        // 8, gets the first colour again, and repeatButton, at 11, the fourth. Inserting a button
        // in the list shifts the colours of those behind it.
        b->accentColour = accents[i++ % 8];
        b->repaint();
    }
    // Replaces the colour the loop has just given this button, so it has to come after the loop.
    editStepsButton.accentColour = juce::Colour (0xffffd000);
    editStepsButton.setAppearance (true, VantrelAnimatedButton::noIcon, {});

    snapButton.setClickingTogglesState (true);
    for (auto* box : { &gridBox, &repeatCycleBox })
    {
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff00ffff).withAlpha (0.8f));
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff0d111a));
        box->setColour (juce::ComboBox::textColourId, juce::Colours::white);
        box->setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff00ffff));
    }

    statusLabel.setInterceptsMouseClicks (false, false);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffff00));
    statusLabel.setFont (juce::Font (12.0f, juce::Font::bold));

    for (auto* dial : { &fadeInDial, &fadeOutDial })
    {
        dial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial->setTextBoxStyle (juce::Slider::TextBoxRight, false, 42, 18);
        // The value is a fraction of the played region. With both dials at their maximum, 0.49 +
        // 0.49 = 0.98, so the two fades never meet.
        dial->setRange (0.0, 0.49, 0.005);
        dial->setDoubleClickReturnValue (true, 0.0);
        dial->setLookAndFeel (&fadeKnobLook);
        dial->textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
        // The reverse of the text function above: everything but digits, point and minus is
        // dropped, so "25%" and "25" both give 0.25. The two functions have to change together.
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
        // The outline is derived from each dial's own fill colour, which is why this second loop
        // comes after the two fill colours are set.
        dial->setColour (juce::Slider::textBoxOutlineColourId, dial->findColour (juce::Slider::rotarySliderFillColourId).withAlpha (0.7f));
    }
    fadeInDial.setTooltip ("FADE IN: 0-49% of the played region. Drag the dot on the waveform too. Double-click resets.");
    fadeOutDial.setTooltip ("FADE OUT: 0-49% of the played region. Drag the dot on the waveform too. Double-click resets.");
    setUpWaveformEditing();
}

juce::Font VantrelAudioProcessorEditor::KeyBoxLook::getComboBoxFont (juce::ComboBox& box)
{
    // Half the box height, but at least 7 and at most 13 times the pixel scale. At scale 1 a box
    // 20 high gets a 10 pixel font, while one 30 high would get 15 and is held at 13.
    return juce::Font (juce::jlimit (7.0f, 13.0f * ControlPainting::pixelScaleOf (box), 0.5f * (float) box.getHeight()),
                       juce::Font::bold);
}

void VantrelAudioProcessorEditor::KeyBoxLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Room for the arrow at the right, growing with the scale. At scale 1 a box 80 wide leaves 80
    // - 15 - 2 = 63 pixels for the text; a box narrower than the arrow gets a width of 0 rather
    // than a negative one.
    const int arrowSpace = juce::roundToInt (15.0f * ControlPainting::pixelScaleOf (box));
    label.setBounds (2, 1, juce::jmax (0, box.getWidth() - arrowSpace - 2), juce::jmax (0, box.getHeight() - 2));
    // The font is set again with each positioning because it depends on the height and scale of
    // the box.
    label.setFont (getComboBoxFont (box));
    label.setMinimumHorizontalScale (0.6f);
}

//==============================================================================
juce::Component* VantrelAudioProcessorEditor::componentNamed (const juce::String& name)
{
    // Maps the names used in the EditorLayout tables to this editor's controls. The table must not
    // become static: it holds addresses of this instance's members, and a second editor would be
    // handed the controls of the first. A control that is to be placed by the layout needs an
    // entry here, spelt exactly as in its placement.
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
    // An unknown name is no error: the layout code checks for null and skips the placement, so a
    // misspelt name shows only as a control that is never placed.
    return nullptr;
}

void VantrelAudioProcessorEditor::placeTopBarAndToolbar (const EditorLayout::Frame& f)
{
    const auto place = [&] (const EditorLayout::Placement& placement) {
        if (auto* c = componentNamed (placement.name))
        {
            // The placement decides visibility as well as position, so each layout overrides a
            // setVisible made elsewhere on a control in these two tables.
            c->setBounds (f.designRect (placement));
            c->setVisible (placement.visible);
        }
    };
    for (const auto& placement : EditorLayout::topBar)
        place (placement);
    for (const auto& placement : EditorLayout::waveToolbar)
        place (placement);
}

// Runs on every size change and also several times during construction, the first time from
// setSize, before the controls have been set up. Whatever is added here therefore has to work with
// controls that are still bare and with no artwork loaded.
void VantrelAudioProcessorEditor::resized()
{
    layoutWidth = getWidth();
    layoutHeight = getHeight();
    const auto f = frame();
    // The scale goes in before the children get their bounds: resizing a combo box positions its
    // text through the look and feel, and KeyBoxLook asks ControlPainting for the scale at that
    // moment.
    ControlPainting::setDesignScale (*this, f.scale);

    notice.setBounds (getLocalBounds());
    mixer.setBounds (mixerBounds());
    rebuildScaledBackground();

    placeTopBarAndToolbar (f);
    // The setup made these visible, so each layout hides them again. They keep working unseen:
    // updateStatusLine still writes its text into statusLabel, for example.
    for (auto* hidden : { (juce::Component*) &previousPackButton, (juce::Component*) &nextPackButton,
                          (juce::Component*) &hostStatusLabel, (juce::Component*) &grooveStyleBox,
                          (juce::Component*) &statusLabel })
        hidden->setVisible (false);
    // Brought forward without taking the keyboard focus, which is what the false stands for. The
    // later calls to toFront in this method end up above the earlier ones.
    packScopeBox.toFront (false);
    updateBanner.setBounds (getLocalBounds());
    dragToExportPill.toFront (false);
    editStepsButton.setButtonText ("OPEN SEQUENCER");

    // Every layout puts back the waveform toolbar's fixed states.
    if (gridBox.getSelectedId() != 100)
        gridBox.setSelectedId (100, juce::dontSendNotification);
    snapButton.setToggleState (true, juce::dontSendNotification);
    // Reset together with the grid and snap, so a resize also takes the user out of the move mode.
    laneEditing.moveMode = false;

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
    // Scaling all the artwork is costly, so a layout that comes to the same size keeps the present
    // set. The size compared is the one stored by adoptScaledArtwork.
    if (scaledBackground.isValid() && ScaledArtwork::sizeFor (frame()) == scaledBackgroundFor)
        return;
    adoptScaledArtwork (ScaledArtwork::make ({ backgroundImage, logoImage, spriteImages, plateImages }, frame()));
}

// Swaps in a set of scaled images as one step, both for the set prepared for opening and for those
// made on a resize.
void VantrelAudioProcessorEditor::adoptScaledArtwork (ScaledArtwork scaled)
{
    // Without a background the set counts as unusable, and everything from the previous one stays,
    // including its size, so the next layout tries again.
    if (! scaled.background.isValid())
        return;
    scaledBackground = scaled.background;
    dimmedBackground = scaled.dimmed;
    scaledBackgroundFor = scaled.size;
    // These frames belong to the logo at the previous size, so they are dropped even if the new
    // set brings no logo.
    logoFrames.clear();
    if (scaled.logo.isValid())
        scaledLogo = scaled.logo;
    for (size_t k = 0; k < scaled.sprites.size(); ++k)
        if (scaled.sprites[k].isValid())
        {
            scaledSprites[k] = scaled.sprites[k];
            spriteOutlines[k] = scaled.spriteOutlines[k];
        }
    // What was remembered about the last drawing goes back to blank with the new images, even if
    // no sprite was replaced.
    spriteAreaShown.fill ({});
    logoSwellShown = -1;
}

//==============================================================================
VantrelAudioProcessorEditor* VantrelAudioProcessorEditor::editorFromComponent (const juce::Component::SafePointer<juce::Component>& c)
{
    // A SafePointer turns null once its component is deleted, and casting null gives null. A
    // callback that arrives after the editor has closed therefore gets nullptr, which it has to
    // check before use.
    return dynamic_cast<VantrelAudioProcessorEditor*> (c.getComponent());
}

void VantrelAudioProcessorEditor::showNotice (int kind, const juce::String& title, const juce::String& message,
                                              const juce::String& detail, bool offerOpenLog)
{
    notice.showNotice (kind, title, message, detail, offerOpenLog);
    repaint();
}

