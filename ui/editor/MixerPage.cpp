#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"
#include "ui/controls/FaderLaw.h"

// The mixer reads and changes the channels through the processor; the rows read the same values
// back on the next tick, so rows, mixer and processor agree.
void VantrelAudioProcessorEditor::setUpMixer()
{
    const auto channelOf = [this] (int s) { return s >= 0 && s < 9 ? rowChannel[(size_t) s] : -1; };

    mixer.getLevel = [this, channelOf] (int s) {
        if (s == VantrelMixer::masterStrip)
            return juce::jmax (processor.meters.outputRms[0].load(), processor.meters.outputRms[1].load());
        const int c = channelOf (s);
        return c >= 0 && c < 9 ? processor.meters.laneLevel[(size_t) c].load() : 0.0f;
    };
    mixer.getVolume = [this, channelOf] (int s) {
        if (s == VantrelMixer::masterStrip)
            return (float) masterDial.getValue();
        return FaderLaw::gainToPosition (processor.getLaneVolume (channelOf (s)));
    };
    mixer.setVolume = [this, channelOf] (int s, float v) {
        if (s == VantrelMixer::masterStrip)
            masterDial.setValue (v, juce::sendNotificationSync);
        else
            processor.setLaneVolume (channelOf (s), FaderLaw::positionToGain (v));
    };
    mixer.isMuted = [this, channelOf] (int s) { return processor.isLaneMuted (channelOf (s)); };
    mixer.isSoloed = [this, channelOf] (int s) { return processor.isLaneSoloed (channelOf (s)); };
    mixer.setMuted = [this, channelOf] (int s, bool m) { processor.setLaneMute (channelOf (s), m); };
    mixer.setSoloed = [this, channelOf] (int s, bool on) {
        if (on && ! juce::ModifierKeys::currentModifiers.isCtrlDown())
            for (int other = 0; other < 9; ++other)
                if (other != s && processor.isLaneSoloed (channelOf (other)))
                    processor.setLaneSolo (channelOf (other), false);
        processor.setLaneSolo (channelOf (s), on);
    };
    mixer.getName = [this] (int s) {
        return s < 9 ? rows[(size_t) juce::jmax (0, s)].nameLabel.getText() : juce::String ("MASTER");
    };
    mixer.getColour = [] (int s) {
        return s >= 9 ? juce::Colour (0xfff3ead8) : rowPaintColours[(size_t) juce::jmax (0, s)];
    };
    mixer.getPeak = [this, channelOf] (int s) {
        const int c = s == VantrelMixer::masterStrip ? 9 : channelOf (s);
        return c >= 0 && c <= 9 ? processor.meters.peakHold[(size_t) c].load() : 0.0f;
    };
    mixer.resetPeak = [this, channelOf] (int s) {
        const int c = s == VantrelMixer::masterStrip ? 9 : channelOf (s);
        if (c < 0)
            for (auto& peak : processor.meters.peakHold)
                peak.store (0.0f);
        else
            processor.meters.peakHold[(size_t) c].store (0.0f);
    };
    mixer.isHeld = [this, channelOf] (int s) { return processor.isLaneHeld (channelOf (s)); };
    mixer.isOn = [this, channelOf] (int s) { return processor.isLanePlaybackEnabled (channelOf (s)); };
    mixer.isSelected = [this] (int s) { return s == selectedRow; };
    mixer.getPan = [this, channelOf] (int s) { return processor.getLanePan (channelOf (s)); };
    mixer.setPan = [this, channelOf] (int s, float p) { processor.setLanePan (channelOf (s), p); };
    mixer.pressRowButton = [this, channelOf] (int s, int k) {
        const int c = channelOf (s);
        switch (k)
        {
            case VantrelMixer::holdButton:     processor.setLaneHold (c, ! processor.isLaneHeld (c)); break;
            case VantrelMixer::generateButton: processor.requestLaneGeneration (c); break;
            case VantrelMixer::onOffButton:    processor.setLanePlaybackEnabled (c, ! processor.isLanePlaybackEnabled (c)); break;
            default: break;
        }
    };
    mixer.selectChannel = [this] (int s) { selectChannel (s); };
}

void VantrelAudioProcessorEditor::toggleMixer()
{
    const bool show = ! mixer.isVisible();
    mixer.setBounds (mixerBounds());
    mixer.setVisible (show);
    if (show)
        mixer.toFront (false);
    mixerButton.setToggleState (show, juce::dontSendNotification);
    grabKeyboardFocus();
    repaint();
}
