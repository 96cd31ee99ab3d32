/*
 * Plays a plug-in instance block by block and reports on what comes out. render sends a scheduled
 * note pattern, checks that each block's MIDI comes back unchanged, gathers level figures and can
 * write a WAV, keeping real time when the editor is open. renderSpan goes through the same
 * prepare, process and release cycle without notes and returns the samples. Both lend the instance
 * a play head that lives on their own stack, so it has to be detached before they return.
 */
#include "host/PluginRender.h"

#include "host/PluginChecks.h"
#include "host/RunningPlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
/** A note pattern over the render: one short note per beat, up to sixteen beats. */
juce::MidiBuffer scheduledNotes (const Options& options, int64_t totalSamples)
{
    juce::MidiBuffer notes;
    // At 44100 Hz and 120 BPM a beat lasts 22050 samples.
    const double samplesPerBeat = options.sampleRate * 60.0 / options.bpm;
    for (int beat = 0; beat < 16; ++beat)
    {
        // Worked out from the beat number each time, so rounding errors do not add up over the
        // pattern.
        const auto on = (int64_t) std::llround (beat * samplesPerBeat);
        const auto off = (int64_t) std::llround ((beat + 0.5) * samplesPerBeat);
        // A note is left out whole when its end does not fit, so none is left hanging. In a
        // default render of 88200 samples beat 3 ends at 77175 and is kept; beat 4 would end at
        // 99225 and stops the loop. MidiBuffer positions are ints, hence the second limit.
        if (off >= totalSamples || off > std::numeric_limits<int>::max())
            break;
        // Pitches cycle through 36, 39, 42 and 45, channels alternate between 1 and 2, and
        // velocity climbs from 64 to at most 124, inside the MIDI limit of 127.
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
    // With start 22016 and length 512, a note at sample 22050 lands at 34 in the block.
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
    // Walks both buffers in step, so a changed order counts as a difference too.
    auto a = sent.begin(), b = received.begin();
    for (; a != sent.end() && b != received.end(); ++a, ++b)
    {
        const auto x = *a, y = *b;
        // The sizes are compared before memcmp, which therefore never reads past the shorter
        // message.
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
    // FileOutputStream continues at the end of an existing file, so an old render is removed
    // first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        failures.add ("cannot write " + file.getFullPathName());
        return nullptr;
    }
    // The writer takes over the stream only when creation succeeds; until then the unique_ptr
    // keeps it and frees it on failure.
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
    // Counted over all channels: two seconds of stereo at 44100 Hz give 176400.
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
                // A single NaN would spoil the sum for the rest of the render, so such values are
                // kept out of peak and sum but still counted in samples.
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
} // namespace

juce::String decibels (double gain)
{
    // Zero has no finite level in decibels, so it gets a word instead. A gain of 0.5 gives "-6.0
    // dBFS".
    return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dBFS" : "silent";
}

void render (juce::AudioPluginInstance& instance, const Options& options, Failures& failures)
{
    const auto totalSamples = (int64_t) std::llround (options.seconds * options.sampleRate);
    const int outputChannels = instance.getTotalNumOutputChannels();
    // processBlock reads its inputs from and writes its outputs to the same buffer, so it needs
    // the larger of the two counts.
    const int channels = std::max (instance.getTotalNumInputChannels(), outputChannels);
    if (outputChannels < 1)
    {
        failures.add ("the plug-in has no output channel to render");
        return;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    // A default File means no WAV was asked for. Opening it before the play head is attached and
    // the plug-in prepared means a bad path can return with nothing to undo.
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
        // A missing editor is recorded as a failure, but the render goes on without real-time
        // pacing.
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
    // Taken after the editor has opened, so the time spent opening it does not make the first
    // blocks late.
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int64_t position = 0; position < totalSamples; position += options.blockSize)
    {
        if (editor != nullptr)
        {
            // Derived from the position, not from the previous block, so one slow block does not
            // delay all later ones. Position 44100 at 44100 Hz is due after 1000 ms.
            const double due = started + 1000.0 * (double) position / options.sampleRate;
            while (juce::Time::getMillisecondCounterHiRes() < due)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        const int length = (int) std::min<int64_t> (options.blockSize, totalSamples - position);
        // A view onto buffer's memory, not a copy, which lets the last block be shorter: 88200
        // samples in blocks of 512 end with one of 136.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, length);
        block.clear();

        const auto sent = eventsInBlock (notes, (int) position, length);
        // The plug-in may rewrite the buffer it is given, so sent stays behind for the comparison.
        auto midi = sent;
        instance.processBlock (block, midi);
        notesSent += sent.getNumEvents();

        // Only the first difference is kept; later ones would mostly repeat it.
        if (midiFault.isEmpty())
            if (const auto difference = midiDifference (sent, midi); difference.isNotEmpty())
                midiFault = "MIDI changed in the block at sample " + juce::String (position) + ": " + difference;

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            // Has to run before the zeroing below, or non-finite samples would never be counted.
            stats.add (block.getReadPointer (ch), length);
            silenceNonFinite (block.getWritePointer (ch), length);
        }

        if (writer != nullptr)
        {
            // A mono plug-in has its one channel written to both sides. Channels past the second
            // stay out of the file but do count in the figures.
            const float* stereo[] = { block.getReadPointer (0), block.getReadPointer (std::min (1, outputChannels - 1)) };
            if (! writer->writeFromFloatArrays (stereo, 2, length))
            {
                failures.add ("writing " + options.outFile.getFullPathName() + " failed");
                // Dropping the writer reports the error once and lets the remaining blocks render
                // without it.
                writer.reset();
            }
        }
        playHead.advance (length);
    }

    if (editor != nullptr)
    {
        // Needs the editor still on screen, so the picture comes before the editor is taken down.
        if (options.pngFile != juce::File())
            saveWindowPicture (*editor, options.pngFile, failures);
        // The processor must forget its active editor before the object is destroyed.
        instance.editorBeingDeleted (editor.get());
        editor.reset();
    }
    instance.releaseResources();
    instance.setPlayHead (nullptr);
    // Destroying the writer completes the WAV header and closes the file.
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

// Sets neither the non-realtime flag nor any failure, and keeps the whole result in memory, so
// totalSamples must fit an int.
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
        // Empty for each block: the output is only what the instance plays without incoming notes.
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
