// Loading and preparing samples, and the audio category decision of indexed files.
#include "support/BenchHome.h"
#include "engine/VantrelAudioProcessor.h"
#include "library/AudioFileOpening.h"
#include "library/CategoryDecision.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Times two separate paths over generated WAV files: loadPreparedSample on a processor, with and
// without a cached result and with headers that lie, and analyseFileCategory called directly. The
// fixture functions write their files into the bench home. The loop and the kick are made once and
// reused by name, while the lying files are rewritten on each call. Random input has a fixed seed,
// so loops with different names hold the same audio.
constexpr double rate = 44100.0;
constexpr double twoPi = 6.283185307179586476925286766559;

juce::File benchFolder()
{
    const auto& home = BenchHome::get();
    return home.folder;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream opens an existing file at its end, so the old file must go or the new WAV
    // would be appended to it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Four bars at 124 BPM, stereo: noise hits on the eighths over a low tone. */
juce::File fourBarLoop (const juce::String& name)
{
    const auto file = benchFolder().getChildFile (name);
    if (file.existsAsFile())
        return file;

    // 16 beats of 60 / 124 s at 44.1 kHz come to 341,419 frames. An eighth is cut down to 10,669,
    // so 32 of them end 11 frames before the loop does.
    const int frames = (int) std::llround (4 * 4 * 60.0 / 124.0 * rate);
    const int eighth = (int) (30.0 / 124.0 * rate);
    juce::Random random (9);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const int sinceHit = i % eighth;
        // The noise decays with a time constant of 441 samples, or 10 ms, and is almost gone well
        // before the next eighth.
        const float hit = (float) ((random.nextDouble() * 2.0 - 1.0) * std::exp (-sinceHit / (0.01 * rate)));
        const float low = 0.3f * (float) std::sin (twoPi * 55.0 * i / rate);
        // Both channels share the same noise and tone and differ only in the level of the hit. The
        // sum stays within 0.8, so nothing clips.
        audio.setSample (0, i, 0.5f * hit + low);
        audio.setSample (1, i, 0.4f * hit + low);
    }
    writeWav (file, audio);
    return file;
}

juce::File kickOneShot()
{
    const auto file = benchFolder().getChildFile ("One Shots/Sample 01.wav");
    if (file.existsAsFile())
        return file;

    juce::AudioBuffer<float> audio (2, (int) (0.5 * rate));
    double phase = 0.0;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The pitch falls from 150 Hz towards 50 Hz and is near 87 Hz after 30 ms. The phase is
        // summed sample by sample because the frequency changes all the time.
        phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
        const auto x = (float) (0.9 * std::sin (phase) * std::exp (-t / 0.1));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }
    writeWav (file, audio);
    return file;
}

/** A 100-byte WAV claiming 2,000,000,000 Hz, or 44.1 kHz with a 4 GB data chunk. */
juce::File lyingWav (const juce::String& name, int sampleRate)
{
    const auto file = benchFolder().getChildFile (name);
    juce::MemoryOutputStream m;
    // The RIFF size is honest: 92 is the 100-byte file less the first 8 bytes. JUCE's writeInt and
    // writeShort are little-endian, as WAV needs.
    m.write ("RIFF", 4); m.writeInt (92); m.write ("WAVE", 4);
    m.write ("fmt ", 4); m.writeInt (16);
    m.writeShort (1); m.writeShort (2); m.writeInt (sampleRate); m.writeInt (0); m.writeShort (4); m.writeShort (16);
    // Claims 4,294,967,280 bytes of audio in both variants, so they differ only in the sample
    // rate. In truth 56 zero bytes follow the 44-byte header.
    m.write ("data", 4); m.writeInt ((int) 0xfffffff0u);
    while (m.getDataSize() < 100)
        m.writeByte (0);
    file.replaceWithData (m.getData(), m.getDataSize());
    return file;
}

/** Each iteration asks at another whole host tempo, so the cache never holds the key. */
void loadCold (benchmark::State& state, int lane)
{
    // The fixture comes before the processor because it calls BenchHome::get, which puts the
    // private home in place.
    const auto file = fourBarLoop ("Loops/Drum Loop 124bpm.wav");
    VantrelAudioProcessor processor;
    int tempo = 0;
    for (auto _ : state)
    {
        // Runs through 60 to 200 BPM and wraps: pass 0 asks for 60, pass 140 for 200 and pass 141
        // for 60 again.
        processor.hostBpm = 60.0 + (tempo++ % 141);
        auto sample = processor.loadPreparedSample (lane, file);
        if (sample == nullptr)
            state.SkipWithError ("load failed");
        benchmark::DoNotOptimize (sample);
    }
}

void BM_LoadFourBarLoopCold (benchmark::State& state) { loadCold (state, 8); }
// The same file and tempos as above; only the lane differs, so the gap between the two is due to
// the lane.
void BM_LoadFourBarLoopColdWithKey (benchmark::State& state) { loadCold (state, 5); }

void BM_LoadFourBarLoopCached (benchmark::State& state)
{
    const auto file = fourBarLoop ("Loops/Drum Loop 124bpm.wav");
    VantrelAudioProcessor processor;
    // This first load fills the cache. Lane, file and tempo then stay the same, so the timed calls
    // ask for the same sample again.
    processor.loadPreparedSample (8, file);
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.loadPreparedSample (8, file));
}

void BM_RejectLyingHeader (benchmark::State& state)
{
    const auto file = lyingWav (state.range (0) == 0 ? "Absurd rate.wav" : "Absurd length.wav",
                                state.range (0) == 0 ? 2000000000 : 44100);
    VantrelAudioProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.loadPreparedSample (3, file));
}

void analyse (benchmark::State& state, const juce::File& file, bool isLoop)
{
    // The formats are registered once, outside the timing. No processor takes part, so its sample
    // cache cannot shorten the work.
    juce::AudioFormatManager formats;
    registerSampleFormats (formats);
    for (auto _ : state)
        benchmark::DoNotOptimize (analyseFileCategory (formats, file, isLoop));
}

void BM_AnalyseOneShot (benchmark::State& state) { analyse (state, kickOneShot(), false); }
void BM_AnalyseNamedLoop (benchmark::State& state) { analyse (state, fourBarLoop ("Loops/Kick Loop 124bpm.wav"), true); }
// The audio is identical to that of BM_AnalyseNamedLoop, so a difference in time comes from the
// file name alone.
void BM_AnalyseUnnamedLoop (benchmark::State& state) { analyse (state, fourBarLoop ("Loops/Take 124.wav"), true); }
} // namespace

BENCHMARK (BM_LoadFourBarLoopCold)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadFourBarLoopColdWithKey)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadFourBarLoopCached)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RejectLyingHeader)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AnalyseOneShot)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnalyseNamedLoop)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AnalyseUnnamedLoop)->Unit (benchmark::kMillisecond);
