#pragma once

// Audio files that tests write for themselves: WAV fixtures of any width, and files with lying
// headers, all inside a private temp folder that is removed afterwards.

#include <juce_audio_formats/juce_audio_formats.h>
#include <opusenc.h>

#include <cmath>
#include <unistd.h>
#include <vector>

namespace fixtures
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** A fresh folder under the temp directory, deleted with the object. */
class TempFolder
{
public:
    // The process id keeps test processes that CTest runs side by side out of each other's folders:
    // a free name alone could be picked by two of them at once.
    explicit TempFolder (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (prefix + "-" + juce::String ((juce::int64) ::getpid()), ""))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& relativePath) const
    {
        auto f = folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        return f;
    }

    const juce::File& root() const { return folder; }

private:
    juce::File folder;
};

inline juce::AudioBuffer<float> bufferOf (const std::vector<float>& left, const std::vector<float>* right = nullptr)
{
    juce::AudioBuffer<float> b (right != nullptr ? 2 : 1, (int) left.size());
    b.copyFrom (0, 0, left.data(), (int) left.size());
    if (right != nullptr)
        b.copyFrom (1, 0, right->data(), (int) right->size());
    return b;
}

/** Writes audio with one of the framework's writers. */
/** The framework's own text of a buffer's samples, as a saved state holds audio: planar floats. */
inline juce::String audioText (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        bytes.append (audio.getReadPointer (c), (size_t) audio.getNumSamples() * sizeof (float));
    return bytes.toBase64Encoding();
}

inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                        double rate, int bits)
{
    file.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream> (file);
    if (out->failedToOpen())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (out.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Writes an Ogg Opus file at 48 kHz (the framework has no Opus writer). */
inline bool writeOpus (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    int error = 0;
    auto* comments = ope_comments_create();
    auto* encoder = ope_encoder_create_file (file.getFullPathName().toRawUTF8(), comments, 48000, audio.getNumChannels(), 0, &error);
    ope_comments_destroy (comments);
    if (encoder == nullptr)
        return false;
    std::vector<float> interleaved ((size_t) (audio.getNumSamples() * audio.getNumChannels()));
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            interleaved[(size_t) (i * audio.getNumChannels() + ch)] = audio.getSample (ch, i);
    const bool ok = ope_encoder_write_float (encoder, interleaved.data(), audio.getNumSamples()) == OPE_OK
                    && ope_encoder_drain (encoder) == OPE_OK;
    ope_encoder_destroy (encoder);
    return ok;
}

/** Writes a WAV file; 32 bits means float samples. */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 24)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, audio, rate, bits);
}

inline bool writeWav (const juce::File& file, const std::vector<float>& mono, double rate, int bits = 24)
{
    return writeWav (file, bufferOf (mono), rate, bits);
}

/** A 16-bit PCM WAV header with any rate, channel count and data size, followed by
    payloadBytes zero bytes: a file whose header says what it likes. */
inline void writeWavHeader (const juce::File& file, juce::uint32 rate, int channels, juce::uint32 dataBytes,
                            size_t payloadBytes)
{
    juce::MemoryOutputStream m;
    m.write ("RIFF", 4); m.writeInt ((int) (36 + payloadBytes)); m.write ("WAVE", 4);
    m.write ("fmt ", 4); m.writeInt (16);
    m.writeShort (1); m.writeShort ((short) channels); m.writeInt ((int) rate);
    m.writeInt ((int) (rate * (juce::uint32) channels * 2)); m.writeShort ((short) (channels * 2)); m.writeShort (16);
    m.write ("data", 4); m.writeInt ((int) dataBytes);
    for (size_t i = 0; i < payloadBytes; ++i)
        m.writeByte (0);
    file.replaceWithData (m.getData(), m.getDataSize());
}

/** Keeps the first 'bytes' bytes of a file: a download that broke off. */
inline void truncateFile (const juce::File& file, size_t bytes)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    data.setSize (std::min (bytes, data.getSize()));
    file.replaceWithData (data.getData(), data.getSize());
}

/** Puts a cue chunk that claims 1.7 GB ahead of a WAV file's format chunk: a reader that
    allocates what a chunk claims before reading it would ask for all of it. */
inline bool insertHugeCueChunk (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return false;
    juce::MemoryOutputStream out;
    out.write (bytes.getData(), 12);
    out.write ("cue ", 4);
    out.writeInt (0x67676767);
    out.writeInt (1);
    out.write (static_cast<const char*> (bytes.getData()) + 12, bytes.getSize() - 12);
    return file.replaceWithData (out.getData(), out.getDataSize());
}

/** The byte offset at which a FLAC file's audio frames begin, after its metadata blocks. */
inline size_t flacAudioOffset (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    size_t at = 4;   // "fLaC"
    for (bool last = false; ! last && at + 4 <= data.getSize();)
    {
        last = (bytes[at] & 0x80) != 0;
        at += 4 + (((size_t) bytes[at + 1] << 16) | ((size_t) bytes[at + 2] << 8) | bytes[at + 3]);
    }
    return at;
}

/** A low sine that falls in pitch and dies away: a synthetic kick. */
inline std::vector<float> kick (double rate, double seconds = 0.5, float amplitude = 0.9f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / rate;
        phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
        x[i] = amplitude * (float) (std::sin (phase) * std::exp (-t / 0.1));
    }
    return x;
}

/** White noise that dies away with the given time constant: a hat or a shaker. */
inline std::vector<float> noiseBurst (double rate, double seconds, double decaySec, float amplitude = 0.5f)
{
    juce::Random random (5);
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-(double) i / rate / decaySec));
    return x;
}

/** A steady sine. */
inline std::vector<float> tone (double rate, double seconds, double hz, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / rate);
    return x;
}

/** A drum loop: a loud noise hit on every beat and a softer tick on every off-beat eighth, the
    whole pattern lateSec behind the grid. */
inline std::vector<float> drumLoop (double bpm, double seconds, double lateSec = 0.0, double sampleRate = 44100.0)
{
    std::vector<float> x ((size_t) (seconds * sampleRate), 0.0f);
    const auto hitOnBeat = fixtures::noiseBurst (sampleRate, 0.06, 0.015, 0.9f);
    const auto tick = fixtures::noiseBurst (sampleRate, 0.03, 0.006, 0.4f);
    const double eighth = 30.0 / bpm;

    for (int k = 0; (k * eighth + lateSec) * sampleRate < (double) x.size(); ++k)
    {
        const auto& hit = k % 2 == 0 ? hitOnBeat : tick;
        const auto start = (size_t) std::llround ((k * eighth + lateSec) * sampleRate);
        for (size_t i = 0; i < hit.size() && start + i < x.size(); ++i)
            x[start + i] += hit[i];
    }
    return x;
}

/** leading zeros, then the signal. */
inline std::vector<float> afterSilence (double rate, double silenceSec, std::vector<float> x)
{
    x.insert (x.begin(), (size_t) std::llround (silenceSec * rate), 0.0f);
    return x;
}
/** Index of the first sample whose magnitude reaches the level, or -1. */
inline int firstAbove (const juce::AudioBuffer<float>& b, float level)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (std::abs (b.getSample (ch, i)) >= level)
                return i;
    return -1;
}
} // namespace fixtures
