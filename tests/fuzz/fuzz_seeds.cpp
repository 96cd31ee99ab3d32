// Writes the fuzz targets' seed corpora, one folder per target, from files the plug-in writes
// itself: saved states (fresh, every lane setting moved, edited audio and an edit log with a clip,
// an older version), library lists, an index cache, short audio files of every format it reads,
// and update documents as the server publishes them.
//
//   fuzz_seeds <folder>
#include "FuzzSupport.h"

#include "engine/VantrelAudioProcessor.h"
#include "engine/EditOp.h"
#include "library/IndexCacheFile.h"
#include "library/LibraryListFile.h"
#include "support/AudioFixtures.h"
#include "ui/controls/QuillmothUpdate.h"

#include <iostream>

namespace
{
constexpr double seedRate = 8000.0;   // low, so the seeds stay a few kilobytes

// Creates the target's folder on first use and replaces a seed left by an earlier run. A failed
// write aborts, so an incomplete corpus cannot pass for a finished one.
void writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::abort();
}

juce::MemoryBlock stateOf (VantrelAudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The decay restarts every 1000 samples, which is 0.125 s at seedRate, so 0.25 s gives 2000
// samples with two clicks. The sine runs on across the restarts, and adding c shifts its phase by
// one radian per channel, so stereo channels differ.
juce::AudioBuffer<float> clicks (int channels, double seconds)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * seedRate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) (0.6 * std::exp (-0.01 * (i % 1000)) * std::sin (0.3 * i + c)));
    return audio;
}

/** A processor with every lane setting moved, edited audio on a one-shot and a logged paste on a loop. */
void writeStates (const juce::File& folder)
{
    // Saved before any setter is called, so this seed holds the state of an untouched processor.
    VantrelAudioProcessor fresh;
    const auto freshState = stateOf (fresh);
    writeSeed (folder, "fresh.state", freshState.getData(), freshState.getSize());

    VantrelAudioProcessor p;
    const auto pack = fuzzing::home().getChildFile ("Seed Pack");
    fixtures::writeWav (pack.getChildFile ("Seed Kick.wav"), clicks (1, 0.2), seedRate);
    p.addPack (pack, true);
    // Lane 0 gets a mono one-shot and lane 5 a stereo loop. They must be installed before the
    // edits below, which work on these two lanes.
    for (int lane : { 0, 5 })
    {
        VantrelAudioProcessor::PreparedSample sample;
        sample.buffer = std::make_shared<juce::AudioBuffer<float>> (clicks (lane == 0 ? 1 : 2, 0.25));
        sample.sampleRate = seedRate;
        sample.isLoop = lane == 5;
        sample.fileName = "seed.wav";
        p.installPreparedSampleForTesting (lane, sample);
    }
    p.setRangeGain (0, 0.1f, 0.4f, -6.0f);
    // The copy has to come first, so that there is a clip to paste.
    p.editClip (5, clipCopy, 0.0f, 0.25f, 0.0f);
    p.editClip (5, clipPaste, 0.5f, 0.5f, 0.5f);
    p.setRowOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    p.setSwing (0.3f);
    p.setStepCount (16);
    for (int lane = 0; lane < laneCount; ++lane)
    {
        p.setLaneVolume (lane, 0.5f);
        p.setLanePan (lane, -0.25f);
        // Mutes the even lanes only, so the state holds both values.
        p.setLaneMute (lane, lane % 2 == 0);
        p.setLaneStep (lane, 3, true);
        p.setLaneStepVelocity (lane, 3, 90);
        p.setLaneEqEnabled (lane, true);
        p.setLaneEqBandValues (lane, 2, 900.0f, -4.0f, 2.0f, 0);
        p.setLanePump (lane, { true, 0.5f, 0.3f, 2, 0 });
        TransientShaperSettings shaper;
        shaper.on = true;
        shaper.a[1] = 0.4f;
        p.setLaneTransientShaper (lane, shaper);
        for (int module = 0; module < fxModuleCount; ++module)
        {
            // Starts from the lane's current slot and changes only its switch, so the other slot
            // values stay as they are.
            auto slot = p.getLaneFxSlot (lane, module);
            slot.on = true;
            p.setLaneFxSlot (lane, module, slot);
        }
    }
    const auto edited = stateOf (p);
    writeSeed (folder, "edited.state", edited.getData(), edited.getSize());

    // Rewrites only the version number: older.state has the content and layout of edited.state,
    // marked as version 13. If the state does not decode as XML, this seed is left out.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (edited.getData(), (int) edited.getSize()))
    {
        xml->setAttribute ("stateVersion", 13);
        juce::MemoryBlock older;
        juce::AudioProcessor::copyXmlToBinary (*xml, older);
        writeSeed (folder, "older.state", older.getData(), older.getSize());
    }
}

void writeLibraryLists (const juce::File& folder)
{
    // One list is empty. The other has a pack path with an ampersand, which has to be escaped in
    // XML and restored on reading.
    for (const auto& [name, list] : { std::pair<const char*, LibraryList> { "empty.xml", {} },
                                      { "packs.xml", { { "/home/user/Packs/Drums", "/home/user/Packs/Vox & Keys" },
                                                       { "/home/user/Old Pack" } } } })
    {
        const auto text = LibraryListFile::toText (list);
        writeSeed (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}

void writeIndexCache (const juce::File& folder)
{
    // The entries include a negative number and values too large for 32 bits, so the text form
    // must carry sign and full width.
    IndexCacheMap entries;
    entries["/home/user/Packs/Drums/Kick 01.wav"] = { 44144, 1700000000000, 0, false };
    entries["/home/user/Packs/Drums/Loops/Top 124 Loop.flac"] = { 812345, 1700000001234, 9, true };
    entries["/home/user/Packs/Keys/Chords Am 120.ogg"] = { 99, -5, 6, true };
    const auto text = IndexCacheFile::toText (entries);
    writeSeed (folder, "cache.txt", text.data(), text.size());
}

/** The audio target's input: a byte that picks the extension (its index in the target's list), then the file. */
void writeAudioFiles (const juce::File& folder)
{
    const auto scratch = fuzzing::home().getChildFile ("audio seeds");
    scratch.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto shortHit = clicks (1, 0.25);
    const auto loop = clicks (2, 2.0);

    // The numbers must follow the order of the extensions array in the audio target, which takes
    // the first byte modulo 10: 3 selects .flac and 6 selects .opus. Reordering that array changes
    // what these seeds test. In aiff-as.wav the number is 0 on purpose, giving AIFF content a .wav
    // name. All numbers are below 0x80, so each seed has the target's analysis flag off.
    const struct { const char* name; uint8_t extension; std::function<bool (const juce::File&)> write; } seeds[] = {
        { "hit16.wav", 0, [&] (const juce::File& f) { return fixtures::writeAudio (wav, f, shortHit, seedRate, 16); } },
        { "loop24.wav", 0, [&] (const juce::File& f) { return fixtures::writeAudio (wav, f, loop, seedRate, 24); } },
        { "hitfloat.wav", 0, [&] (const juce::File& f) { return fixtures::writeAudio (wav, f, shortHit, seedRate, 32); } },
        { "hit.aiff", 2, [&] (const juce::File& f) { return fixtures::writeAudio (aiff, f, shortHit, seedRate, 16); } },
        { "hit.flac", 3, [&] (const juce::File& f) { return fixtures::writeAudio (flac, f, shortHit, seedRate, 16); } },
        { "hit.ogg", 4, [&] (const juce::File& f) { return fixtures::writeAudio (ogg, f, clicks (1, 0.25), 44100.0, 0); } },
        { "hit.opus", 6, [&] (const juce::File& f) { return fixtures::writeOpus (f, clicks (1, 0.1)); } },
        { "aiff-as.wav", 0, [&] (const juce::File& f) { return fixtures::writeAudio (aiff, f, shortHit, seedRate, 16); } },
        { "hugecue.wav", 0, [&] (const juce::File& f) { return fixtures::writeAudio (wav, f, shortHit, seedRate, 16) && fixtures::insertHugeCueChunk (f); } },
    };
    for (const auto& seed : seeds)
    {
        const auto file = scratch.getChildFile (seed.name);
        juce::MemoryBlock bytes;
        if (! seed.write (file) || ! file.loadFileAsData (bytes))
            std::abort();
        // The target reads the first byte as its choice and writes the rest to a file, so the
        // audio bytes must follow directly, with no length in between.
        juce::MemoryOutputStream input;
        input.writeByte ((char) seed.extension);
        input << bytes;
        writeSeed (folder, seed.name, input.getData(), input.getDataSize());
    }
}
/** Update documents: a newer and an older release, plain http and shell-laden addresses, numbers,
    a long title, nesting at and past the limit, and a document that is not an object. */
void writeUpdateDocuments (const juce::File& folder)
{
    const auto current = QuillmothUpdate::currentVersion();
    // The enclosing object counts as a level too: depth 7 puts seven arrays inside it, eight
    // levels in all, hence the name nested-8.json.
    const auto nested = [] (int depth) {
        return R"({"version":"9.0","tree":)" + juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth) + "}";
    };
    // Raw strings keep the backslashes, so escapes.json reaches the parser with its escapes
    // undecoded and its version reads as 1.2 only after parsing. same.json takes this build's
    // version, the case where neither side is newer. The long title comes to 4000 characters.
    const std::pair<const char*, juce::String> documents[] = {
        { "newer.json", R"({"version":"9.1.0","url":"https://quillmoth.example/download?v=9.1.0","title":"Quillmoth 9.1"})" },
        { "older.json", R"({"version":"0.1","url":"https://quillmoth.example/old"})" },
        { "same.json", "{\"version\":\"" + current + "\",\"url\":\"https://quillmoth.example/\"}" },
        { "http.json", R"({"version":"10","url":"http://quillmoth.example/dl"})" },
        { "shell.json", R"json({"version":"10.0.0.1","url":"https://a.example/$(touch x)`id`"})json" },
        { "numbers.json", R"({"version":1.5,"url":7})" },
        { "escapes.json", R"({"version":"\u0031.\u0032","url":"https:\/\/a.example\/d\u00e9"})" },
        { "long-title.json", R"({"version":"2.0","url":"https://a.example/","title":")" + juce::String::repeatedString ("Quillmoth ", 400) + "\"}" },
        { "nested-8.json", nested (7) },
        { "nested-9.json", nested (8) },
        { "array.json", R"(["9.9.9","https://a.example/"])" },
    };
    for (const auto& [name, text] : documents)
        writeSeed (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    // The second test runs only when there is exactly one argument, so argv[1] exists. Asking for
    // help returns 0, a wrong argument count 2.
    if (argc != 2 || std::strcmp (argv[1], "--help") == 0)
    {
        std::cout << "usage: fuzz_seeds <folder>\nWrites the seed corpus of every fuzz target into <folder>/<target>.\n";
        return argc == 2 ? 0 : 2;
    }
    // Must run before any processor is created or home() is used: it starts the framework and
    // moves HOME to a private folder, keeping the user's own files out of it.
    fuzzing::setUpProcess();
    // A relative folder is taken from the working directory, which the change of HOME does not
    // affect; an absolute path is used as it is.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[1])));
    writeStates (out.getChildFile ("fuzz_state"));
    writeLibraryLists (out.getChildFile ("fuzz_library_list"));
    writeIndexCache (out.getChildFile ("fuzz_index_cache"));
    writeAudioFiles (out.getChildFile ("fuzz_audio_file"));
    writeUpdateDocuments (out.getChildFile ("fuzz_update_document"));
    // Comes after the last writer, because the seed pack and the audio scratch files live there.
    fuzzing::home().deleteRecursively();
    std::cout << "Wrote the seed corpora to " << out.getFullPathName() << "\n";
    return 0;
}
