// The headless main job: a groove generated from a sample pack and rendered to a WAV file.
//
//   quillmoth_demo [--pack <folder>] [--out <file.wav>] [--bars <n>] [--bpm <tempo>] [--use-home]
//                  [--export-wav <file.wav>] [--export-midi <file.mid>] [--save-groove <file> [--edit-loop]]
//
// --export-wav and --export-midi also write the generated groove as the plug-in's exports do:
// the offline render of the mix, and the notes extracted from every lane. --save-groove saves the
// groove as a groove file, with --edit-loop after editing its first loop lane, for checks that
// restore it elsewhere.
// Without --pack it writes the synthetic demo pack and uses that. Without --use-home it runs in a
// fresh temporary HOME, removed at the end, so the user's library list, index cache and log are
// left alone.
#include "demopack/DemoPackWriter.h"
#include "demopack/DemoSession.h"
#include "engine/VantrelAudioProcessor.h"
#include "engine/EditOp.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
constexpr double renderRate = 44100.0;
constexpr int blockSize = 512;

const char* const usageText =
    "usage: quillmoth_demo [options]\n"
    "Generates a groove from a sample pack (GENERATE ALL) and renders it to a WAV file.\n"
    "  --pack FOLDER   the pack to generate from (default: the synthetic demo pack, written first)\n"
    "  --out FILE      the WAV file to write (default quillmoth_groove.wav)\n"
    "  --bars N        bars to render, 1 to 64 (default 8)\n"
    "  --bpm B         host tempo, 60 to 200 (default 124)\n"
    "  --export-wav FILE   also export the groove's offline mix, as the plug-in does, to a WAV file\n"
    "  --export-midi FILE  also export the notes extracted from every lane to a MIDI file\n"
    "  --save-groove FILE  also save the groove as a groove file (it names the pack's files: use --pack\n"
    "                      for a pack that stays)\n"
    "  --edit-loop     with --save-groove, first edit the first loop lane (a reversed and a pasted\n"
    "                  range), so the groove file holds an edit log\n"
    "  --use-home      use the real HOME (its library list, index cache and log) instead of a temporary one\n"
    "  --help          print this text\n";

struct Options
{
    juce::File pack;
    juce::File out;
    int bars = 8;
    double bpm = 124.0;
    bool useHome = false;
    juce::File exportWav;
    juce::File exportMidi;
    juce::File grooveFile;
    bool editLoop = false;
};

juce::File fromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Reads the options; an error text when they are wrong, else empty. */
juce::String parseOptions (int argc, char** argv, Options& options)
{
    options.out = fromArgument ("quillmoth_groove.wav");
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));
        const bool hasValue = i + 1 < argc;
        const bool takesValue = arg == "--pack" || arg == "--out" || arg == "--bars" || arg == "--bpm"
                                || arg == "--export-wav" || arg == "--export-midi" || arg == "--save-groove";
        if (takesValue && ! hasValue)
            return arg + " needs a value";

        if (arg == "--use-home")
            options.useHome = true;
        else if (arg == "--edit-loop")
            options.editLoop = true;
        else if (arg == "--pack")
            options.pack = fromArgument (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--out")
            options.out = fromArgument (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--export-wav")
            options.exportWav = fromArgument (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--export-midi")
            options.exportMidi = fromArgument (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--save-groove")
            options.grooveFile = fromArgument (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--bars")
            options.bars = juce::jlimit (1, 64, juce::String (argv[++i]).getIntValue());
        else if (arg == "--bpm")
            options.bpm = juce::jlimit (60.0, 200.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg.startsWith ("-"))
            return "unknown option " + arg;
        else
            return "unexpected argument " + arg;
    }
    return {};
}

bool wantsHelp (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
            return true;
    return false;
}

bool renderToWav (VantrelAudioProcessor& processor, DemoPlayHead& head, const Options& options)
{
    options.out.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (options.out);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), renderRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    const auto total = (juce::int64) std::llround (options.bars * 4 * 60.0 / options.bpm * renderRate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    head.ppq = 0.0;
    head.playing = true;
    for (juce::int64 done = 0; done < total; done += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, total - done);
        buffer.setSize (2, n, false, false, true);
        processor.processBlock (buffer, midi);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
        head.advance (n);
    }
    head.playing = false;
    return true;
}

juce::String decibels (float gain)
{
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dB" : "silent";
}

/** What the render of the generated groove showed. */
struct PickReport
{
    juce::StringArray emptyLanes;       // no sample was picked for them
    bool silentLaneWithSample = false;  // a lane with a sample made no sound: a fault
};

/** Prints each lane's pick and level. */
PickReport printPicks (const VantrelAudioProcessor& processor)
{
    PickReport report;
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto info = processor.getLaneInfo (lane);
        const auto peak = processor.meters.peakHold[(size_t) lane].load();
        juce::String line = juce::String (laneDisplayNames[lane]).paddedRight (' ', 10);
        if (! info.hasSample)
        {
            line << "(nothing fitting)";
            report.emptyLanes.add (laneDisplayNames[lane]);
        }
        else
        {
            line << processor.getLaneSampleName (lane) << "  " << (info.isLoop ? "loop, " + juce::String (info.loopBars) + " bar(s) at "
                                                                                     + juce::String (info.fileBpm, 1) + " BPM"
                                                                              : juce::String ("one-shot"))
                 << "  peak " << decibels (peak);
            report.silentLaneWithSample = report.silentLaneWithSample || ! (peak > 0.0f);
        }
        std::cout << line << "\n";
    }
    return report;
}

/** Says which lanes stayed empty and why; a groove without any sample is not a fault of the run. */
void explainEmptyLanes (const PickReport& report)
{
    if (report.emptyLanes.isEmpty())
        return;
    if (report.emptyLanes.size() == laneCount)
        std::cout << "GENERATE ALL found no loop to pick in the pack (it picks loops only; one-shots are loaded"
                     " by hand): every lane stayed empty, and the exports hold silence.\n";
    else
        std::cout << "No loop of the pack fits " << report.emptyLanes.joinIntoString (", ") << ": "
                  << (report.emptyLanes.size() == 1 ? "that lane" : "those lanes") << " stayed empty.\n";
}

/** The plug-in's own exports of the groove: the mix as WAV, every lane's notes as MIDI. A groove
    without samples has no notes: then no MIDI file is written, and that is no failure. */
bool exportGroove (VantrelAudioProcessor& processor, const Options& options, bool emptyGroove)
{
    if (options.exportWav != juce::File())
    {
        if (! processor.exportWav (options.exportWav, -1))
        {
            std::cerr << "quillmoth_demo: WAV export to " << options.exportWav.getFullPathName() << " failed\n";
            return false;
        }
        std::cout << "Exported the mix to " << options.exportWav.getFullPathName() << "\n";
    }
    if (options.exportMidi != juce::File())
    {
        int notes = 0;
        juce::String report;
        const bool written = processor.exportMidi (options.exportMidi, -1, &notes, &report);
        std::cout << "MIDI export, notes per lane:\n" << report;
        if (! written && emptyGroove)
        {
            std::cout << "No notes to export: no MIDI file written\n";
            return true;
        }
        if (! written)
        {
            std::cerr << "quillmoth_demo: MIDI export to " << options.exportMidi.getFullPathName() << " failed\n";
            return false;
        }
        std::cout << "Exported " << notes << " notes to " << options.exportMidi.getFullPathName() << "\n";
    }
    return true;
}

/** Gives the first loop lane an edit log: a reversed range and a pasted copy. */
bool editFirstLoopLane (VantrelAudioProcessor& processor)
{
    int lane = 0;
    while (lane < laneCount && ! processor.getLaneInfo (lane).isLoop)
        ++lane;
    const bool edited = lane < laneCount && processor.editClip (lane, clipReverse, 0.25f, 0.5f, 0.0f)
                        && processor.editClip (lane, clipCopy, 0.0f, 0.125f, 0.0f)
                        && processor.editClip (lane, clipPaste, 0.75f, 0.75f, 0.75f);
    if (! edited)
        std::cerr << "quillmoth_demo: no loop lane could be edited\n";
    else
        std::cout << "Edited " << laneDisplayNames[lane] << "\n";
    return edited;
}

int runDemo (const Options& options)
{
    auto pack = options.pack;
    if (pack == juce::File())
        pack = writeDemoPack (options.bpm, ! options.useHome);
    if (! pack.isDirectory())
    {
        std::cerr << "quillmoth_demo: no pack folder " << pack.getFullPathName() << "\n";
        return 1;
    }

    VantrelAudioProcessor processor;
    DemoPlayHead head (renderRate);
    head.bpm = options.bpm;
    processor.setPlayHead (&head);
    processor.prepareToPlay (renderRate, blockSize);

    // One stopped block tells the plug-in the host tempo, so the loops are warped to it.
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    if (! indexPack (processor, pack))
    {
        std::cerr << "quillmoth_demo: the pack could not be indexed\n";
        return 1;
    }
    if (! generateGroove (processor))
    {
        std::cerr << "quillmoth_demo: GENERATE ALL did not finish\n";
        return 1;
    }
    if (! renderToWav (processor, head, options))
    {
        std::cerr << "quillmoth_demo: cannot write " << options.out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "GENERATE ALL picked:\n";
    const auto picks = printPicks (processor);
    std::cout << "Rendered " << options.bars << " bars at " << options.bpm << " BPM to " << options.out.getFullPathName()
              << "  (output peak " << decibels (processor.meters.peakHold[laneCount].load()) << ")\n";
    processor.setPlayHead (nullptr);
    explainEmptyLanes (picks);
    const bool emptyGroove = picks.emptyLanes.size() == laneCount;
    if (picks.silentLaneWithSample || (! emptyGroove && ! (processor.meters.peakHold[laneCount].load() > 0.0f)))
    {
        std::cerr << "quillmoth_demo: a lane with a sample stayed silent\n";
        return 1;
    }
    if (options.grooveFile != juce::File())
    {
        if (options.editLoop && ! editFirstLoopLane (processor))
            return 1;
        if (! processor.saveGrooveFile (options.grooveFile))
        {
            std::cerr << "quillmoth_demo: cannot save the groove to " << options.grooveFile.getFullPathName() << "\n";
            return 1;
        }
        std::cout << "Saved the groove to " << options.grooveFile.getFullPathName() << "\n";
    }
    return exportGroove (processor, options, emptyGroove) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (wantsHelp (argc, argv))
    {
        std::cout << usageText;
        return 0;
    }

    Options options;
    if (const auto error = parseOptions (argc, argv, options); error.isNotEmpty())
    {
        std::cerr << "quillmoth_demo: " << error << "\n" << usageText;
        return 2;
    }
    std::optional<TemporaryHome> temporaryHome;
    if (! options.useHome)
    {
        temporaryHome.emplace();
        if (temporaryHome->folder() == juce::File())
        {
            std::cerr << "quillmoth_demo: cannot make a temporary HOME\n";
            return 1;
        }
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    return runDemo (options);
}
