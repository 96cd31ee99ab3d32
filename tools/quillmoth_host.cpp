// A console VST3 host: loads a .vst3 bundle as a DAW does, with no display, prints what a host
// sees of it, renders a few seconds with a running transport and MIDI notes, and can check that a
// saved state restores into a fresh instance and sounds as saved. Exits non-zero on any failure,
// and never hangs: a watchdog ends the process when a step takes too long (a plug-in that blocks at
// unload, say).
// With --png it also shows the plug-in's window, on a private Xvfb display when there is none,
// and saves a picture of it.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "display/VirtualDisplay.h"
#include "engine/StateBlob.h"
#include "host/HostReport.h"
#include "host/PluginInspection.h"
#include "host/RunningPlayHead.h"
#include "host/StateComparison.h"
#include "host/WindowLoad.h"
#include "png/PngFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
enum ExitCode
{
    exitOk = 0,
    exitCheckFailed = 1,
    exitUsage = 2,
    exitTimedOut = 3,
    exitNoDisplay = 4
};

constexpr const char* usageText =
    "usage: quillmoth_host <bundle.vst3> [options]\n"
    "  --seconds S         render length (default 2)\n"
    "  --bpm B             host tempo (default 120)\n"
    "  --rate R            sample rate (default 44100)\n"
    "  --block N           block size (default 512)\n"
    "  --out FILE          write the render as a 24-bit stereo WAV\n"
    "  --list-params       print every parameter's name, default and label\n"
    "  --check-state       save the state, restore it into a fresh instance and compare\n"
    "  --editor            open the plug-in's editor (no display needed) and render in real time\n"
    "                      so its refresh runs, then close it\n"
    "  --png FILE          as --editor, with the window on screen (a private Xvfb display when\n"
    "                      DISPLAY is unset), and save a picture of it at the end of the render;\n"
    "                      exits with 4 when no display can be had\n"
    "  --state FILE        restore a saved state or groove file before rendering; --check-state then\n"
    "                      also plays both instances and compares what they sound like\n"
    "  --vary-params       as --check-state, with every parameter moved off its default first\n"
    "  --expect-params N   the plug-in's own parameter count (the wrapper's bypass not counted)\n"
    "  --expect-name S     --expect-vendor S\n"
    "  --expect-inputs L   --expect-outputs L   buses as Name:channels,... or none\n"
    "  --window-load       open the window on screen (a private Xvfb display when there is none) while\n"
    "                      the groove plays in real time on an audio thread, and report the first open's\n"
    "                      time, the message thread's share of one core, the window's refresh ticks\n"
    "                      per second and a later open's time (use --state to load a groove first)\n"
    "  --load-seconds S    the span --window-load measures (default 30)\n"
    "  --size WxH          the window size for --window-load (default: the plug-in's opening size)\n"
    "  --timeout S         give up after S seconds in all (default 120)\n";

//==============================================================================
struct Options
{
    juce::File bundle;
    double seconds = 2.0;
    double bpm = 120.0;
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::File outFile;
    juce::File pngFile;
    juce::File stateFile;
    bool listParams = false;
    bool checkState = false;
    bool varyParams = false;
    bool editor = false;
    bool windowLoad = false;
    double loadSeconds = 30.0;
    int windowWidth = 0, windowHeight = 0;
    int expectParams = -1;
    juce::String expectName, expectVendor, expectInputs, expectOutputs;
    double timeoutSeconds = 120.0;
};

/** Reads a number and insists on a finite value inside [low, high]. */
bool parseNumber (const juce::String& text, double low, double high, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    const double value = trimmed.getDoubleValue();
    if (! std::isfinite (value) || value < low || value > high)
        return false;
    result = value;
    return true;
}

/** Reads a window size written as WIDTHxHEIGHT. */
bool parseSize (const juce::String& text, int& width, int& height)
{
    double w = 0.0, h = 0.0;
    if (! text.containsChar ('x') || ! parseNumber (text.upToFirstOccurrenceOf ("x", false, false), 1.0, 16384.0, w)
        || ! parseNumber (text.fromFirstOccurrenceOf ("x", false, false), 1.0, 16384.0, h))
        return false;
    width = (int) w;
    height = (int) h;
    return true;
}

/** Fills options from the arguments; returns an error text, empty when all is well. */
juce::String parseOptions (const juce::StringArray& args, Options& options)
{
    juce::String bundlePath;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto needValue = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto number = [&] (double low, double high, double& target)
        {
            juce::String value;
            return needValue (value) && parseNumber (value, low, high, target);
        };
        double value = 0.0;

        if (arg == "--seconds")            { if (! number (0.01, 600.0, options.seconds)) return "--seconds needs 0.01 to 600"; }
        else if (arg == "--bpm")           { if (! number (20.0, 999.0, options.bpm)) return "--bpm needs 20 to 999"; }
        else if (arg == "--rate")          { if (! number (8000.0, 384000.0, options.sampleRate)) return "--rate needs 8000 to 384000"; }
        else if (arg == "--block")         { if (! number (1.0, 65536.0, value)) return "--block needs 1 to 65536"; options.blockSize = (int) value; }
        else if (arg == "--timeout")       { if (! number (1.0, 3600.0, options.timeoutSeconds)) return "--timeout needs 1 to 3600"; }
        else if (arg == "--expect-params") { if (! number (0.0, 100000.0, value)) return "--expect-params needs a count"; options.expectParams = (int) value; }
        else if (arg == "--out")
        {
            juce::String path;
            if (! needValue (path) || path.isEmpty())
                return "--out needs a file";
            options.outFile = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        }
        else if (arg == "--png" || arg == "--state")
        {
            juce::String path;
            if (! needValue (path) || path.isEmpty())
                return arg + " needs a file";
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
            if (arg == "--png")
                options.pngFile = file, options.editor = true;
            else
                options.stateFile = file;
        }
        else if (arg == "--expect-name")    { if (! needValue (options.expectName)) return "--expect-name needs a text"; }
        else if (arg == "--expect-vendor")  { if (! needValue (options.expectVendor)) return "--expect-vendor needs a text"; }
        else if (arg == "--expect-inputs")  { if (! needValue (options.expectInputs)) return "--expect-inputs needs a bus list"; }
        else if (arg == "--expect-outputs") { if (! needValue (options.expectOutputs)) return "--expect-outputs needs a bus list"; }
        else if (arg == "--list-params")    options.listParams = true;
        else if (arg == "--check-state")    options.checkState = true;
        else if (arg == "--editor")         options.editor = true;
        else if (arg == "--window-load")    options.windowLoad = true;
        else if (arg == "--load-seconds")   { if (! number (1.0, 3600.0, options.loadSeconds)) return "--load-seconds needs 1 to 3600"; }
        else if (arg == "--size")
        {
            juce::String size;
            if (! needValue (size) || ! parseSize (size, options.windowWidth, options.windowHeight))
                return "--size needs WIDTHxHEIGHT, each 1 to 16384";
        }
        else if (arg == "--vary-params")    options.varyParams = options.checkState = true;
        else if (arg.startsWith ("--"))     return "unknown option " + arg;
        else if (bundlePath.isEmpty())      bundlePath = arg;
        else                                return "more than one bundle given";
    }

    if (bundlePath.isEmpty())
        return "no bundle given";

    // Resolve "..", symlinks and relative paths: the format recognises a bundle by its own name.
    char* resolved = realpath (bundlePath.toRawUTF8(), nullptr);
    if (resolved == nullptr)
        return "bundle not found: " + bundlePath;
    options.bundle = juce::File (juce::CharPointer_UTF8 (resolved));
    std::free (resolved);
    return {};
}

//==============================================================================
/** Ends the process when the whole run takes longer than its limit, naming the step it hung in. */
class Watchdog
{
public:
    explicit Watchdog (double seconds)
        : thread ([this, seconds] { watch (seconds); })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        condition.notify_all();
        thread.join();
    }

    void setStage (const char* newStage) noexcept { stage = newStage; }

private:
    void watch (double seconds)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto limit = std::chrono::duration<double> (seconds);
        if (condition.wait_for (lock, limit, [this] { return finished; }))
            return;
        std::fprintf (stderr, "FAIL: timed out after %g s while %s\n", seconds, stage.load());
        std::fflush (stderr);
        std::_Exit (exitTimedOut);
    }

    std::atomic<const char*> stage { "starting" };
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    std::thread thread;
};

//==============================================================================

//==============================================================================
void describePlugin (const juce::PluginDescription& description, juce::AudioPluginInstance& instance,
                     const Options& options, Failures& failures)
{
    const auto inputs = describeBuses (instance, true);
    const auto outputs = describeBuses (instance, false);
    const auto parameterCount = ownParameters (instance).size();

    printField ("name", description.name);
    printField ("vendor", description.manufacturerName);
    printField ("category", description.category);
    printField ("version", description.version);
    printField ("instrument", description.isInstrument ? "yes" : "no");
    printField ("inputs", inputs);
    printField ("outputs", outputs);
    printField ("midi in", instance.acceptsMidi() ? "yes" : "no");
    printField ("midi out", instance.producesMidi() ? "yes" : "no");
    printField ("parameters", juce::String (parameterCount)
                                  + (instance.getBypassParameter() != nullptr ? " (+ bypass)" : ""));
    if (options.listParams)
        printParameters (instance);

    if (options.expectName.isNotEmpty())
        failures.expectEqual ("name", description.name, options.expectName);
    if (options.expectVendor.isNotEmpty())
        failures.expectEqual ("vendor", description.manufacturerName, options.expectVendor);
    if (options.expectInputs.isNotEmpty())
        failures.expectEqual ("input buses", inputs, options.expectInputs);
    if (options.expectOutputs.isNotEmpty())
        failures.expectEqual ("output buses", outputs, options.expectOutputs);
    if (options.expectParams >= 0 && parameterCount != options.expectParams)
        failures.add ("the plug-in has " + juce::String (parameterCount) + " parameters, expected "
                      + juce::String (options.expectParams));
}

//==============================================================================
/** A note pattern over the render: one short note per beat, up to sixteen beats. */
juce::MidiBuffer scheduledNotes (const Options& options, int64_t totalSamples)
{
    juce::MidiBuffer notes;
    const double samplesPerBeat = options.sampleRate * 60.0 / options.bpm;
    for (int beat = 0; beat < 16; ++beat)
    {
        const auto on = (int64_t) std::llround (beat * samplesPerBeat);
        const auto off = (int64_t) std::llround ((beat + 0.5) * samplesPerBeat);
        if (off >= totalSamples || off > std::numeric_limits<int>::max())
            break;
        const int pitch = 36 + (beat % 4) * 3;
        notes.addEvent (juce::MidiMessage::noteOn (1 + beat % 2, pitch, (juce::uint8) (64 + beat * 4)), (int) on);
        notes.addEvent (juce::MidiMessage::noteOff (1 + beat % 2, pitch, (juce::uint8) 40), (int) off);
    }
    return notes;
}

/** The events of `all` that fall in [start, start + length), moved to block-relative times. */
juce::MidiBuffer eventsInBlock (const juce::MidiBuffer& all, int start, int length)
{
    juce::MidiBuffer block;
    block.addEvents (all, start, length, -start);
    return block;
}

/** Describes the first difference between two MIDI buffers, or returns empty when they match. */
juce::String midiDifference (const juce::MidiBuffer& sent, const juce::MidiBuffer& received)
{
    auto describe = [] (const juce::MidiMessageMetadata& m)
    {
        return juce::String::toHexString (m.data, m.numBytes) + " at " + juce::String (m.samplePosition);
    };
    auto a = sent.begin(), b = received.begin();
    for (; a != sent.end() && b != received.end(); ++a, ++b)
    {
        const auto x = *a, y = *b;
        if (x.samplePosition != y.samplePosition || x.numBytes != y.numBytes
            || std::memcmp (x.data, y.data, (size_t) x.numBytes) != 0)
            return "sent " + describe (x) + ", got " + describe (y);
    }
    if (a != sent.end())
        return "sent " + describe (*a) + ", got nothing";
    if (b != received.end())
        return "sent nothing, got " + describe (*b);
    return {};
}

/** Opens a 24-bit stereo WAV writer, or returns null with the reason in failures. */
std::unique_ptr<juce::AudioFormatWriter> openWavWriter (const Options& options, Failures& failures)
{
    const auto& file = options.outFile;
    if (! file.getParentDirectory().isDirectory())
    {
        failures.add ("no folder for " + file.getFullPathName());
        return nullptr;
    }
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        failures.add ("cannot write " + file.getFullPathName());
        return nullptr;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), options.sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        failures.add ("cannot create a WAV writer for " + file.getFullPathName());
    else
        stream.release(); // now owned by the writer
    return writer;
}

/** Level and sanity figures of the whole render. */
struct RenderStats
{
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    int64_t samples = 0;
    int64_t nonFinite = 0;

    void add (const float* data, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = data[i];
            if (! std::isfinite (v))
            {
                ++nonFinite;
                continue;
            }
            peak = std::max (peak, std::abs (v));
            sumOfSquares += (double) v * v;
        }
        samples += numSamples;
    }

    double rms() const noexcept { return samples > 0 ? std::sqrt (sumOfSquares / (double) samples) : 0.0; }
};

/** Counted already; zeroed so that the WAV file holds no undefined sample values. */
void silenceNonFinite (float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (data[i]))
            data[i] = 0.0f;
}

juce::String decibels (double gain)
{
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dBFS" : "silent";
}

/** Plays the instance for the requested time and checks its output and its MIDI pass-through. */
void render (juce::AudioPluginInstance& instance, const Options& options, Failures& failures)
{
    const auto totalSamples = (int64_t) std::llround (options.seconds * options.sampleRate);
    const int outputChannels = instance.getTotalNumOutputChannels();
    const int channels = std::max (instance.getTotalNumInputChannels(), outputChannels);
    if (outputChannels < 1)
    {
        failures.add ("the plug-in has no output channel to render");
        return;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (options.outFile != juce::File())
        if ((writer = openWavWriter (options, failures)) == nullptr)
            return;

    RunningPlayHead playHead (options.bpm, options.sampleRate);
    instance.setPlayHead (&playHead);
    instance.setNonRealtime (false);
    const auto prepareStarted = std::chrono::steady_clock::now();
    instance.prepareToPlay (options.sampleRate, options.blockSize);
    const std::chrono::duration<double, std::milli> prepareTime = std::chrono::steady_clock::now() - prepareStarted;
    printField ("prepare", juce::String (prepareTime.count(), 2) + " ms");

    const auto notes = scheduledNotes (options, totalSamples);
    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    RenderStats stats;
    juce::String midiFault;
    int notesSent = 0;

    // With the editor open the render keeps real time and the message loop runs between blocks,
    // so the editor's refresh sees the meters move as it would in a DAW.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (options.editor)
    {
        editor.reset (instance.createEditorIfNeeded());
        if (editor == nullptr)
            failures.add ("the plug-in has no editor");
        else
            printField ("editor", juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight()));
        if (editor != nullptr && options.pngFile != juce::File())
        {
            // On screen the host's window gets a native window for the plug-in's view to attach to.
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
    }
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int64_t position = 0; position < totalSamples; position += options.blockSize)
    {
        if (editor != nullptr)
        {
            const double due = started + 1000.0 * (double) position / options.sampleRate;
            while (juce::Time::getMillisecondCounterHiRes() < due)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        const int length = (int) std::min<int64_t> (options.blockSize, totalSamples - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, length);
        block.clear();

        const auto sent = eventsInBlock (notes, (int) position, length);
        auto midi = sent;
        instance.processBlock (block, midi);
        notesSent += sent.getNumEvents();

        if (midiFault.isEmpty())
            if (const auto difference = midiDifference (sent, midi); difference.isNotEmpty())
                midiFault = "MIDI changed in the block at sample " + juce::String (position) + ": " + difference;

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            stats.add (block.getReadPointer (ch), length);
            silenceNonFinite (block.getWritePointer (ch), length);
        }

        if (writer != nullptr)
        {
            const float* stereo[] = { block.getReadPointer (0), block.getReadPointer (std::min (1, outputChannels - 1)) };
            if (! writer->writeFromFloatArrays (stereo, 2, length))
            {
                failures.add ("writing " + options.outFile.getFullPathName() + " failed");
                writer.reset();
            }
        }
        playHead.advance (length);
    }

    if (editor != nullptr)
    {
        if (options.pngFile != juce::File())
            saveWindowPicture (*editor, options.pngFile, failures);
        instance.editorBeingDeleted (editor.get());
        editor.reset();
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    writer.reset();

    printField ("rendered", juce::String (options.seconds, 2) + " s at " + juce::String (options.bpm, 1) + " BPM, "
                                + juce::String ((int) options.sampleRate) + " Hz, blocks of " + juce::String (options.blockSize));
    printField ("peak", decibels (stats.peak));
    printField ("rms", decibels (stats.rms()));
    printField ("non-finite", juce::String (stats.nonFinite));
    printField ("midi", juce::String (notesSent) + " events sent, " + (midiFault.isEmpty() ? "returned unchanged" : "changed"));
    if (options.outFile != juce::File())
        printField ("wrote", options.outFile.getFullPathName());

    if (stats.nonFinite > 0)
        failures.add (juce::String (stats.nonFinite) + " output samples are not finite");
    if (midiFault.isNotEmpty())
        failures.add (midiFault);
}

//==============================================================================
/** Plays the instance from bar one for a span at the host tempo; the output's channels. */
juce::AudioBuffer<float> renderSpan (juce::AudioPluginInstance& instance, const Options& options, int64_t totalSamples)
{
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (instance.getTotalNumOutputChannels(), (int) totalSamples);
    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    RunningPlayHead playHead (options.bpm, options.sampleRate);
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (options.sampleRate, options.blockSize);
    for (int64_t position = 0; position < totalSamples; position += options.blockSize)
    {
        const int length = (int) std::min<int64_t> (options.blockSize, totalSamples - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, length);
        block.clear();
        juce::MidiBuffer midi;
        instance.processBlock (block, midi);
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.copyFrom (ch, (int) position, block, ch, 0, length);
        playHead.advance (length);
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    return output;
}

/** Sets every parameter away from its default and plays one block so the processor takes them. */
void varyParameters (juce::AudioPluginInstance& instance, const Options& options)
{
    const auto parameters = ownParameters (instance);
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (variedValue (*parameters[i], i));
    renderSpan (instance, options, options.blockSize);
}

/** Plays both instances for two bars and compares them. A fresh instance restores its loops before
    it knows the host tempo, so it is played again until its worker has re-rendered them (and
    replayed their edit logs) at the saved instance's tempo. */
void compareSound (juce::AudioPluginInstance& saved, juce::AudioPluginInstance& restored, const Options& options,
                   Failures& failures)
{
    constexpr float tolerance = 1.0e-4f;
    const auto length = (int64_t) std::llround (8.0 * 60.0 / options.bpm * options.sampleRate);
    const auto reference = renderSpan (saved, options, length);
    const float level = reference.getMagnitude (0, reference.getNumSamples());
    if (level <= 0.0f)
    {
        failures.add ("the restored state plays nothing, so its sound cannot be compared");
        return;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    float difference = 0.0f;
    int plays = 0;
    do
    {
        if (plays++ > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        difference = largestDifference (reference, renderSpan (restored, options, length));
    } while (difference > tolerance && juce::Time::getMillisecondCounterHiRes() - started < 30000.0);

    printField ("sound", "peak " + decibels (level) + ", largest difference " + juce::String (difference, 7)
                             + " after " + juce::String (plays) + " play(s)");
    if (difference > tolerance)
        failures.add ("the restored instance does not sound as saved: samples differ by up to " + juce::String (difference));
}

/** Saves the state, restores it into a fresh instance, saves again, and compares both. */
void checkStateRoundTrip (juce::AudioPluginInstance& instance, const std::function<std::unique_ptr<juce::AudioPluginInstance>()>& createInstance,
                          const Options& options, Failures& failures, Watchdog& watchdog)
{
    watchdog.setStage ("saving the state");
    if (options.varyParams)
        varyParameters (instance, options);
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);

    watchdog.setStage ("creating a second instance");
    auto fresh = createInstance();
    if (fresh == nullptr)
    {
        failures.add ("could not create a second instance for the state check");
        return;
    }

    watchdog.setStage ("restoring the state");
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());

    // A groove's loops are re-rendered once the fresh instance hears the tempo: its state is
    // compared once it sounds as saved.
    if (options.stateFile != juce::File())
    {
        watchdog.setStage ("comparing the sound of both instances");
        compareSound (instance, *fresh, options, failures);
    }

    juce::MemoryBlock restored;
    fresh->getStateInformation (restored);
    const bool sameBlob = saved == restored;
    if (! sameBlob)
        failures.add ("the restored state differs from the saved one: " + firstDifference (saved, restored));
    compareParameters (instance, *fresh, failures);
    printField ("state", juce::String (saved.getSize()) + " bytes, " + (sameBlob ? "restored identically" : "changed by a restore"));

    watchdog.setStage ("releasing the second instance");
    fresh.reset();
}

//==============================================================================
/** The window's load while the groove plays: the first open's time, the message thread's share
    of one core and the refresh ticks per second, beside the machine's load average. */
void reportWindowLoad (juce::AudioPluginInstance& instance, const Options& options, Failures& failures)
{
    // The module counts its window's refresh ticks; the copy the format loaded is the one asked.
    const auto library = options.bundle.getChildFile ("Contents").getChildFile (bundleArchitecture)
                             .getChildFile (options.bundle.getFileNameWithoutExtension() + ".so");
    void* module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    using Counter = long (*)();
    const auto counter = module != nullptr ? reinterpret_cast<Counter> (dlsym (module, "quillmothEditorRefreshTicks")) : nullptr;
    TickCounter ticks;
    if (counter != nullptr)
        ticks = [counter] { return counter(); };

    WindowLoadSettings settings;
    settings.seconds = options.loadSeconds;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    settings.bpm = options.bpm;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    instance.setNonRealtime (false);
    instance.prepareToPlay (options.sampleRate, options.blockSize);

    WindowLoadReport report;
    juce::String problem;
    if (! measureWindowLoad (instance, settings, ticks, report, problem))
        failures.add (problem);
    else
    {
        printField ("first open", juce::String (report.createMs, 1) + " ms to create, " + juce::String (report.attachMs, 1)
                                      + " ms to attach (" + juce::String (report.openCpuMs, 1) + " ms of the thread's CPU), first tick after "
                                      + juce::String (report.firstTickMs, 1) + " ms");
        printField ("later open", juce::String (report.reopenCreateMs, 1) + " ms to create, "
                                      + juce::String (report.reopenAttachMs, 1) + " ms to attach");
        printField ("window", juce::String (report.width) + "x" + juce::String (report.height));
        printField ("message load", juce::String (report.cpuPercent, 1) + " % of a core over "
                                        + juce::String (options.loadSeconds, 0) + " s");
        printField ("refresh", report.ticksPerSecond >= 0.0 ? juce::String (report.ticksPerSecond, 1) + " ticks/s"
                                                            : juce::String ("not counted by the module"));
        printField ("late blocks", juce::String (report.audioBlocksLate));
        printField ("load average", juce::String (report.loadAverage, 2) + " (one minute, whole machine)");
    }
    instance.releaseResources();
    if (module != nullptr)
        dlclose (module);
}

//==============================================================================
int runHost (const Options& options, Watchdog& watchdog)
{
    Failures failures;
    printField ("bundle", options.bundle.getFullPathName());
    if (! options.bundle.isDirectory() || ! options.bundle.hasFileExtension (".vst3"))
    {
        failures.add ("not a VST3 bundle folder (a folder named *.vst3): " + options.bundle.getFullPathName());
        return exitCheckFailed;
    }

    watchdog.setStage ("checking the module's exports");
    checkModuleExports (options.bundle, failures);

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    watchdog.setStage ("scanning the bundle");
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat scanner;
    scanner.findAllTypesForFile (found, options.bundle.getFullPathName());
    if (found.isEmpty())
    {
        failures.add ("no VST3 plug-in found in " + options.bundle.getFullPathName());
        return exitCheckFailed;
    }
    if (found.size() > 1)
        printField ("classes", juce::String (found.size()) + " plug-ins in the bundle; using the first");
    const auto description = *found.getFirst();

    auto createInstance = [&]
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, options.sampleRate, options.blockSize, error);
        if (instance == nullptr)
            failures.add ("cannot create the plug-in: " + (error.isEmpty() ? juce::String ("no reason given") : error));
        return instance;
    };

    watchdog.setStage ("creating the plug-in");
    auto instance = createInstance();
    if (instance == nullptr)
        return exitCheckFailed;

    describePlugin (description, *instance, options, failures);

    if (options.stateFile != juce::File())
    {
        watchdog.setStage ("restoring the state file");
        // A host reopening a project has told the tempo by then: the loops load rendered for it.
        renderSpan (*instance, options, options.blockSize);
        restoreStateFile (*instance, options.stateFile, failures);
        if (failures.any())
            return exitCheckFailed;
    }

    if (options.windowLoad)
    {
        watchdog.setStage ("measuring the window's load");
        reportWindowLoad (*instance, options, failures);
    }
    else
    {
        watchdog.setStage ("rendering");
        render (*instance, options, failures);
    }

    if (options.checkState)
        checkStateRoundTrip (*instance, createInstance, options, failures, watchdog);

    watchdog.setStage ("releasing the plug-in");
    instance.reset();
    return failures.any() ? exitCheckFailed : exitOk;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usageText;
        return args.isEmpty() ? exitUsage : exitOk;
    }

    Options options;
    if (const auto error = parseOptions (args, options); error.isNotEmpty())
    {
        std::cerr << "quillmoth_host: " << error << "\n" << usageText;
        return exitUsage;
    }

    Watchdog watchdog (options.timeoutSeconds);
    // The display must be there before the framework first connects to one.
    std::unique_ptr<VirtualDisplay> display;
    if (options.pngFile != juce::File() || options.windowLoad)
    {
        display = std::make_unique<VirtualDisplay>();
        if (! display->isReady())
        {
            std::cerr << "quillmoth_host: no window picture: " << display->problem() << std::endl;
            return exitNoDisplay;
        }
        VirtualDisplay::ignoreXErrors();
    }
    int result = exitOk;
    {
        // The host side needs a message thread; this one is it. Leaving the scope also unloads the
        // module, which the watchdog still covers.
        const juce::ScopedJuceInitialiser_GUI juce;
        result = runHost (options, watchdog);
        watchdog.setStage ("unloading the module");
    }
    std::cout << (result == exitOk ? "OK" : "FAILED") << std::endl;
    return result;
}
