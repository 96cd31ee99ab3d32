// Writes PNG snapshots of the plug-in window for review by eye: a groove generated from the demo
// pack and playing, at the smallest, opening, design and largest sizes and at other aspects, plus
// the plates in mid-bounce, the rows' states and a row drag (with close-ups of the row controls),
// the message card, the pack picker, the step editor and the export cards. Runs headless in a private HOME.
// Usage: quillmoth_window_snapshots [--out FOLDER]   (default: ./window-snapshots)

#include "demopack/DemoSession.h"
#include "ui/controls/Painting.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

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

/** Part of the window, enlarged by scale to judge the controls' detail. */
bool writeAreaPng (juce::Component& c, juce::Rectangle<int> area, float scale, const juce::File& file)
{
    const auto image = c.createComponentSnapshot (area, true, scale);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "cannot write ") << file.getFullPathName() << "\n";
    return ok;
}

bool writePng (juce::Component& c, const juce::File& file)
{
    return writeAreaPng (c, c.getLocalBounds(), 1.0f, file);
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

    bool ok = true;
    for (const auto* search : { "", "vocal" })
    {
        const auto scopes = processor.getScopes();
        PackPicker picker (processor.getPackNames(), order, std::set<int> (scopes.begin(), scopes.end()), {}, {}, {});
        picker.search.setText (search, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);   // the search field reports asynchronously
        juce::CallOutBox box (picker, editor.packScopeBox.getBounds(), &editor);
        box.setLookAndFeel (&editor.packPickerLook);
        const juce::String name = juce::String (search).isEmpty() ? "window-pack-picker.png" : "window-pack-picker-search.png";
        ok = writePng (editor, folder.getChildFile (name)) && ok;
        box.setLookAndFeel (nullptr);
    }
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
    if (! indexPack (processor, pack) || ! generateGroove (processor))
    {
        std::cerr << "quillmoth_window_snapshots: no groove was generated\n";
        return 1;
    }
    head.playing = true;

    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    auto* editor = dynamic_cast<VantrelAudioProcessorEditor*> (created.get());
    if (editor == nullptr)
        return 1;
    editor->showingProvider = [] { return true; };
    editor->selectedRow = 1;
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
        ok = writePng (*editor, folder.getChildFile ("window-" + juce::String (w) + "x" + juce::String (h) + ".png")) && ok;
    }

    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);
    editor->generateBounce.kick (1.0f);
    for (int t = 0; t < 5; ++t)
        editor->tick();
    ok = writePng (*editor, folder.getChildFile ("window-generate-bounce.png")) && ok;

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
    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);

    editor->showNotice (1, "SAMPLE NOT LOADED", "The file could not be read.", "Kick 01.wav", true);
    ok = writePng (*editor, folder.getChildFile ("window-message-card.png")) && ok;

    // Export and drag-out: the pill's copied flash, and the cards that name what was written.
    editor->notice.hideNotice();
    editor->dragToExportPill.onClick();
    ok = writePng (*editor, folder.getChildFile ("window-drag-copied.png")) && ok;
    const auto exports = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    editor->exportChosen (exports.getChildFile ("Groove Bass"), editor->rowChannel[1], false);
    ok = writePng (*editor, folder.getChildFile ("window-midi-exported.png")) && ok;
    editor->exportChosen (exports.getChildFile ("Groove Mix.aif"), -1, true);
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
    const auto home = useTemporaryHome();
    int result = 1;
    {
        const juce::ScopedJuceInitialiser_GUI gui;
        result = run (folder);
    }
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
