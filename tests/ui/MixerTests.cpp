// The mixer page: its geometry, the fader law it shares with the dials, what presses and drags do
// (through the peer, against a fake editor), the meters' ballistics and a painted strip.
#include "UiTestSupport.h"
#include "ui/controls/FaderLaw.h"
#include "ui/controls/VantrelMixer.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"
#include "engine/VantrelAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// NaN compares false with everything, so a clamp built from plain comparisons can let it through;
// the fader law, the meters and the painter are each fed these values.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

/** The editor's side of the callbacks, recording what the mixer asks for. */
struct FakeEditor
{
    // Slots 0 to 8 are the rows and slot 9 is MASTER. The bool arrays stop at nine, so the mixer
    // must ask about mute, solo and hold for rows only: index 9 there would run past the end, and
    // operator[] does not check.
    std::array<float, 10> volume {}, pan {}, level {}, peak {};
    std::array<bool, 9> muted {}, soloed {}, held {};
    int selected = 0;
    // Actions that leave no value behind are logged here as text, so one comparison covers which
    // calls came, their order and that nothing else was called.
    std::vector<juce::String> calls;

    // The lambdas capture this, so the fake has to stay where it is and be alive whenever the
    // mixer calls back. The volume, mute, solo and pan setters write the arrays their getters
    // read, which lets a test check a drag by the value it ends on.
    void attach (VantrelMixer& m)
    {
        // 0.75 is the fader position of unity gain, so every strip starts at 0 dB.
        volume.fill (0.75f);
        m.getLevel = [this] (int s) { return level[(size_t) s]; };
        m.getVolume = [this] (int s) { return volume[(size_t) s]; };
        m.setVolume = [this] (int s, float v) { volume[(size_t) s] = v; };
        m.isMuted = [this] (int s) { return muted[(size_t) s]; };
        m.isSoloed = [this] (int s) { return soloed[(size_t) s]; };
        m.setMuted = [this] (int s, bool on) { muted[(size_t) s] = on; };
        m.setSoloed = [this] (int s, bool on) { soloed[(size_t) s] = on; };
        m.getName = [] (int s) { return s < 9 ? "ROW " + juce::String (s) : juce::String ("MASTER"); };
        m.getColour = [] (int) { return juce::Colour (0xff00b4db); };
        m.getPeak = [this] (int s) { return peak[(size_t) s]; };
        m.resetPeak = [this] (int s) { calls.push_back ("reset " + juce::String (s)); };
        m.isHeld = [this] (int s) { return held[(size_t) s]; };
        m.isOn = [] (int) { return true; };
        m.isSelected = [this] (int s) { return s == selected; };
        m.getPan = [this] (int s) { return pan[(size_t) s]; };
        m.setPan = [this] (int s, float p) { pan[(size_t) s] = p; };
        m.pressRowButton = [this] (int s, int k) { calls.push_back ("button " + juce::String (s) + " " + juce::String (k)); };
        m.selectChannel = [this] (int s) { calls.push_back ("select " + juce::String (s)); };
        m.dragOut = [this] (int s) { calls.push_back ("drag " + juce::String (s)); };
        m.copyToClipboard = [this] (int s) { calls.push_back ("copy " + juce::String (s)); };
    }
};

struct MixerOnDesktop
{
    MixerOnDesktop()
    {
        // The callbacks go in before the size is set, so anything the mixer does on a resize
        // already finds them.
        fake.attach (mixer);
        mixer.setSize (1508, 506);
    }
    // Mouse positions are floats in the mixer's own coordinates, the same space the geometry's
    // integer rectangles use.
    juce::Point<float> centre (juce::Rectangle<int> r) const { return r.getCentre().toFloat(); }

    VantrelMixer mixer;
    FakeEditor fake;
    // Worked out apart from the mixer, to aim the clicks. It must be given the size set in the
    // constructor, or the presses land on other cells.
    MixerGeometry geo = MixerGeometry::forSize (1508, 506);
};
} // namespace

TEST (MixerGeometry, MatchesTheDesignAt1508x506)
{
    const auto g = MixerGeometry::forSize (1508, 506);
    EXPECT_EQ (g.header, 46);
    EXPECT_EQ (g.margin, 30);
    EXPECT_EQ (g.bottomMargin, 20);
    EXPECT_EQ (g.gap, 12);
    // The height is what the header and bottom margin leave: 506 - 46 - 20 = 440.
    EXPECT_EQ (g.strip (0), juce::Rectangle<int> (30, 46, 134, 440));
    EXPECT_EQ (g.strip (1).getX(), 30 + 146);
    // Strips repeat every 134 + 12 = 146 pixels, which would put a tenth one at 30 + 9 * 146 =
    // 1344. MASTER starts 24 pixels further right, set apart from the rows.
    EXPECT_EQ (g.strip (9).getX(), 1368);
    EXPECT_EQ (g.cellHeight, 27);
    EXPECT_EQ (g.fader (0), juce::Rectangle<int> (46, 46 + 114 + 8, 50, 223));
    EXPECT_EQ (g.upperCell (2, 3), juce::Rectangle<int> (30 + 2 * 146, 46 + 3 * 27, 134, 27));
    // Lower cell 0 is the bottom one: it ends on the strip's lower edge, 46 + 440 = 486.
    EXPECT_EQ (g.lowerCell (0, 0), juce::Rectangle<int> (30, 46 + 440 - 27, 134, 27));
    // A third of the cell is 134 / 3 = 44 in whole pixels, so the last box's share starts at 88.
    // The box is inset by 3 at the sides and 2 above and below, which leaves 44 - 6 = 38 by 27 - 4
    // = 23.
    EXPECT_EQ (g.buttonBox (g.upperCell (0, 1), 2, 3), juce::Rectangle<int> (30 + 88 + 3, 46 + 27 + 2, 38, 23));

    // At 0 and 1 pixel the margins alone are larger than the window, so a plain subtraction would
    // give negative sizes. The largest size covers the other end.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (16384, 16384) })
    {
        const auto h = MixerGeometry::forSize (size.x, size.y);
        EXPECT_GE (h.stripWidth, 0);
        EXPECT_GE (h.faderArea, 0) << size.x;
    }
}

TEST (MixerGeometry, FaderLawPointsRoundTripsAndBrokenGains)
{
    // From 0.75 up the law is a straight line to 12 dB: (0.9 - 0.75) / 0.25 * 12 = 7.2. Below 0.75
    // it is curved; a straight line down to -60 dB would give -20 at the middle instead of -10.34.
    EXPECT_NEAR (FaderLaw::positionToDecibels (0.5f), -10.34f, 0.01f);
    EXPECT_NEAR (FaderLaw::positionToDecibels (0.9f), 7.2f, 0.001f);
    EXPECT_FLOAT_EQ (FaderLaw::positionToDecibels (0.0f), -60.0f);
    EXPECT_FLOAT_EQ (FaderLaw::positionToDecibels (1.0f), 12.0f);
    EXPECT_FLOAT_EQ (FaderLaw::gainToPosition (1.0f), 0.75f);
    // A gain of 0.0009 is about -60.9 dB, just under the -60 dB floor. Everything here must land
    // on exactly 0, and that includes positive infinity: a broken gain puts the fader at the
    // bottom, not at the top.
    for (float g : { 0.0009f, juce::Decibels::decibelsToGain (-61.0f), 0.0f, -1.0f, notANumber, infinite, -infinite })
        EXPECT_EQ (FaderLaw::gainToPosition (g), 0.0f) << g;

    // Steps of 0.25 are exact in a float, so the loop really reaches 12 dB. The two loops run the
    // law in both directions, because an error in one conversion could hide if only its own values
    // were checked.
    for (float dB = -60.0f; dB <= 12.0f; dB += 0.25f)
        EXPECT_NEAR (FaderLaw::positionToDecibels (FaderLaw::gainToPosition (juce::Decibels::decibelsToGain (dB))), dB, 1e-3f);
    for (float x = 0.001f; x <= 1.0f; x += 0.001f)
        EXPECT_NEAR (FaderLaw::gainToPosition (juce::Decibels::decibelsToGain (FaderLaw::positionToDecibels (x))), x, 1e-4f);
}

TEST (MixerPresses, HeaderPeakBoxesButtonsAndTheMasterStrip)
{
    MixerOnDesktop m;
    PeerMouse mouse (m.mixer);
    // Pressing and releasing on the same point keeps the gesture a click, with no movement that
    // could count as a drag.
    auto click = [&] (juce::Rectangle<int> r) { mouse.press (m.centre (r)); mouse.release (m.centre (r)); };

    // The centre is (60, 20), inside the 46 pixel header. The mixer reports it as strip -1, which
    // stands for all strips.
    click ({ 10, 10, 100, 20 });                                    // the header clears every peak
    click (m.geo.peakPart (3));                                     // a PEAK box clears its own
    click (m.geo.peakPart (9));
    click (m.geo.upperCell (4, 0));                                 // the name selects the row
    // Row buttons are told apart by number, whichever cell they sit in: the expected list has
    // UNDO, REDO and FLIP as 4, 5 and 6, HOLD, GENERATE and ON/OFF as 0, 1 and 2, and MIDI as 3.
    for (int k = 0; k < 3; ++k)
        click (m.geo.buttonBox (m.geo.lowerCell (2, 2), k, 3));     // UNDO, REDO, FLIP
    click (m.geo.buttonBox (m.geo.upperCell (5, 1), 2, 3));         // HOLD
    click (m.geo.buttonBox (m.geo.upperCell (5, 2), 0, 2));         // GENERATE
    click (m.geo.buttonBox (m.geo.upperCell (5, 2), 1, 2));         // ON/OFF
    click (m.geo.buttonBox (m.geo.lowerCell (6, 1), 0, 2));         // MIDI
    click (m.geo.upperCell (9, 0));                                 // MASTER has no name button...
    click (m.geo.upperCell (9, 1));                                 // ...nor row buttons
    mouse.rightPress (m.centre (m.geo.peakPart (1)));               // a right press does nothing
    mouse.release (m.centre (m.geo.peakPart (1)));

    // The whole list is compared, so the MASTER clicks and the right press are proved silent by
    // having no entry.
    const std::vector<juce::String> expected { "reset -1", "reset 3", "reset 9", "select 4", "button 2 4",
                                               "button 2 5", "button 2 6", "button 5 0", "button 5 1",
                                               "button 5 2", "button 6 3" };
    EXPECT_EQ (m.fake.calls, expected);

    // Mute and solo have setters of their own and add nothing to the call list, so the arrays are
    // checked instead.
    click (m.geo.buttonBox (m.geo.upperCell (1, 1), 0, 3));
    click (m.geo.buttonBox (m.geo.upperCell (1, 1), 1, 3));
    EXPECT_TRUE (m.fake.muted[1]);
    EXPECT_TRUE (m.fake.soloed[1]);
}

TEST (MixerPresses, FadersPansAndDoubleClicks)
{
    MixerOnDesktop m;
    PeerMouse mouse (m.mixer);
    const auto f = m.geo.fader (9);
    // The top of the fader is position 1, so a point a quarter of the way down is 0.75. The
    // tolerance of 0.01 is about two pixels of the 223.
    mouse.pressDragRelease (m.centre (f), { (float) f.getCentreX(), (float) f.getY() + 0.25f * (float) f.getHeight() });
    EXPECT_NEAR (m.fake.volume[9], 0.75f, 0.01f);
    // The end point is 40 pixels below the track and sideways over MASTER. The strip that was
    // pressed keeps the drag, only the height counts, and the position stops at 0.
    mouse.pressDragRelease (m.centre (m.geo.fader (0)), { (float) f.getCentreX(), (float) f.getBottom() + 40.0f });
    EXPECT_EQ (m.fake.volume[0], 0.0f);

    const auto pan = m.geo.upperCell (3, 3);
    // Fifty pixels past the cell's right edge still gives full right, so the pan is limited to 1.
    mouse.pressDragRelease (m.centre (pan), { (float) pan.getRight() + 50.0f, (float) pan.getCentreY() });
    EXPECT_EQ (m.fake.pan[3], 1.0f);

    // These go straight to mouseDown, since the click count of 2 can then be stated instead of
    // depending on timing. The drags above left pan 3 at 1 and fader 0 at 0, so the return to
    // centre and to 0 dB shows.
    m.mixer.mouseDown (mouseEventAt (m.mixer, m.centre (pan), 2, juce::ModifierKeys::leftButtonModifier));
    m.mixer.mouseDown (mouseEventAt (m.mixer, m.centre (m.geo.fader (0)), 2, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (m.fake.pan[3], 0.0f);
    EXPECT_EQ (m.fake.volume[0], 0.75f);
}

TEST (MixerPresses, TheDragCellCopiesUnlessMovedSevenPixels)
{
    MixerOnDesktop m;
    PeerMouse mouse (m.mixer);
    // The right half of the cell whose left half is MIDI.
    const auto cell = m.centre (m.geo.buttonBox (m.geo.lowerCell (7, 1), 1, 2));
    // Six pixels is still a click and copies on release; seven, in either direction, starts a
    // drag. The second gesture logs only the drag, so its release must not copy as well.
    mouse.pressDragRelease (cell, cell + juce::Point<float> (6.0f, 0.0f));
    mouse.pressDragRelease (cell, cell + juce::Point<float> (0.0f, 7.0f));
    EXPECT_EQ (m.fake.calls, (std::vector<juce::String> { "copy 7", "drag 7" }));
}

TEST (MixerMeters, BallisticsTheTimerOnlyWhileShownAndBrokenLevels)
{
    VantrelMixer mixer;
    FakeEditor fake;
    fake.attach (mixer);
    fake.level = { 1.0f, 0.001f, 8.0f, notANumber, -1.0f, infinite, 0.5f, 0.0f, 0.0f, 1.0f };
    // The mixer has not been shown, so no timer is running and each step is made by hand. A rise
    // is immediate: one step takes a meter from 0 to its full reading.
    mixer.advanceMeters();
    // The scale is linear in decibels from -60 to 0: a level of 1 reads 1, 0.001 reads 0, and 0.5,
    // about -6.02 dB, reads 53.98 / 60 = 0.9. Levels above 1 stop at 1. NaN and negative levels
    // read 0, while infinity fills the meter, unlike the fader law, which sends it to the bottom.
    EXPECT_EQ (mixer.meterLevel[0], 1.0f);
    EXPECT_EQ (mixer.meterLevel[1], 0.0f);
    EXPECT_EQ (mixer.meterLevel[2], 1.0f);
    EXPECT_EQ (mixer.meterLevel[3], 0.0f);
    EXPECT_EQ (mixer.meterLevel[4], 0.0f);
    EXPECT_EQ (mixer.meterLevel[5], 1.0f);
    EXPECT_NEAR (mixer.meterLevel[6], (20.0f * std::log10 (0.5f) + 60.0f) / 60.0f, 1e-5f);

    fake.level.fill (0.0f);
    // Forty steps are one second, so each step lowers the level by 0.9 / 40 = 0.0225 and the hold
    // marker by 0.25 / 40 = 0.00625.
    for (int i = 0; i < 40; ++i)
        mixer.advanceMeters();
    EXPECT_NEAR (mixer.meterLevel[0], 0.1f, 1e-4f);   // falls 0.9 of the scale in a second at 40 Hz
    EXPECT_NEAR (mixer.meterHold[0], 0.75f, 1e-4f);   // the hold marker 0.25

    EXPECT_FALSE (mixer.metersRunning());
    // Showing the mixer starts the timer and clears the meters: the marker left at 0.75 above is
    // back at 0, so a reopened page does not show old peaks.
    mixer.setVisible (true);
    EXPECT_TRUE (mixer.metersRunning());
    EXPECT_EQ (mixer.meterHold[0], 0.0f);
    mixer.setVisible (false);
    EXPECT_FALSE (mixer.metersRunning());
}

TEST (MixerPainting, PeakBoxesValuesAndTheSelectedStrip)
{
    MixerOnDesktop m;
    m.fake.peak = { 2.0f, 0.9f, 0.0f, notANumber, infinite, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // NaN for a volume and a pan goes through the painter below, where it would otherwise end up
    // in coordinates and text.
    m.fake.volume[1] = notANumber;
    m.fake.pan[2] = notANumber;
    m.fake.selected = 4;
    // A gain of 2 is 20 * log10 (2) = 6.02 dB, shown with one decimal.
    EXPECT_EQ (VantrelMixer::peakText (2.0f), "6.0");
    EXPECT_EQ (VantrelMixer::peakText (0.0f), "-inf");
    EXPECT_EQ (VantrelMixer::peakText (notANumber), "-inf");
    // The argument is a fader position, not a gain. 0.002 is the lowest step above 0 and already
    // reads as silence, matching the master gain of 0 that the editor test expects there.
    EXPECT_EQ (VantrelMixer::faderValueText (0.002f), "-inf dB");
    EXPECT_EQ (VantrelMixer::faderValueText (0.75f), "0.0 dB");

    const auto image = snapshot (m.mixer);
    auto red = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80; };
    // Six pixels in from the corner, the sample falls on the box's fill and not on its edge.
    const auto box0 = m.geo.peakPart (0).reduced (6, 6), box1 = m.geo.peakPart (1).reduced (6, 6);
    EXPECT_TRUE (red (image.getPixelAt (box0.getX(), box0.getY())));   // over 0 dB the box turns red
    EXPECT_FALSE (red (image.getPixelAt (box1.getX(), box1.getY())));
    const auto s4 = m.geo.strip (4), s3 = m.geo.strip (3);
    // One pixel inside the left edge, halfway down, is where the bright outline of the selected
    // strip shows; strip 3 is the unselected comparison.
    EXPECT_GT (image.getPixelAt (s4.getX() + 1, s4.getCentreY()).getBrightness(), 0.8f);
    EXPECT_LT (image.getPixelAt (s3.getX() + 1, s3.getCentreY()).getBrightness(), 0.8f);
}

TEST (MixerInTheEditor, MixShowsThePageAndItsStripsMoveTheProcessor)
{
    VantrelAudioProcessor processor;
    // createEditor hands over ownership. The editor is declared after the processor, so it is
    // destroyed first, while the processor it refers to still exists.
    std::unique_ptr<VantrelAudioProcessorEditor> editor (
        dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    auto& mixer = editor->mixer;
    EXPECT_FALSE (mixer.isVisible());
    editor->mixerButton.triggerClick();
    // triggerClick only posts a message, so the click takes effect once the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (mixer.isVisible());
    EXPECT_TRUE (mixer.metersRunning());
    EXPECT_TRUE (editor->mixerButton.getToggleState());
    EXPECT_EQ (mixer.getBounds(), editor->mixerBounds());

    // MASTER's fader is the MASTER dial; its lowest step is silence.
    for (const auto& [position, gain] : { std::pair<float, float> { 0.002f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 3.981f } })
    {
        // The call goes through the callback the editor installed, and both the dial and the
        // processor's gain must follow. The top position is 12 dB, a gain of 10 ^ (12 / 20) =
        // 3.981.
        mixer.setVolume (VantrelMixer::masterStrip, position);
        EXPECT_NEAR (editor->masterDial.getValue(), position, 1e-6);
        EXPECT_NEAR (processor.grooveSettings.masterGain(), gain, 1e-3f);
    }

    // Row 1 shows BASS (channel 5) in the default order.
    mixer.setVolume (1, 0.75f);
    mixer.setPan (1, -0.5f);
    EXPECT_NEAR (processor.getLaneVolume (5), 1.0f, 1e-5f);
    EXPECT_NEAR (processor.getLanePan (5), -0.5f, 1e-6f);
    mixer.setSoloed (0, true);
    // A plain solo is exclusive: soloing row 1 releases row 0. With Ctrl held, as below, row 2
    // joins row 1 instead of replacing it.
    mixer.setSoloed (1, true);
    EXPECT_FALSE (processor.isLaneSoloed (0));
    // The current modifiers are one static value for the whole process, so they have to be cleared
    // again or later code would still see Ctrl held.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    mixer.setSoloed (2, true);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (processor.isLaneSoloed (5));
    EXPECT_TRUE (processor.isLaneSoloed (2));
    EXPECT_FALSE (editor->rows[0].soloToggle.getToggleState());
    EXPECT_TRUE (editor->rows[1].soloToggle.getToggleState());
    EXPECT_NEAR (editor->rows[1].volDial.getValue(), 0.75, 1e-6);

    // Peaks are stored by channel and read by row: slot 5 comes back through row 1, and slot 9 is
    // MASTER. Resetting -1 has to clear both.
    processor.meters.peakHold[5].store (0.5f);
    processor.meters.peakHold[9].store (0.7f);
    EXPECT_EQ (mixer.getPeak (1), 0.5f);
    mixer.resetPeak (-1);
    EXPECT_EQ (mixer.getPeak (1), 0.0f);
    EXPECT_EQ (mixer.getPeak (VantrelMixer::masterStrip), 0.0f);
    EXPECT_EQ (mixer.getName (9), "MASTER");

    mixer.selectChannel (3);
    EXPECT_EQ (editor->selectedRow, 3);
    editor->toggleMixer();
    EXPECT_FALSE (mixer.isVisible());
    EXPECT_FALSE (mixer.metersRunning());
    // The processor is told before the unique_ptr deletes the editor, so that it does not go on
    // treating it as the active one.
    processor.editorBeingDeleted (editor.get());
}
