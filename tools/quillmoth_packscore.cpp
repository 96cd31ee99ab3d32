// Scores how the library reads a sample pack: quillmoth_packscore <folder> [options]
//
// Indexes the folder as the plug-in does and prints one line per audio file: its path in the pack,
// category, loop flag, and for loops the bars and tempo the loader reads. With --expect it compares
// every line with a table of expected values and fails on any difference, so a producer can check a
// pack of their own and the tests can check made ones. --write-fixtures writes a small pack of
// files shaped like real ones (one-shots that ring a bar long, kit abbreviations, loops far from
// 124 BPM) first. It runs in a fresh temporary HOME, so the user's library files are left alone.
#include "demopack/DemoSession.h"
#include "engine/VantrelAudioProcessor.h"
#include "library/SampleCategory.h"

#include "tests/library/SyntheticSignals.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>

namespace
{
const char* const usageText =
    "usage: quillmoth_packscore <folder> [options]\n"
    "Indexes a sample pack and prints, per file: path, category, loop or one-shot, bars and tempo.\n"
    "  --bpm B               host tempo the loader prefers, 60 to 200 (default 124)\n"
    "  --expect FILE         compare with a table of tab-separated lines: path, category, loop or\n"
    "                        one-shot, bars and tempo (\"-\" for one-shots); fails on any difference\n"
    "  --write-fixtures      first write a small pack of made files into the folder\n"
    "  --help                print this text\n";

constexpr double fixtureRate = 44100.0;
constexpr double tempoTolerance = 0.5;   // BPM: the loader refines tempos from the audio

struct Options
{
    // An empty juce::File means the option was not given. That is an error for pack, while for
    // expect it only skips the comparison.
    juce::File pack;
    juce::File expect;
    double bpm = 124.0;
    bool writeFixtures = false;
};

// Fills options and returns an error text, empty when all is well. Each ++i consumes the value
// after its option, so the loop does not read that value as an option or folder, even if it starts
// with "-". Exactly one plain argument, the folder, must be given.
juce::String parseOptions (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (juce::CharPointer_UTF8 (argv[i]));
        const bool takesValue = arg == "--bpm" || arg == "--expect";
        if (takesValue && i + 1 >= argc)
            return arg + " needs a value";
        if (arg == "--bpm")
            options.bpm = juce::jlimit (60.0, 200.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--expect")
            options.expect = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[++i]));
        else if (arg == "--write-fixtures")
            options.writeFixtures = true;
        else if (arg.startsWith ("-"))
            return "unknown option " + arg;
        else if (options.pack != juce::File())
            return "unexpected argument " + arg;
        else
            options.pack = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }
    return options.pack == juce::File() ? juce::String ("no folder given") : juce::String();
}

//==============================================================================
using Samples = std::vector<float>;

// Samples f at t = i / fixtureRate, once per sample and in rising order from 0. The noise
// generators below carry state from call to call, so that order matters. A fractional length is
// cut down: 1.875 s gives 82687.5, so 82687 samples.
Samples shaped (double seconds, const std::function<double (double)>& f)
{
    Samples x ((size_t) (seconds * fixtureRate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) f ((double) i / fixtureRate);
    return x;
}

/** A hit that rings: a decaying mix of a tone and noise. */
Samples ringing (double seconds, double decaySec, double hz, double noiseShare, uint32_t seed)
{
    synth::Lcg noise (seed);
    return shaped (seconds, [&] (double t) {
        // decaySec is the time in which the level falls to about 37 % (1/e). A noiseShare of 0.8
        // mixes 20 % tone with 80 % noise.
        return 0.8 * std::exp (-t / decaySec) * ((1.0 - noiseShare) * std::sin (synth::twoPi * hz * t) + noiseShare * noise.next());
    });
}

/** A hat: noise with its lows removed, open ones ringing longer. */
Samples hat (double seconds, double decaySec, uint32_t seed)
{
    synth::Lcg noise (seed);
    double previous = 0.0;
    return shaped (seconds, [&] (double t) {
        // Subtracting the previous sample cancels slow movement and keeps fast changes, which is
        // what thins out the lows. Two neighbours of opposite sign can double the size, which the
        // factor 0.5 below offsets. previous must be updated after edge is computed, or edge would
        // be zero throughout.
        const double white = noise.next(), edge = white - previous;
        previous = white;
        return 0.5 * std::exp (-t / decaySec) * edge;
    });
}

// Sets tempo, length and bass, and leaves the other fields of the spec at their defaults.
Samples drumLoop (double bpm, int bars, bool bass)
{
    synth::DrumLoopSpec spec;
    spec.bpm = bpm;
    spec.bars = bars;
    spec.bass = bass;
    return synth::drumLoop (spec, fixtureRate).samples;
}

// Writes mono 24-bit samples, creating the parent folder as needed. An old file is deleted first
// because FileOutputStream would otherwise append to it.
bool writeWav (const juce::File& file, const Samples& samples)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), fixtureRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created, so the unique_ptr lets go only after
    // the null check. Releasing earlier would leak the stream on failure, and not releasing would
    // delete it twice.
    stream.release();
    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

/** Files named and shaped the way real kits and loop packs are. */
bool writeFixtures (const juce::File& folder)
{
    using synth::twoPi;
    // Lengths matter as much as names here: Ride Bell lasts 1.875 s, exactly one 4/4 bar at 128
    // BPM (4 * 60 / 128), so its length alone could pass for a loop.
    const std::pair<const char*, Samples> files[] = {
        { "Kit/SN_02.wav", ringing (0.3, 0.05, 190.0, 0.8, 1) },
        { "Kit/hhopen_01.wav", hat (0.8, 0.25, 5) },
        { "Kit/hhclosed_04.wav", hat (0.12, 0.02, 6) },
        { "Kit/Tom_Low_02.wav", ringing (1.5, 0.25, 95.0, 0.05, 2) },
        { "Kit/Ride Bell.wav", ringing (1.875, 0.6, 3100.0, 0.6, 3) },
        { "Kit/Crash Long 02.wav", ringing (9.0, 2.5, 5200.0, 0.9, 4) },
        { "Bass/Bass C1.wav", shaped (1.5, [] (double t) {
              // Fades in over 4 ms and out over the last 20 ms, so at t = 1.49 the level is half.
              // The second tone lies an octave above the first at half its strength.
              return 0.6 * std::min (1.0, t / 0.004) * std::min (1.0, (1.5 - t) / 0.02)
                     * (std::sin (twoPi * 32.7 * t) + 0.5 * std::sin (twoPi * 65.4 * t)); }) },
        { "Vocals/Choir Aah.wav", shaped (1.572, [] (double t) {
              // Vibrato by phase modulation: the depth 4.0 / 5.5 times the rate 5.5 makes the
              // pitch swing 4 Hz either side of 440 Hz, 5.5 times a second.
              return 0.5 * std::min (1.0, t / 0.15) * std::sin (twoPi * 440.0 * t + 4.0 / 5.5 * std::sin (twoPi * 5.5 * t)); }) },
        { "Synth/Warm Pad.wav", shaped (4.0, [] (double t) {
              // A slow swell: the level reaches half at 1.5 s and full at 3 s. Two tones at 0.4
              // each peak at 0.8 at most, so the sum does not clip.
              return 0.4 * std::min (1.0, t / 3.0) * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t)); }) },
        { "Breaks/Amen Break 136.wav", drumLoop (136.0, 2, false) },
        { "Drums/Beat B.wav", drumLoop (124.0, 2, false) },
        { "Loops/Perc Loop 97.wav", drumLoop (97.0, 2, false) },
    };

    // Stops at the first file that cannot be written; the ones before it stay in the folder.
    for (const auto& [name, samples] : files)
        if (! writeWav (folder.getChildFile (name), samples))
            return false;
    std::cout << "Wrote " << std::size (files) << " made files to " << folder.getFullPathName() << "\n";
    return true;
}

//==============================================================================
/** The processor with its library rows in reach. */
struct ScoringProcessor : VantrelAudioProcessor
{
    std::vector<LibraryEntry> rows()
    {
        // The lambda returns the entries by value, so the caller works on its own copy and not on
        // the library's tables.
        return sampleLibrary.readTables ([] (const LibraryTables& library) { return library.libraryEntries; });
    }
};

// Kept as text, in the form the expectation table uses. Bars and tempo stay "-" for a one-shot,
// and also for a loop whose sample could not be loaded.
struct Score
{
    juce::String category, kind, bars { "-" }, tempo { "-" };
};

// The field order is the one matchesExpectations splits, so a printed line can be pasted into a
// table as it is.
juce::String line (const juce::String& path, const Score& s)
{
    return path + "\t" + s.category + "\t" + s.kind + "\t" + s.bars + "\t" + s.tempo;
}

// Needs a processor whose library has already been indexed. The map sorts by path, which keeps the
// printed order the same whatever the order of the rows.
std::map<juce::String, Score> scorePack (ScoringProcessor& processor, const juce::File& pack)
{
    std::map<juce::String, Score> scores;
    for (const auto& row : processor.rows())
    {
        Score s;
        s.category = row.category >= 0 ? juce::String (categoryDisplayName (row.category)) : juce::String ("-");
        s.kind = row.isLoop ? "loop" : "one-shot";
        // Only loops are loaded, as bars and tempo come from the prepared sample and not from the
        // library row. A null result leaves both at "-", so a table that expects numbers reports a
        // difference.
        if (row.isLoop)
            if (const auto prepared = processor.loadPreparedSample (0, row.file); prepared != nullptr)
            {
                s.bars = juce::String (prepared->bars);
                s.tempo = juce::String (prepared->bpm, 2);
            }
        // Forward slashes on every platform let one table serve them all, with keys such as
        // "Kit/SN_02.wav".
        scores[row.file.getRelativePathFrom (pack).replaceCharacter ('\\', '/')] = s;
    }
    return scores;
}

// A "-" matches only another "-", since as a number it would read as 0. Otherwise the limit is
// inclusive: 97 against 96.60 passes, 97 against 96.40 does not.
bool sameTempo (const juce::String& expected, const juce::String& found)
{
    if (expected == "-" || found == "-")
        return expected == found;
    return std::abs (expected.getDoubleValue() - found.getDoubleValue()) <= tempoTolerance;
}

/** Every expected line must match, and every scored file must be expected. */
bool matchesExpectations (const std::map<juce::String, Score>& scores, const juce::File& table)
{
    juce::StringArray lines;
    table.readLines (lines);
    int failures = 0, expectedFiles = 0;
    std::map<juce::String, bool> seen;
    for (const auto& text : lines)
    {
        if (text.trim().isEmpty() || text.startsWith ("#"))
            continue;
        // A valid line has exactly four tabs. The empty last argument means quote marks are
        // ordinary characters, so a path may contain them.
        const auto fields = juce::StringArray::fromTokens (text, "\t", "");
        if (fields.size() != 5)
        {
            std::cerr << "bad expectation line: " << text << "\n";
            ++failures;
            continue;
        }
        ++expectedFiles;
        // Marked even if the file turns out to be missing; the loop further down uses it to find
        // scored files that no line mentions.
        seen[fields[0]] = true;
        const auto found = scores.find (fields[0]);
        const Score want { fields[1], fields[2], fields[3], fields[4] };
        if (found == scores.end())
        {
            std::cerr << "MISSING  " << fields[0] << "\n";
            ++failures;
        }
        else if (found->second.category != want.category || found->second.kind != want.kind
                 || found->second.bars != want.bars || ! sameTempo (want.tempo, found->second.tempo))
        {
            std::cerr << "DIFFERS  expected " << line (fields[0], want) << "\n         found    " << line (fields[0], found->second) << "\n";
            ++failures;
        }
    }
    for (const auto& [path, score] : scores)
        if (seen.count (path) == 0)
        {
            std::cerr << "UNEXPECTED  " << line (path, score) << "\n";
            ++failures;
        }
    // failures also counts bad lines and unexpected files, so it can exceed expectedFiles; the min
    // keeps the printed count from going below zero.
    std::cout << (expectedFiles - std::min (failures, expectedFiles)) << " of " << expectedFiles << " files as expected\n";
    // A table with no usable line fails too, so an empty or unreadable file cannot pass as a
    // match.
    return failures == 0 && expectedFiles > 0;
}

int run (const Options& options)
{
    // Must come before the folder check, because writing the files can be what creates the folder.
    if (options.writeFixtures && ! writeFixtures (options.pack))
    {
        std::cerr << "quillmoth_packscore: cannot write the made files to " << options.pack.getFullPathName() << "\n";
        return 1;
    }
    if (! options.pack.isDirectory())
    {
        std::cerr << "quillmoth_packscore: no pack folder " << options.pack.getFullPathName() << "\n";
        return 1;
    }

    ScoringProcessor processor;
    DemoPlayHead head (fixtureRate);
    head.bpm = options.bpm;
    processor.setPlayHead (&head);
    processor.prepareToPlay (fixtureRate, 512);
    {
        // One stopped block tells the plug-in the host tempo the loader prefers.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
    // head is declared after processor and so is destroyed first. Detaching it here, before any of
    // the returns below, keeps the processor from holding a dangling pointer.
    processor.setPlayHead (nullptr);

    // Fills the library rows that scorePack reads, so it has to succeed first.
    if (! indexPack (processor, options.pack))
    {
        std::cerr << "quillmoth_packscore: the pack could not be indexed\n";
        return 1;
    }
    const auto scores = scorePack (processor, options.pack);
    std::cout << "path\tcategory\tkind\tbars\ttempo\n";
    for (const auto& [path, score] : scores)
        std::cout << line (path, score) << "\n";

    // The scores are already printed by now, so a failed comparison still shows the full list.
    // Differences go to the error stream and set exit code 1.
    if (options.expect != juce::File())
        return matchesExpectations (scores, options.expect) ? 0 : 1;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Looked for before parsing, since parseOptions would refuse --help as an unknown option.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::cout << usageText;
            return 0;
        }

    Options options;
    // Wrong arguments exit with 2, while a failed run or comparison exits with 1.
    if (const auto error = parseOptions (argc, argv, options); error.isNotEmpty())
    {
        std::cerr << "quillmoth_packscore: " << error << "\n" << usageText;
        return 2;
    }
    // Constructed before the JUCE initialiser and the processor, so that it is in place when they
    // start and is destroyed only after both are gone.
    TemporaryHome home ("quillmoth-packscore-home");
    if (home.folder() == juce::File())
    {
        std::cerr << "quillmoth_packscore: cannot make a temporary HOME\n";
        return 1;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    return run (options);
}
