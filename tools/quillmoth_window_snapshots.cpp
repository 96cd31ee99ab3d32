// Writes PNG snapshots of the plug-in window for review by eye: a groove generated from the demo
// pack and playing, at the smallest, opening, design and largest sizes and at other aspects, plus
// the plates in mid-bounce, the rows' states and a row drag (with close-ups of the row controls),
// and the message card. Runs headless in a private HOME.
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

    // Editing the selected lane: zoomed in, trimmed, with fades, a selection and a gain change.
    editor->selectChannel (1);
    editor->zoomSlider.setValue (2.5, juce::sendNotificationSync);
    editor->setTrim (0.04f, 0.92f);
    editor->fadeInDial.setValue (0.08, juce::sendNotificationSync);
    editor->fadeOutDial.setValue (0.12, juce::sendNotificationSync);
    editor->selectionStart = 0.30f;
    editor->selectionEnd = 0.42f;
    editor->changeSelectionGain (3.0f);
    ok = writePng (*editor, folder.getChildFile ("window-waveform-editing.png")) && ok;
    editor->setSize (2560, 1440);
    ok = writePng (*editor, folder.getChildFile ("window-waveform-editing-2560x1440.png")) && ok;
    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);

    // A lane carried onto another row.
    editor->laneDragSource = 1;
    editor->laneDragTarget = 4;
    editor->laneDragMouse = editor->designRect (700.0f, 380.0f, 1.0f, 1.0f).getPosition().toFloat();
    ok = writePng (*editor, folder.getChildFile ("window-lane-drag.png")) && ok;
    editor->laneDragSource = editor->laneDragTarget = -1;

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
