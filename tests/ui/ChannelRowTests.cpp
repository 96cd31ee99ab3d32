// The channel rows and the top bar, driven through the window's peer as a user would: row dragging,
// SOLO and grouped VOL, the category menu and sample loading with their notices, MASTER, the key
// boxes, and GENERATE ALL from an indexed pack to nine filled lanes.
#include "EditorTestSupport.h"
#include "UiTestSupport.h"
#include "demopack/DemoSession.h"
#include "support/AudioFixtures.h"
#include "ui/controls/FaderLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace
{
/** The centre of a child in editor pixels. */
juce::Point<float> centreOf (juce::Component& c)
{
    return c.getBounds().getCentre().toFloat();
}

/** Without a display the pointer stays at (-1, -1) on screen, and a button asks it whether a drag
    still lies over it: the window moves so that it lies at p, as the real pointer would. */
void putPointerAt (juce::Component& window, juce::Point<float> p)
{
    window.setTopLeftPosition (juce::roundToInt (-1.0f - p.x), juce::roundToInt (-1.0f - p.y));
}

/** Pumps the message loop until the condition holds (answers of the sample loader arrive there). */
template <typename Condition>
bool pumpUntil (Condition condition, int limitMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** An editor whose menus and file dialogs are answered by the test. */
struct RowsHarness
{
    RowsHarness()
    {
        editor->menus.show = [this] (juce::PopupMenu menu, juce::Component*, MenuPresenter::Answer answer) {
            ++menusShown;
            lastMenu = std::move (menu);
            if (answer)
                answer (menuAnswer);
        };
        editor->fileDialogs.show = [this] (const FileDialogRequest& request, FileDialogPresenter::Answer answer) {
            lastRequest = request;
            juce::Array<juce::File> chosen;
            if (dialogAnswer != juce::File())
                chosen.add (dialogAnswer);
            answer (chosen);
        };
    }

    std::array<int, 9> order() const { return processor.getRowOrder(); }

    EditorProcessor processor;
    OpenEditor editor { processor };
    int menusShown = 0, menuAnswer = 0;
    juce::PopupMenu lastMenu;
    FileDialogRequest lastRequest;
    juce::File dialogAnswer;
};

/** The menu's items as (id, text, ticked), separators left out. */
std::vector<std::tuple<int, juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::tuple<int, juce::String, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.emplace_back (it.getItem().itemID, it.getItem().text, it.getItem().isTicked);
    return items;
}

VantrelAudioProcessor::PreparedSample toneSample (const juce::String& name)
{
    VantrelAudioProcessor::PreparedSample sample;
    sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 22050);
    for (int i = 0; i < 22050; ++i)
        for (int c = 0; c < 2; ++c)
            sample.buffer->setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));
    sample.fileName = name;
    return sample;
}
} // namespace

//==============================================================================
TEST (ChannelRows, DraggingARowMovesItsChannelShortMovesOpenTheMenu)
{
    RowsHarness h;
    auto& editor = *h.editor;
    PeerMouse mouse (editor);
    const auto button = centreOf (editor.rows[3].categoryButton);

    // 7 px is still a click: the menu opens and nothing moves.
    putPointerAt (editor, button.translated (7.0f, 0.0f));
    mouse.pressDragRelease (button, button.translated (7.0f, 0.0f));
    EXPECT_EQ (h.menusShown, 1);
    EXPECT_EQ (h.order(), (std::array<int, 9> { 0, 5, 2, 1, 3, 4, 6, 7, 8 }));

    // 8 px starts a drag; released over the top bar it moves nothing and opens no menu.
    mouse.press (button);
    mouse.dragTo (button.translated (0.0f, 8.0f));
    EXPECT_EQ (editor.draggedRow, 3);
    mouse.dragTo ({ button.x, 30.0f });
    EXPECT_EQ (editor.dropRow, -1);
    mouse.release ({ button.x, 30.0f });
    EXPECT_EQ (editor.draggedRow, -1);
    EXPECT_EQ (h.menusShown, 1);
    EXPECT_EQ (h.order(), (std::array<int, 9> { 0, 5, 2, 1, 3, 4, 6, 7, 8 }));

    // Row 3 onto row 0: the channels shift, row 0 is selected, the colours stay with the rows.
    mouse.pressDragRelease (button, centreOf (editor.rows[0].categoryButton));
    EXPECT_EQ (h.order(), (std::array<int, 9> { 1, 0, 5, 2, 3, 4, 6, 7, 8 }));
    EXPECT_EQ (editor.rowChannel, h.order());
    EXPECT_EQ (editor.selectedRow, 0);
    EXPECT_EQ (editor.rows[0].nameLabel.getText(), "CLAP");
    EXPECT_EQ (editor.rows[1].nameLabel.getText(), "KICK");
    for (size_t r = 0; r < 9; ++r)
        EXPECT_EQ (editor.rows[r].nameLabel.findColour (juce::Label::textColourId), ChannelRow::rowColours[r]);
    EXPECT_EQ (h.menusShown, 1);

    // A row's actions follow the channel it shows now.
    mouse.press (centreOf (editor.rows[0].muteToggle));
    mouse.release (centreOf (editor.rows[0].muteToggle));
    EXPECT_TRUE (h.processor.isLaneMuted (1));
    EXPECT_FALSE (h.processor.isLaneMuted (0));
}

TEST (ChannelRows, SoloIsExclusiveUnlessCtrlAddsIt)
{
    RowsHarness h;
    auto& editor = *h.editor;
    PeerMouse mouse (editor);
    for (int row : { 4, 7 })
        h.processor.setLaneSolo (editor.channelForRow (row), true);
    editor.tick();
    ASSERT_TRUE (editor.rows[4].soloToggle.getToggleState());

    const auto solo2 = centreOf (editor.rows[2].soloToggle);
    mouse.press (solo2, juce::ModifierKeys::ctrlModifier);
    mouse.release (solo2, juce::ModifierKeys::ctrlModifier);
    for (int row : { 2, 4, 7 })
        EXPECT_TRUE (h.processor.isLaneSoloed (editor.channelForRow (row))) << row;

    mouse.pressDragRelease (solo2, solo2);   // off
    mouse.pressDragRelease (solo2, solo2);   // on again, alone
    EXPECT_TRUE (h.processor.isLaneSoloed (editor.channelForRow (2)));
    for (int row : { 4, 7 })
    {
        EXPECT_FALSE (h.processor.isLaneSoloed (editor.channelForRow (row))) << row;
        EXPECT_FALSE (editor.rows[(size_t) row].soloToggle.getToggleState()) << row;
    }
}

TEST (ChannelRows, GroupedVolumeMovesTheGroupByTheSameStep)
{
    RowsHarness h;
    auto& editor = *h.editor;
    const auto setVol = [&] (int row, double v) { editor.rows[(size_t) row].volDial.setValue (v, juce::dontSendNotification); };
    const auto volOf = [&] (int row) { return editor.rows[(size_t) row].volDial.getValue(); };
    const auto gainOf = [&] (int row) { return h.processor.getLaneVolume (editor.channelForRow (row)); };

    editor.selectChannel (0);
    editor.rowSelected[1] = editor.rowSelected[3] = true;
    setVol (0, 0.5);
    setVol (1, 0.95);
    setVol (3, 0.7);
    setVol (5, 0.4);

    // The first change without a drag start has no step to share.
    editor.rows[3].volDial.setValue (0.72, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (volOf (0), 0.5);

    editor.rows[3].volDial.onDragStart();
    editor.rows[3].volDial.setValue (0.82, juce::sendNotificationSync);
    EXPECT_NEAR (volOf (0), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ (volOf (1), 1.0);   // clamped
    EXPECT_FLOAT_EQ (gainOf (0), FaderLaw::positionToGain (0.6f));
    EXPECT_FLOAT_EQ (gainOf (1), FaderLaw::positionToGain (1.0f));
    EXPECT_FLOAT_EQ (gainOf (3), FaderLaw::positionToGain (0.82f));

    // A row outside the group moves alone.
    editor.rows[5].volDial.onDragStart();
    editor.rows[5].volDial.setValue (0.3, juce::sendNotificationSync);
    EXPECT_NEAR (volOf (0), 0.6, 1e-9);

    // VOL at its lowest step is silence.
    editor.rows[5].volDial.setValue (0.002, juce::sendNotificationSync);
    EXPECT_EQ (gainOf (5), 0.0f);
    EXPECT_EQ (editor.rows[5].volDial.getTextFromValue (0.002), "VOL -inf dB");
}

TEST (ChannelRows, DialTextsFileNamesAndMaster)
{
    for (auto [position, text] : { std::pair { 0.002, "VOL -inf dB" }, { 0.0039, "VOL -inf dB" }, { 0.75, "VOL 0.0 dB" },
                                   { 1.0, "VOL 12.0 dB" }, { 0.5, "VOL -10.3 dB" } })
        EXPECT_EQ (ChannelRow::levelText ("VOL", position), text) << position;
    for (auto [value, text] : { std::pair { 0.0, "PAN C" }, { -0.25, "PAN L25" }, { 0.07, "PAN R7" }, { 1.0, "PAN R100" },
                                { 0.004, "PAN C" }, { std::nan (""), "PAN C" } })
        EXPECT_EQ (ChannelRow::panText (value), text) << value;

    for (auto [label, part] : { std::pair { "HI-HAT", "HI_HAT" }, { "PERC 1", "PERC_1" }, { "SUB / 808", "SUB_808" },
                                { "RISER / IMPACT", "RISER_IMPACT" }, { "pad / chord", "PAD_CHORD" } })
        EXPECT_EQ (ChannelRow::fileNamePart (label), part);

    RowsHarness h;
    auto& editor = *h.editor;
    struct Master { double position; float gain; };
    for (const auto& m : { Master { 0.002, 0.0f }, Master { 0.75, 1.0f }, Master { 1.0, std::pow (10.0f, 0.6f) },
                           Master { 0.5, 0.304f } })
    {
        editor.masterDial.setValue (m.position, juce::sendNotificationSync);
        EXPECT_NEAR (h.processor.grooveSettings.masterGain(), m.gain, 0.002f) << m.position;
    }
    EXPECT_EQ (editor.masterDial.getTextFromValue (0.002), "MASTER -inf dB");
    EXPECT_EQ (editor.masterDial.getTextFromValue (0.75), "MASTER 0.0 dB");

    // A double-click returns MASTER to 0.5; a NaN gain never reaches the settings, and the dial's
    // own law puts one at 0.
    PeerMouse mouse (editor);
    editor.masterDial.setValue (0.9, juce::sendNotificationSync);
    const auto knob = centreOf (editor.masterDial);
    mouse.press (knob, juce::ModifierKeys::altModifier);
    mouse.release (knob);
    EXPECT_DOUBLE_EQ (editor.masterDial.getValue(), 0.5);
    h.processor.grooveSettings.setMasterGain (std::numeric_limits<float>::quiet_NaN());
    editor.tick();
    EXPECT_DOUBLE_EQ (editor.masterDial.getValue(), 0.5);
    EXPECT_DOUBLE_EQ (FaderLaw::gainToPosition (std::numeric_limits<float>::quiet_NaN()), 0.0);

    // UNDO and REDO stay dimmed until a generation step exists.
    for (auto* b : { &editor.generateUndoButton, &editor.generateRedoButton })
    {
        EXPECT_FALSE (b->isEnabled());
        EXPECT_NEAR (b->getAlpha(), 0.38f, 0.005f);
    }
}

TEST (ChannelRows, RestoredNonFiniteVolumesAndPansNeverReachTheDials)
{
    RowsHarness h;
    h.processor.editLane (0, [] (LaneState& lane) {
        lane.volume = std::numeric_limits<float>::infinity();
        lane.pan = std::numeric_limits<float>::quiet_NaN();
    });
    h.editor->tick();
    EXPECT_TRUE (std::isfinite (h.editor->rows[0].volDial.getValue()));
    EXPECT_DOUBLE_EQ (h.editor->rows[0].panDial.getValue(), 0.0);
}

TEST (ChannelRows, CategoryMenuHoldAndMissingSamples)
{
    RowsHarness h;
    auto& editor = *h.editor;
    const int row = 2, ch = editor.channelForRow (row);
    h.processor.editLane (ch, [] (LaneState& lane) { lane.subtype = Category::openHat; });

    // A sub-type outside the menu heads it, ticked, above the eleven choices.
    editor.showCategoryMenu (row);
    const auto items = itemsOf (h.lastMenu);
    ASSERT_EQ (items.size(), 12u);
    EXPECT_EQ (items[0], std::make_tuple (12, juce::String ("OPEN HAT"), true));
    EXPECT_EQ (std::get<1> (items[5]), "PERC 1");
    EXPECT_EQ (editor.selectedRow, row);

    // Dismissed menus and ids outside the table change nothing.
    for (int id : { 0, 17, -1, 1000 })
    {
        editor.categoryChosen (row, id);
        EXPECT_EQ (h.processor.getLaneDisplayCategory (ch), Category::openHat) << id;
        EXPECT_FALSE (editor.notice.isVisible()) << id;
    }

    h.processor.installPreparedSampleForTesting (ch, toneSample ("Keep Me.wav"));
    h.processor.setLaneHold (ch, true);
    editor.categoryChosen (row, Category::kick + 1);
    EXPECT_TRUE (editor.notice.isVisible());
    EXPECT_EQ (editor.notice.getTitle().toUpperCase(), "CHANNEL ON HOLD");
    EXPECT_EQ (h.processor.getLaneDisplayCategory (ch), Category::openHat);
    editor.notice.hideNotice();

    // An empty library has nothing of the category: the choice stays, the sample too.
    h.processor.setLaneHold (ch, false);
    editor.categoryChosen (row, Category::shaker + 1);
    EXPECT_EQ (editor.notice.getTitle().toUpperCase(), "NO SAMPLES FOUND");
    EXPECT_FALSE (editor.notice.openLogButton.isVisible());
    EXPECT_EQ (h.processor.getLaneDisplayCategory (ch), Category::shaker);
    EXPECT_EQ (editor.rows[(size_t) row].nameLabel.getText(), "SHAKER");
    EXPECT_EQ (h.processor.getLaneSampleName (ch), "Keep Me.wav");

    // Ctrl+click on another row's name adds it to the VOL group instead.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::ctrlModifier;
    editor.showCategoryMenu (5);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE (editor.rowSelected[5]);
    EXPECT_EQ (editor.selectedRow, row);
}

TEST (ChannelRows, LoadingFilesFromTheChooser)
{
    RowsHarness h;
    auto& editor = *h.editor;
    PeerMouse mouse (editor);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rows-load $(touch pwned)");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    const int row = 4, ch = editor.channelForRow (row);
    const auto waitForLoads = [&] { return pumpUntil ([&] { return ! editor.sampleLoader.isBusy(); }); };

    // BROWSER opens the same chooser as LOAD; a cancelled chooser loads nothing.
    mouse.press (centreOf (editor.rows[(size_t) row].browserButton));
    mouse.release (centreOf (editor.rows[(size_t) row].browserButton));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // BROWSER clicks LOAD asynchronously
    EXPECT_EQ (h.lastRequest.title, "Select a sample");
    EXPECT_EQ (h.lastRequest.patterns, "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
    EXPECT_FALSE (editor.sampleLoader.isBusy());

    // A readable file in a folder whose name a shell would run: it loads, and nothing runs.
    const auto good = folder.getChildFile ("Good Perc $(touch pwned2).wav");
    ASSERT_TRUE (fixtures::writeWav (good, fixtures::kick (44100.0), 44100.0));
    h.dialogAnswer = good;
    editor.chooseSampleFile (row);
    ASSERT_TRUE (waitForLoads());
    EXPECT_FALSE (editor.notice.isVisible());
    EXPECT_GT (editor.rowWaveforms[(size_t) row].frames, 0);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned2").exists());
    EXPECT_FALSE (folder.getChildFile ("pwned2").exists());

    // Files that cannot be loaded: the card with OPEN LOG, and the loaded sample stays.
    const auto garbage = folder.getChildFile ("Broken.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    const auto fifo = folder.getChildFile ("Pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& bad : { garbage, fifo })
    {
        editor.notice.hideNotice();
        h.dialogAnswer = bad;
        editor.chooseSampleFile (row);
        ASSERT_TRUE (waitForLoads()) << bad.getFileName();
        EXPECT_TRUE (editor.notice.isVisible()) << bad.getFileName();
        EXPECT_EQ (editor.notice.getTitle().toUpperCase(), "COULD NOT LOAD THIS FILE");
        EXPECT_TRUE (editor.notice.openLogButton.isVisible());
        EXPECT_EQ (h.processor.getLaneSampleName (ch), good.getFileName());
    }

    // A file deleted after it was picked is a cancelled choice.
    editor.notice.hideNotice();
    const auto gone = folder.getChildFile ("Gone.wav");
    h.dialogAnswer = gone;
    editor.chooseSampleFile (row);
    EXPECT_FALSE (editor.sampleLoader.isBusy());
    EXPECT_FALSE (editor.notice.isVisible());
    folder.deleteRecursively();
}

TEST (ChannelRows, ClosingTheWindowWhileALoadRunsDropsItsAnswer)
{
    EditorProcessor processor;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rows-close-load.wav");
    ASSERT_TRUE (fixtures::writeWav (file, fixtures::drumLoop (124.0, 7.74), 44100.0));
    {
        OpenEditor editor (processor);
        editor->sampleFileChosen (0, file);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // the answer finds no editor
    EXPECT_EQ (processor.getLaneSampleName (0), file.getFileName());
    file.deleteFile();
}

//==============================================================================
TEST (TopBar, KeyBoxIsEmptyForMixedKeysAndMajorThenTurnsEveryKeyOff)
{
    RowsHarness h;
    auto& editor = *h.editor;
    h.processor.setLaneTargetKey (Category::bass, 9, true);    // A minor
    h.processor.setLaneTargetKey (Category::synth, 0, false);  // C major
    h.processor.setLaneTargetKey (Category::vocal, 0, false);
    editor.refreshKeyControls();
    EXPECT_EQ (editor.targetKeyBox.getSelectedId(), 0);
    EXPECT_TRUE (editor.targetKeyBox.getText().isEmpty());

    editor.keyModeBox.setSelectedId (1, juce::sendNotificationSync);
    for (int lane : { Category::bass, Category::synth, Category::vocal })
        EXPECT_EQ (h.processor.getLaneTargetRoot (lane), -1) << lane;
    EXPECT_EQ (editor.targetKeyBox.getSelectedId(), 1);   // KEY OFF, common again

    editor.targetKeyBox.setSelectedId (11, juce::sendNotificationSync);   // A
    editor.keyModeBox.setSelectedId (2, juce::sendNotificationSync);
    for (int lane : { Category::bass, Category::synth, Category::vocal })
    {
        EXPECT_EQ (h.processor.getLaneTargetRoot (lane), 9) << lane;
        EXPECT_TRUE (h.processor.getLaneTargetMinor (lane)) << lane;
    }
}

TEST (TopBar, SyncCyclesThroughItsPoints)
{
    RowsHarness h;
    auto& editor = *h.editor;
    EXPECT_EQ (editor.syncButton.getButtonText(), "SYNC: NOW");
    editor.syncButton.onClick();
    EXPECT_EQ (h.processor.grooveSettings.generateQuantize(), 0);
    EXPECT_EQ (editor.syncButton.getButtonText(), "SYNC: 1/16");
}

//==============================================================================
TEST (EditorEndToEnd, GenerateAllFromAnIndexedPackFillsNineLanesThatPlay)
{
    EditorProcessor processor;
    DemoPlayHead head (44100.0);
    processor.setPlayHead (&head);
    processor.prepareToPlay (44100.0, 512);
    const auto pack = writeDemoPack (head.bpm, false);
    ASSERT_TRUE (indexPack (processor, pack));

    {
        OpenEditor editor (processor);
        editor->setSize (1752, 898);
        for (auto& row : editor->rows)
            EXPECT_EQ (row.sampleLabel.getText(), "NO SAMPLE LOADED");
        {
            PeerMouse mouse (*editor);
            const auto plate = centreOf (editor->generateAllButton);
            mouse.pressDragRelease (plate, plate);
        }
        ASSERT_EQ (processor.generationProtocol.requestSerial(), 1u);
        ASSERT_TRUE (pumpUntil ([&] {
            return processor.generationProtocol.completedSerial() == processor.generationProtocol.requestSerial() && ! processor.generationProtocol.rerenderPending()
                   && std::strcmp (processor.generationProtocol.stage(), "idle") == 0;
        }, 120000));
        editor->tick();

        for (size_t r = 0; r < 9; ++r)
        {
            EXPECT_GT (editor->rowWaveforms[r].frames, 0) << r;
            EXPECT_NE (editor->rows[r].sampleLabel.getText(), "NO SAMPLE LOADED") << r;
            EXPECT_EQ (editor->rows[r].sampleLabel.getText(), processor.getLaneSampleName (editor->rowChannel[r])) << r;
        }

        // Every lane paints its clip: no row shows the empty lane's grey text, and each holds its colour.
        const auto image = snapshot (*editor);
        for (int r = 0; r < 9; ++r)
        {
            const auto lane = EditorLayout::laneRect (r).toNearestInt().reduced (2);
            int coloured = 0;
            for (int y = lane.getY(); y < lane.getBottom(); y += 2)
                for (int x = lane.getX(); x < lane.getRight(); x += 2)
                    coloured += image.getPixelAt (x, y).getSaturation() > 0.5f && image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
            EXPECT_GT (coloured, 200) << "row " << r;
        }
    }

    // The processor plays what the rows show.
    head.playing = true;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        head.advance (512);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (peak, 0.05f);
    processor.setPlayHead (nullptr);
    pack.deleteRecursively();
}
