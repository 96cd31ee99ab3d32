#include "engine/VantrelAudioProcessor.h"

#include "generation/ExportTempo.h"
#include "generation/MidiExport.h"
#include "generation/NoteExtraction.h"
#include "generation/OfflineRenderer.h"
#include "library/AudioFileOpening.h"
#include "library/SafeFileAccess.h"

namespace
{
constexpr int wavBitsPerSample = 24;

/** Replaces the target with a complete new file, or leaves it as it was. A folder, FIFO or
    device in the target's place is never replaced. */
bool replaceExportTarget (const juce::File& target, const juce::MemoryBlock& data)
{
    if (target.exists() && ! isRegularFile (target))
        return false;
    return replaceFileAtomically (target, data.getData(), data.getSize());
}

bool encodeWav (const juce::AudioBuffer<float>& audio, juce::MemoryBlock& encoded)
{
    auto stream = std::make_unique<juce::MemoryOutputStream> (encoded, false);
    stream->preallocate ((size_t) audio.getNumSamples() * 2 * (wavBitsPerSample / 8) + 1024);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), exportSampleRate, 2, wavBitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();   // the writer owns it now
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    writer.reset();     // finishes the header
    return written;
}
} // namespace

/** Renders one lane (0..8) or the mix (-1) into out (2 channels, cleared first), with everything
    the user hears, or raw: every lane at unity through its shaper and EQ only. Writes the tempo
    used and, for one lane, its effective category when those pointers are given; appends one-shot
    hit times (seconds) to hitTimes. False, with nothing written, for any other lane index.
    Changes nothing in the processor. */
bool VantrelAudioProcessor::renderOffline (int lane, bool raw, juce::AudioBuffer<float>& out, double* outBpm,
                                           int* outCategory, std::vector<double>* hitTimes)
{
    if (lane < -1 || lane >= laneCount)
        return false;

    OfflineRenderInput input;
    input.stepCount = grooveSettings.stepCount();
    input.masterGain = grooveSettings.masterGain();
    input.bpm = exportTempo (hostBpm.load());
    input.swing = grooveSettings.swing();
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        for (int m = 0; m < laneCount; ++m)
        {
            input.lanes[(size_t) m] = LaneView::fromLane (laneStore.lanes[(size_t) m], m);
            input.lanes[(size_t) m].fxSlots[fxStereo] = stereoSlotFromHostParameters (m);
        }
    }

    if (outBpm != nullptr)
        *outBpm = input.bpm;
    if (lane >= 0 && outCategory != nullptr)
        *outCategory = input.lanes[(size_t) lane].effectiveCategory;

    renderOfflineLanes (input, lane, raw, out, hitTimes);
    return true;
}

/** Writes the render of the mix (-1) or one lane as a 24-bit stereo WAV file; the old file is
    replaced only by a complete new one. False when nothing was written. */
bool VantrelAudioProcessor::exportWav (const juce::File& target, int lane)
{
    juce::AudioBuffer<float> audio;
    if (! renderOffline (lane, false, audio, nullptr, nullptr))
        return false;

    juce::MemoryBlock encoded;
    return encodeWav (audio, encoded) && replaceExportTarget (target, encoded);
}

/** Writes the notes extracted from each lane's raw render as a Standard MIDI File: format 1 with
    a conductor and nine lane tracks for all lanes (-1), format 0 for one lane. False, without
    touching the target, when no lane yields a note or the write fails. noteCount and report (one
    line per lane) are filled when given. */
bool VantrelAudioProcessor::exportMidi (const juce::File& target, int lane, int* noteCount, juce::String* report)
{
    if (noteCount != nullptr)
        *noteCount = 0;
    if (report != nullptr)
        report->clear();
    if (lane < -1 || lane >= laneCount)
        return false;

    const double bpm = exportTempo (hostBpm.load());
    int total = 0;
    std::vector<juce::MidiMessageSequence> tracks;
    juce::AudioBuffer<float> audio;
    std::vector<float> mono;
    for (int m : midiExportLaneOrder)
    {
        if (lane >= 0 && m != lane)
            continue;

        std::vector<double> hits;
        int category = m;
        renderOffline (m, true, audio, nullptr, &category, &hits);
        mono.resize ((size_t) audio.getNumSamples());
        const float* left = audio.getReadPointer (0);
        const float* right = audio.getReadPointer (1);
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;

        NoteExtractionStats stats;
        const auto notes = extractNotes (mono, exportSampleRate, category, hits, bpm, &stats);
        total += (int) notes.size();
        if (noteCount != nullptr)
            *noteCount = total;
        if (report != nullptr)
            *report += midiReportLine (m, stats, category, (int) hits.size(), (int) notes.size());
        tracks.push_back (buildLaneTrack (m, category, notes, bpm));
    }

    if (total == 0)
        return false;

    const bool singleLane = lane >= 0;
    const auto file = buildMidiFile (buildConductorTrack (bpm), tracks, singleLane);
    juce::MemoryBlock encoded;
    {
        juce::MemoryOutputStream stream (encoded, false);
        if (! file.writeTo (stream, singleLane ? 0 : 1))
            return false;
    }
    return replaceExportTarget (target, encoded);
}
