// Writes PNG snapshots of the plug-in window for review by eye: a groove generated from the demo
// pack and playing, at the smallest, opening, design and largest sizes and at other aspects, plus
// the plates in mid-bounce, the rows' states and a row drag (with close-ups of the row controls),
// the message card, the new-version card, the EQ and pump panels at the window's limits, the FX
// panel on every module, the FX strip, the transient panel, the pack picker, the step editor and the
// export cards. Runs headless in a private HOME.
// Usage: quillmoth_window_snapshots [--out FOLDER]   (default: ./window-snapshots)

#include "demopack/DemoSession.h"
#include "png/PngFile.h"
#include "ui/controls/Painting.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <functional>
#include <iostream>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

void renderBlocks (VantrelAudioProcessor& processor, DemoPlayHead& head, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        head.advance (blockSize);
    }
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    const bool ok = writePngFile (image, file);
    std::cout << (ok ? "wrote " : "cannot write ") << file.getFullPathName() << "\n";
    return ok;
}

/** Part of the window, enlarged by scale to judge the controls' detail. */
bool writeAreaPng (juce::Component& c, juce::Rectangle<int> area, float scale, const juce::File& file)
{
    return writeImage (c.createComponentSnapshot (area, true, scale), file);
}

bool writePng (juce::Component& c, const juce::File& file)
{
    return writeAreaPng (c, c.getLocalBounds(), 1.0f, file);
}

/** The largest window also in quarters, small enough to read its captions at full size. */
bool writeQuarters (juce::Component& c, const juce::File& folder, const juce::String& name)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    const int w = image.getWidth() / 2, h = image.getHeight() / 2;
    bool ok = true;
    for (int q = 0; q < 4; ++q)
        ok = writeImage (image.getClippedImage ({ (q % 2) * w, (q / 2) * h, w, h }),
                         folder.getChildFile (name + "-quarter" + juce::String (q + 1) + ".png")) && ok;
    return ok;
}

/** The channel panels on their own, at the size the window gives them. */
bool writePanels (VantrelAudioProcessorEditor& editor, const juce::File& folder, const juce::String& size)
{
    bool ok = true;
    for (auto [name, panel] : { std::pair<const char*, juce::Component*> { "eq", &editor.eqPanel }, { "pump", &editor.pumpPanel } })
        ok = writePng (*panel, folder.getChildFile ("panel-" + juce::String (name) + "-" + size + ".png")) && ok;
    return ok;
}

/** An EQ and a pump worth looking at on the selected channel: a low cut, a boost, a cut, a shelf. */
void shapeSelectedChannel (VantrelAudioProcessor& processor, int channel)
{
    auto bands = defaultEqBandSet();
    bands[0].on = true;
    bands[0].freq = 60.0f;
    bands[2].gainDb = 4.5f;
    bands[4].gainDb = -6.0f;
    bands[4].q = 2.5f;
    bands[7].gainDb = 3.0f;
    for (int b = 0; b < eqBandsPerSet; ++b)
        processor.setLaneEqBand (channel, b, bands[(size_t) b], eqSetStereo);
    processor.setLaneEqEnabled (channel, true);
    processor.setLanePump (channel, { true, 0.6f, 0.5f, 2, -1 });
}

/** Switches on a few effects and the shaper of the selected channel, so the panels have something
    to show, then writes the FX panel on every module, the transient panel and the FX strip, in the
    window and alone, at the opening size and at the window's limits. */
bool writeEffectPanels (VantrelAudioProcessorEditor& editor, VantrelAudioProcessor& processor,
                        const std::function<void (int)>& tickWhilePlaying, const juce::File& folder)
{
    const int channel = editor.getChannel();
    const auto switchOn = [&] (int module, std::initializer_list<std::pair<int, float>> values) {
        auto slot = processor.getLaneFxSlot (channel, module);
        slot.on = true;
        for (auto [row, value] : values)
            slot.p[(size_t) row] = value;
        processor.setLaneFxSlot (channel, module, slot);
    };
    switchOn (fxCompressor, { { 0, -32.0f }, { 1, 6.0f }, { 5, 4.0f } });
    switchOn (fxStereo, { { 0, 2.0f }, { 7, 1.0f } });
    switchOn (fxSaturator, {});
    auto shaper = processor.getLaneTransientShaper (channel);
    shaper.on = true;
    shaper.clip = true;
    shaper.ceil = -4.0f;
    for (auto& a : shaper.a)
        a = 0.6f;
    processor.setLaneTransientShaper (channel, shaper);

    bool ok = true;
    const auto tickWithGraph = [&] (int ticks) {
        for (int t = 0; t < ticks; ++t)
        {
            tickWhilePlaying (1);
            // Without a message loop the graph's own 60 Hz timer never fires.
            editor.fxPanel.graph.pushMeters();
            editor.fxPanel.graph.pushMeters();
        }
    };
    for (auto [w, h] : { std::pair { 1536, 787 }, { 1000, 513 }, { 5120, 2880 } })
    {
        editor.setSize (w, h);
        const juce::String size = juce::String (w) + "x" + juce::String (h);
        for (int module = 0; module < fxModuleCount; ++module)
        {
            if (! editor.fxPanel.isVisible() || editor.fxPanel.module != module)
                editor.fxStrip.onOpen (module);
            tickWithGraph (80);
            const auto name = VantrelFxPanel::moduleName (module).toLowerCase();
            ok = writePng (editor.fxPanel, folder.getChildFile ("panel-fx-" + name + "-" + size + ".png")) && ok;
            if (w == 1536)
                ok = writePng (editor, folder.getChildFile ("window-fx-" + name + ".png")) && ok;
        }
        ok = writePng (editor, folder.getChildFile ("window-fx-open-" + size + ".png")) && ok;
        ok = writePng (editor.transientPanel, folder.getChildFile ("panel-transient-" + size + ".png")) && ok;
        ok = writePng (editor.fxStrip, folder.getChildFile ("panel-fx-strip-" + size + ".png")) && ok;
        editor.fxPanel.onClose();
    }
    return ok;
}

/** The pack picker dropped from the scope box over the window, with some packs ticked and with a search. */
bool writePackPicker (VantrelAudioProcessor& processor, VantrelAudioProcessorEditor& editor, const juce::File& folder)
{
    const auto packs = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("More Packs");
    for (const auto* name : { "Deep House Drums Vol 2", "Tech House Essentials", "Vocal Chops 10", "Vocal Chops 2",
                              "Analog Bass Toolkit", "Percussion Loops", "Minimal Grooves Collection With A Very Long Name" })
    {
        const auto pack = packs.getChildFile (name);
        pack.createDirectory();
        processor.addPackNow (pack);
    }
    editor.updateLibraryStatus();
    const auto order = editor.packOrder;
    processor.setScopes ({ order[1], order[3] });
    editor.updatePackScopeText();

    struct Shot { const char* search; int width, height; const char* name; };
    const Shot shots[] = { { "", 1536, 787, "window-pack-picker.png" },
                           { "vocal", 1536, 787, "window-pack-picker-search.png" },
                           { "", 2560, 1440, "window-pack-picker-2560x1440.png" } };
    bool ok = true;
    for (const auto& shot : shots)
    {
        editor.setSize (shot.width, shot.height);
        const auto scopes = processor.getScopes();
        PackPicker picker (processor.getPackNames(), order, std::set<int> (scopes.begin(), scopes.end()), {}, {}, {});
        picker.setScale (editor.pickerScale());
        picker.search.setText (shot.search, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // the search field reports asynchronously
        juce::CallOutBox box (picker, editor.packScopeBox.getBounds(), &editor);
        box.setLookAndFeel (&editor.packPickerLook);
        ok = writePng (editor, folder.getChildFile (shot.name)) && ok;
        box.setLookAndFeel (nullptr);
    }
    editor.setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);
    processor.setScopes ({});
    editor.updatePackScopeText();
    return ok;
}

/** The step editor's grid with the host playing, at 32 and at 16 steps. */
bool writeStepEditors (VantrelAudioProcessor& processor, const juce::File& folder)
{
    processor.hostPlaying.store (true);
    processor.currentStep.store (6);
    StepMatrix matrix (processor);
    matrix.tick();
    bool ok = writePng (matrix, folder.getChildFile ("step-editor-32.png"));
    processor.setStepCount (16);
    matrix.tick();
    ok = writePng (matrix, folder.getChildFile ("step-editor-16.png")) && ok;
    processor.setStepCount (32);
    return ok;
}

int run (const juce::File& folder)
{
    folder.createDirectory();
    VantrelAudioProcessor processor;
    DemoPlayHead head (rate);
    processor.setPlayHead (&head);
    processor.prepareToPlay (rate, blockSize);
    renderBlocks (processor, head, 1);
    const auto pack = writeDemoPack (head.bpm, true);
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<VantrelAudioProcessorEditor*> (created.get());
    if (editor == nullptr)
        return 1;
    // The groove comes from GENERATE ALL in the window, as a user makes it.
    bool generated = indexPack (processor, pack);
    if (generated)
    {
        editor->generateAllButton.onClick();
        generated = waitForGeneration (processor);
    }
    if (! generated)
    {
        std::cerr << "quillmoth_window_snapshots: no groove was generated\n";
        return 1;
    }
    head.playing = true;
    editor->showingProvider = [] { return true; };
    editor->selectedRow = 1;
    shapeSelectedChannel (processor, editor->getChannel());
    const auto tickWhilePlaying = [&] (int ticks) {
        for (int t = 0; t < ticks; ++t)
        {
            renderBlocks (processor, head, 3);
            editor->tick();
        }
    };
    tickWhilePlaying (45);

    bool ok = true;
    const ControlPainting::ScopedFrozenAnimationClock frozen (12.5);
    for (auto [w, h] : { std::pair { 1536, 787 }, { 1000, 513 }, { 1752, 898 }, { 2000, 898 }, { 1200, 898 }, { 2560, 1440 }, { 5120, 2880 } })
    {
        editor->setSize (w, h);
        tickWhilePlaying (2);
        const auto name = "window-" + juce::String (w) + "x" + juce::String (h);
        ok = writePng (*editor, folder.getChildFile (name + ".png")) && ok;
        if (w == WindowScale::maxWidth)
            ok = writeQuarters (*editor, folder, name) && ok;
        if (w == 1000 || w == 1536 || w == 5120)
            ok = writePanels (*editor, folder, juce::String (w) + "x" + juce::String (h)) && ok;
    }

    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);
    editor->generateBounce.kick (1.0f);
    for (int t = 0; t < 5; ++t)
        editor->tick();
    ok = writePng (*editor, folder.getChildFile ("window-generate-bounce.png")) && ok;

    // Editing the selected lane: zoomed in, trimmed, with fades, a selection and a gain change.
    editor->selectChannel (1);
    editor->zoomSlider.setValue (2.5, juce::sendNotificationSync);
    editor->laneEditing.setTrim (0.04f, 0.92f);
    editor->fadeInDial.setValue (0.08, juce::sendNotificationSync);
    editor->fadeOutDial.setValue (0.12, juce::sendNotificationSync);
    editor->laneEditing.selectionStart = 0.30f;
    editor->laneEditing.selectionEnd = 0.42f;
    editor->laneEditing.changeSelectionGain (3.0f);
    ok = writePng (*editor, folder.getChildFile ("window-waveform-editing.png")) && ok;
    editor->setSize (2560, 1440);
    ok = writePng (*editor, folder.getChildFile ("window-waveform-editing-2560x1440.png")) && ok;
    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);

    // A lane carried onto another row.
    editor->laneEditing.laneDragSource = 1;
    editor->laneEditing.laneDragTarget = 4;
    editor->laneEditing.laneDragMouse = editor->designRect (700.0f, 380.0f, 1.0f, 1.0f).getPosition().toFloat();
    ok = writePng (*editor, folder.getChildFile ("window-lane-drag.png")) && ok;
    editor->laneEditing.laneDragSource = editor->laneEditing.laneDragTarget = -1;

    // The rows' states: HOLD, MUTE, SOLO, a channel switched OFF, a VOL group, then a row dragged.
    processor.setLaneHold (editor->channelForRow (2), true);
    processor.setLaneMute (editor->channelForRow (3), true);
    processor.setLaneSolo (editor->channelForRow (4), true);
    editor->rows[6].onOffButton.onClick();
    editor->rowSelected[5] = editor->rowSelected[7] = true;
    tickWhilePlaying (2);
    ok = writePng (*editor, folder.getChildFile ("window-rows-states.png")) && ok;
    ok = writeAreaPng (*editor, editor->designRect (0, 140, 420, 290), 2.0f, folder.getChildFile ("window-rows-controls-closeup.png")) && ok;
    ok = writeAreaPng (*editor, editor->designRect (1180, 140, 345, 290), 2.0f, folder.getChildFile ("window-rows-buttons-closeup.png")) && ok;
    editor->draggedRow = 3;
    editor->dropRow = 0;
    editor->rowDragMouse = editor->designRect (120, 170, 1, 1).getPosition().toFloat();
    editor->repaint();
    ok = writePng (*editor, folder.getChildFile ("window-row-drag.png")) && ok;
    editor->draggedRow = editor->dropRow = -1;

    ok = writeEffectPanels (*editor, processor, tickWhilePlaying, folder) && ok;

    // The mixer page while the groove plays, at the opening size and the smallest.
    editor->toggleMixer();
    for (auto [w, h] : { std::pair { 1536, 787 }, { 1000, 513 } })
    {
        editor->setSize (w, h);
        for (int t = 0; t < 8; ++t)
        {
            tickWhilePlaying (1);
            editor->mixer.advanceMeters();
        }
        ok = writePng (*editor, folder.getChildFile ("window-mixer-" + juce::String (w) + "x" + juce::String (h) + ".png")) && ok;
    }
    editor->toggleMixer();

    // The new-version card, as a newer release would raise it, at the opening and smallest sizes.
    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);
    editor->updateBanner.useChecker (std::make_shared<QuillmothUpdate::Checker> (QuillmothUpdate::Release { "0.9.23", {} }));
    editor->updateBanner.poll();
    ok = writePng (*editor, folder.getChildFile ("window-update-banner.png")) && ok;
    editor->setSize (WindowScale::minWidth, WindowScale::minHeight);
    editor->updateBanner.poll();
    ok = writePng (*editor, folder.getChildFile ("window-update-banner-1000x513.png")) && ok;
    editor->updateBanner.setVisible (false);
    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);

    editor->showNotice (1, "SAMPLE NOT LOADED", "The file could not be read.", "Kick 01.wav", true);
    ok = writePng (*editor, folder.getChildFile ("window-message-card.png")) && ok;

    editor->notice.hideNotice();
    // Export and drag-out: the pill's copied flash, and the cards that name what was written.
    editor->notice.hideNotice();
    editor->dragToExportPill.onClick();
    ok = writePng (*editor, folder.getChildFile ("window-drag-copied.png")) && ok;
    const auto exports = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    editor->exporter.exportChosen (exports.getChildFile ("Groove Bass"), editor->rowChannel[1], false);
    ok = writePng (*editor, folder.getChildFile ("window-midi-exported.png")) && ok;
    editor->exporter.exportChosen (exports.getChildFile ("Groove Mix.aif"), -1, true);
    ok = writePng (*editor, folder.getChildFile ("window-wav-exported.png")) && ok;
    editor->notice.hideNotice();
    ok = writePackPicker (processor, *editor, folder) && ok;
    ok = writeStepEditors (processor, folder) && ok;

    processor.editorBeingDeleted (editor);
    created.reset();
    processor.setPlayHead (nullptr);
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const char* const usage = "usage: quillmoth_window_snapshots [--out FOLDER]\n";
    juce::String out = "window-snapshots";
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--help")
        {
            std::cout << usage;
            return 0;
        }
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else
        {
            std::cerr << "quillmoth_window_snapshots: unknown option " << arg << "\n" << usage;
            return 2;
        }
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    const TemporaryHome home;
    const juce::ScopedJuceInitialiser_GUI gui;
    return run (folder);
}
