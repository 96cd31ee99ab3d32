// Writes PNG snapshots of the plug-in window for review by eye: a groove generated from the demo
// pack and playing, at the smallest, opening, design and largest sizes and at other aspects, plus
// the plates in mid-bounce and the message card. Runs headless in a private HOME.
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

bool writeImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "cannot write ") << file.getFullPathName() << "\n";
    return ok;
}

bool writePng (juce::Component& c, const juce::File& file)
{
    return writeImage (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), file);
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
        const auto name = "window-" + juce::String (w) + "x" + juce::String (h);
        ok = writePng (*editor, folder.getChildFile (name + ".png")) && ok;
        if (w == WindowScale::maxWidth)
            ok = writeQuarters (*editor, folder, name) && ok;
    }

    editor->setSize (VantrelAudioProcessorEditor::openingWidth, VantrelAudioProcessorEditor::openingHeight);
    editor->generateBounce.kick (1.0f);
    for (int t = 0; t < 5; ++t)
        editor->tick();
    ok = writePng (*editor, folder.getChildFile ("window-generate-bounce.png")) && ok;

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
