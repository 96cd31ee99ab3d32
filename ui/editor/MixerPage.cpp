/*
 * Connects the mixer overlay to the editor's channel rows and the processor, and shows or hides
 * it. The mixer works through callbacks that take a strip index: strips 0 to 8 stand for the rows,
 * and masterStrip for the output. Level and peak readings come from the processor's meters, while
 * most other callbacks read or move the row's own controls. setUpMixer installs the callbacks and
 * adds the mixer hidden; toggleMixer then places and reveals it.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"

void VantrelAudioProcessorEditor::setUpMixer()
{
    // Meters and lane calls are indexed by channel, not by row, so strips are translated through
    // rowChannel first. An index outside the rows gives -1.
    const auto channelOf = [this] (int s) { return s >= 0 && s < 9 ? rowChannel[(size_t) s] : -1; };

    // The callbacks outlive this function, so they copy the local helpers rather than refer to
    // them. The master level is the louder of the two output sides.
    mixer.getLevel = [this, channelOf] (int s) {
        if (s == VantrelMixer::masterStrip)
            return juce::jmax (processor.meters.outputRms[0].load(), processor.meters.outputRms[1].load());
        const int c = channelOf (s);
        return c >= 0 && c < 9 ? processor.meters.laneLevel[(size_t) c].load() : 0.0f;
    };
    // Faders, pans and buttons move the rows' own controls, whose handlers reach the processor
    // (VOL groups included), so rows, mixer and processor always agree.
    const auto row = [this] (int s) -> ChannelRow& { return rows[(size_t) juce::jlimit (0, 8, s)]; };
    mixer.getVolume = [this, row] (int s) {
        return (float) (s == VantrelMixer::masterStrip ? masterDial.getValue() : row (s).volDial.getValue());
    };
    mixer.setVolume = [this, row] (int s, float v) {
        (s == VantrelMixer::masterStrip ? (juce::Slider&) masterDial : row (s).volDial).setValue (v, juce::sendNotificationSync);
    };
    mixer.isMuted = [row] (int s) { return row (s).muteToggle.getToggleState(); };
    mixer.isSoloed = [row] (int s) { return row (s).soloToggle.getToggleState(); };
    mixer.setMuted = [this, row, channelOf] (int s, bool m) {
        // The toggle changes silently and the processor is told directly, so the change is not
        // passed on twice.
        row (s).muteToggle.setToggleState (m, juce::dontSendNotification);
        processor.setLaneMute (channelOf (s), m);
    };
    mixer.setSoloed = [this, row, channelOf] (int s, bool on) {
        // Solo is exclusive unless Ctrl is held: with rows 1 and 3 soloed, soloing 5 clears both.
        // Switching a solo off leaves the other rows alone.
        if (on && ! juce::ModifierKeys::currentModifiers.isCtrlDown())
            for (int other = 0; other < 9; ++other)
                if (other != s && row (other).soloToggle.getToggleState())
                {
                    row (other).soloToggle.setToggleState (false, juce::dontSendNotification);
                    processor.setLaneSolo (channelOf (other), false);
                }
        row (s).soloToggle.setToggleState (on, juce::dontSendNotification);
        processor.setLaneSolo (channelOf (s), on);
    };
    mixer.getName = [this] (int s) {
        return s < 9 ? rows[(size_t) juce::jmax (0, s)].nameLabel.getText() : juce::String ("MASTER");
    };
    mixer.getColour = [] (int s) {
        return s >= 9 ? juce::Colour (0xfff3ead8) : rowPaintColours[(size_t) juce::jmax (0, s)];
    };
    mixer.getPeak = [this, channelOf] (int s) {
        // Peak slots 0 to 8 belong to the channels and slot 9 to the master, hence the upper bound
        // of 9 below.
        const int c = s == VantrelMixer::masterStrip ? 9 : channelOf (s);
        return c >= 0 && c <= 9 ? processor.meters.peakHold[(size_t) c].load() : 0.0f;
    };
    mixer.resetPeak = [this, channelOf] (int s) {
        const int c = s == VantrelMixer::masterStrip ? 9 : channelOf (s);
        // A strip without a channel clears every held peak, the master's included.
        if (c < 0)
            for (auto& peak : processor.meters.peakHold)
                peak.store (0.0f);
        else
            processor.meters.peakHold[(size_t) c].store (0.0f);
    };
    mixer.isHeld = [row] (int s) { return row (s).holdToggle.getToggleState(); };
    mixer.isOn = [this, channelOf] (int s) { return processor.isLanePlaybackEnabled (channelOf (s)); };
    mixer.isSelected = [this] (int s) { return s == selectedRow; };
    mixer.getPan = [row] (int s) { return (float) row (s).panDial.getValue(); };
    mixer.setPan = [row] (int s, float p) { row (s).panDial.setValue (p, juce::sendNotificationSync); };
    // Clicks the row's real button, so its own handler does the work. JUCE delivers triggerClick
    // through the message queue, so the effect comes after this returns.
    mixer.pressRowButton = [row] (int s, int k) {
        auto& r = row (s);
        switch (k)
        {
            case VantrelMixer::holdButton:     r.holdToggle.triggerClick(); break;
            case VantrelMixer::generateButton: r.generateButton.triggerClick(); break;
            case VantrelMixer::onOffButton:    r.onOffButton.triggerClick(); break;
            case VantrelMixer::midiButton:     r.midiButton.triggerClick(); break;
            case VantrelMixer::undoButton:     r.undoButton.triggerClick(); break;
            case VantrelMixer::redoButton:     r.redoButton.triggerClick(); break;
            case VantrelMixer::flipButton:     r.flipButton.triggerClick(); break;
            default: break;
        }
    };
    mixer.selectChannel = [this] (int s) { selectChannel (s); };

    mixer.setInterceptsMouseClicks (true, true);
    mixer.setWantsKeyboardFocus (false);
    // Added without being made visible, so the mixer stays hidden until toggleMixer shows it.
    addChildComponent (mixer);
}

void VantrelAudioProcessorEditor::toggleMixer()
{
    const bool show = ! mixer.isVisible();
    // Placed afresh on each toggle, so it follows the editor's current layout.
    mixer.setBounds (mixerBounds());
    mixer.setVisible (show);
    if (show)
        mixer.toFront (false);
    // Only mirrors the state; a notification could run the button's handler again.
    mixerButton.setToggleState (show, juce::dontSendNotification);
    grabKeyboardFocus();
    repaint();
}
