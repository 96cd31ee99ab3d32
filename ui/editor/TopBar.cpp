// The top bar's global controls: the target key of the melodic channels, the GENERATE sync point
// and groove style, and the status line they keep in step.
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"

// Starting values are set without notification, so building the controls writes nothing back to
// the processor. The order of the add calls matters too, since it decides which control lies over
// which.
void VantrelAudioProcessorEditor::setUpGlobalControls()
{
    addAndMakeVisible (keyModeBox);
    addAndMakeVisible (targetKeyBox);
    keyModeBox.addItem ("MAJOR", 1);
    keyModeBox.addItem ("MINOR", 2);
    targetKeyBox.addItem ("KEY OFF", 1);
    const char* const keys[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // A combo box keeps id 0 for "nothing selected", so KEY OFF takes id 1 and key k takes k + 2:
    // C is 2 and B is 13. Subtracting 2 gives the root back, with -1 for off.
    for (int k = 0; k < 12; ++k)
        targetKeyBox.addItem (keys[k], k + 2);
    keyModeBox.setTooltip ("Target mode. The key of each loaded sample is detected automatically.");
    targetKeyBox.setTooltip ("Target key for the melodic lanes (bass, synth, vocal). The source key is detected "
                             "automatically; one-shots are repitched, loops are pitch-shifted without changing tempo or length.");
    const auto keyChanged = [this] {
        // Either box sends root and mode together: A with MINOR goes out as 11 - 2 = 9 and true.
        // The boxes are then filled again from the processor, so they show what the lanes really
        // hold.
        processor.setMelodicTargetKey (targetKeyBox.getSelectedId() - 2, keyModeBox.getSelectedId() == 2);
        refreshKeyControls();
    };
    for (auto* box : { &keyModeBox, &targetKeyBox })
    {
        // A first selection for both boxes, MAJOR and KEY OFF; the refresh after the loop replaces
        // it with the lanes' own key where they share one.
        box->setSelectedId (1, juce::dontSendNotification);
        box->onChange = keyChanged;
        box->setLookAndFeel (&keyBoxLook);
        styleBox (*box);
        box->setAlwaysOnTop (true);
    }
    refreshKeyControls();

    addChildComponent (libraryStatusLabel);

    grooveStyleBox.addItem ("TECH HOUSE", 1);
    grooveStyleBox.addItem ("DRIVING TECH", 2);
    grooveStyleBox.addItem ("HOUSE", 3);
    // The stored style is clamped to 0 to 2 before it becomes an id, so an out-of-range value
    // still selects an entry: 7 would show HOUSE. Only the display is clamped, the setting itself
    // is left as it is.
    grooveStyleBox.setSelectedId (juce::jlimit (0, 2, processor.grooveSettings.grooveStyle()) + 1, juce::dontSendNotification);
    grooveStyleBox.setTooltip ("House / Tech House rhythmic patterns");
    grooveStyleBox.onChange = [this] { processor.grooveSettings.setGrooveStyle (grooveStyleBox.getSelectedId() - 1); };
    addAndMakeVisible (grooveStyleBox);

    addAndMakeVisible (zoomSlider);
    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (1.0, 8.0, 0.01);
    zoomSlider.setValue (1.0, juce::dontSendNotification);
    zoomSlider.setLookAndFeel (&zoomLook);
    zoomSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xffb4ff43));
    zoomSlider.setTooltip ("Waveform display zoom (1x to 8x). Does not change sample audio.");

    addAndMakeVisible (zoomLabel);
    zoomLabel.setText ("ZOOM 1.00x", juce::dontSendNotification);
    zoomLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    zoomLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0e8ff));
    zoomLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff170d24));
    zoomLabel.setJustificationType (juce::Justification::centredLeft);
    zoomLabel.setMinimumHorizontalScale (0.5f);

    addAndMakeVisible (repeatButton);
    repeatButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff122936));
    repeatButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffb4ff43));
    repeatButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    addAndMakeVisible (repeatCycleBox);
    // The id is the number of beats itself, so the selected id can be read directly as the cycle
    // length: "8/4" has id 8.
    for (int beats : { 1, 2, 4, 8, 16 })
        repeatCycleBox.addItem (juce::String (beats) + "/4", beats);
    repeatCycleBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff122936));
    repeatCycleBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    repeatCycleBox.setTooltip ("Per-channel repeat cycle in quarter-note beats");

    addAndMakeVisible (masterDial);
    masterDial.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    masterDial.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterDial.setRange (0.0, 1.0, 0.002);
    // The dial works in fader positions from 0 to 1, not in gain. FaderLaw converts in both
    // directions, here and in onValueChange, and the two have to stay a pair or the dial would
    // reopen at another place than it was left.
    masterDial.setValue (FaderLaw::gainToPosition (processor.grooveSettings.masterGain()), juce::dontSendNotification);
    masterDial.setDoubleClickReturnValue (true, 0.5);
    masterDial.setVelocityBasedMode (false);
    masterDial.setDragSettings (230, 0.0, 0.0);
    masterDial.setPopupDisplayEnabled (true, false, this, 2000);
    masterDial.textFromValueFunction = [] (double v) { return ChannelRow::levelText ("MASTER", v); };
    masterDial.setTooltip ("MASTER VOLUME - drag the illustrated MASTER knob");
    masterDial.ringStyle = true;
    // Assigning a plain field redraws nothing, so the repaint is asked for by hand.
    masterDial.repaint();
    masterDial.onValueChange = [this] {
        processor.grooveSettings.setMasterGain (FaderLaw::positionToGain ((float) masterDial.getValue()));
    };

    libraryStatusLabel.setText ("SELECT A SAMPLE PACK TO START", juce::dontSendNotification);
    libraryStatusLabel.setJustificationType (juce::Justification::centred);
    libraryStatusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd3d3d3));
}

void VantrelAudioProcessorEditor::setUpHistoryAndGrooves()
{
    generateAllButton.onClick = [this] {
        // Starts the button's bounce before the generation is requested.
        generateBounce.kick (1.0f);
        generateAll();
    };
    generateUndoButton.setTooltip ("Go back to the previous Generate (Ctrl/Cmd+Shift+Z).");
    generateRedoButton.setTooltip ("Redo the Generate you just undid (Ctrl/Cmd+Shift+Y).");
    // Undo and redo are requests to the processor, sent as -3 and -4 through queueGeneration; the
    // editor keeps no history of grooves itself.
    generateUndoButton.onClick = [this] { processor.queueGeneration (-3); };
    generateRedoButton.onClick = [this] { processor.queueGeneration (-4); };
    generateUndoButton.accentColour = juce::Colour (0xffff287b);
    generateRedoButton.accentColour = juce::Colour (0xffff9a1f);
    for (auto* b : { &generateUndoButton, &generateRedoButton })
    {
        b->repaint();
        b->setAppearance (true, VantrelAnimatedButton::noIcon, {});
        addAndMakeVisible (*b);
    }

    saveGroovePill.setTooltip ("Save the whole groove (the nine channels exactly as they are now) to a file");
    loadGroovePill.setTooltip ("Load a saved groove: the nine channels come back exactly as you left them");
    mixerButton.accentColour = juce::Colour (0xffffa028);
    mixerButton.repaint();
    mixerButton.setAppearance (false, VantrelAnimatedButton::noIcon, {});
    mixerButton.setTooltip ("Switch the nine channels to the MIXER and back (TAB)");
    mixerButton.onClick = [this] { toggleMixer(); };
    addAndMakeVisible (mixerButton);
    addAndMakeVisible (saveGroovePill);
    addAndMakeVisible (loadGroovePill);
    saveGroovePill.onClick = [this] { saveGroove(); };
    loadGroovePill.onClick = [this] { loadGroove(); };
    addPacksButton.onClick = [this] { addPackFolders(); };
}

void VantrelAudioProcessorEditor::updateSyncCaption()
{
    static const char* const captions[] = { "SYNC: 1/16", "SYNC: BEAT", "SYNC: BAR", "SYNC: NOW" };
    // The setting indexes the captions directly, so it has to stay within 0 to 3, in this order; a
    // further sync point needs its own entry here.
    const juce::String caption = captions[processor.grooveSettings.generateQuantize()];
    // Compared first, so that calling this with nothing changed does not touch the button.
    if (syncButton.getButtonText() != caption)
        syncButton.setButtonText (caption);
}

void VantrelAudioProcessorEditor::refreshKeyControls()
{
    // The boxes show a key only when BASS, SYNTH and VOCAL share it.
    const int root = processor.getLaneTargetRoot (Category::bass);
    const bool minor = processor.getLaneTargetMinor (Category::bass);
    bool common = true;
    // BASS is the reference for the other two lanes. With a root below 0 the key is off and the
    // mode means nothing, so lanes that are all off count as equal even if their modes differ.
    for (const int lane : { Category::synth, Category::vocal })
        common = common && processor.getLaneTargetRoot (lane) == root
                 && (root < 0 || processor.getLaneTargetMinor (lane) == minor);

    keyModeBox.setEnabled (true);
    targetKeyBox.setEnabled (true);
    // Id 0 clears the box when the lanes disagree. Otherwise the root is shifted back to its id:
    // -1 selects KEY OFF, 9 selects A.
    targetKeyBox.setSelectedId (common ? root + 2 : 0, juce::dontSendNotification);
    // With the key off or not shared, the mode box keeps its last choice, as there is no single
    // mode to show.
    if (common && root >= 0)
        keyModeBox.setSelectedId (minor ? 2 : 1, juce::dontSendNotification);
    // The status line shows the selected channel's key and shift, which a new target key can
    // change.
    updateStatusLine();
}

void VantrelAudioProcessorEditor::updateStatusLine()
{
    // Without a valid row the text stays as it was; rows run from 0 to 8.
    if (selectedRow < 0 || selectedRow > 8)
        return;
    // Rows can be in another order than the channels, so the row is translated before the
    // processor is asked about a lane.
    const int ch = channelForRow (selectedRow);
    juce::String text = ChannelRow::categoryName (juce::jlimit (0, Category::count - 1, processor.getLaneDisplayCategory (ch)))
                        + "  |  " + selectedWaveform.name + "  |  LIVE SAMPLER";
    // The key part appears only if the lane has a key text. The shift in semitones follows only
    // with a target set and a source key other than "?": a shift of 2 adds "  >  2.0 st".
    if (const auto key = processor.getLaneKeyText (ch); key.isNotEmpty())
    {
        text << "  |  KEY " << key;
        if (processor.getLaneTargetRoot (ch) >= 0 && key != "?")
            text << "  >  " << juce::String (processor.getLaneKeyShift (ch), 1) << " st";
    }
    if (statusLabel.getText() != text)
        statusLabel.setText (text, juce::dontSendNotification);
}
