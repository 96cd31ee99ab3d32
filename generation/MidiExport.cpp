/*
 * Turns the notes extracted from each lane into a MIDI file and a text report. Tempo and time
 * signature go into a conductor sequence, each lane's notes into a sequence of their own, and
 * buildMidiFile joins them. Notes arrive in seconds, so the conductor and the lane tracks must be
 * given the same bpm to play back in time.
 */
#include "generation/MidiExport.h"

#include <cmath>

int midiChannelForCategory (int category) noexcept
{
    return isDrumLaneType (category) ? 10 : 1;
}

juce::MidiMessageSequence buildConductorTrack (double bpm)
{
    juce::MidiMessageSequence conductor;
    // Microseconds per quarter note: 120 bpm gives 500000. The bpm must be above zero.
    auto tempo = juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm));
    tempo.setTimeStamp (0.0);
    conductor.addEvent (tempo);
    auto signature = juce::MidiMessage::timeSignatureMetaEvent (4, 4);
    signature.setTimeStamp (0.0);
    conductor.addEvent (signature);
    return conductor;
}

juce::MidiMessageSequence buildLaneTrack (int lane, int category, const std::vector<ExtractedNote>& notes, double bpm)
{
    juce::MidiMessageSequence track;
    auto name = juce::MidiMessage::textMetaEvent (3, juce::String ("QUILLMOTH ") + laneDisplayNames[lane]);
    name.setTimeStamp (0.0);
    track.addEvent (name);

    const int channel = midiChannelForCategory (category);
    // At 120 bpm this is 2 * 960 = 1920 ticks per second.
    const double ticksPerSecond = bpm / 60.0 * midiTicksPerQuarter;
    for (const auto& n : notes)
    {
        const auto on = std::llround (n.startSec * ticksPerSecond);
        // A note whose ends round to one tick still gets a length: 1.0 s to 1.0002 s at 120 bpm is
        // 1920 to 1921.
        const auto off = std::max (std::llround (n.endSec * ticksPerSecond), on + 1);
        const int number = std::clamp (n.note, 0, 127);
        track.addEvent (juce::MidiMessage::noteOn (channel, number, (juce::uint8) (n.velocity & 0xff)), (double) on);
        track.addEvent (juce::MidiMessage::noteOff (channel, number, (juce::uint8) 0), (double) off);
    }
    track.updateMatchedPairs();
    return track;
}

juce::MidiFile buildMidiFile (const juce::MidiMessageSequence& conductor,
                              const std::vector<juce::MidiMessageSequence>& laneTracks, bool singleLane)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (midiTicksPerQuarter);
    // With no track or several, singleLane has no effect and the conductor stays a separate first
    // track.
    if (singleLane && laneTracks.size() == 1)
    {
        auto merged = laneTracks.front();
        merged.addSequence (conductor, 0.0);
        merged.sort();
        merged.updateMatchedPairs();
        file.addTrack (merged);
        return file;
    }
    file.addTrack (conductor);
    for (const auto& track : laneTracks)
        file.addTrack (track);
    return file;
}

juce::String midiReportLine (int lane, const NoteExtractionStats& stats, int category, int steps, int notes)
{
    // Silence is reported as -100 dB by the extraction, so it prints as -inf.
    const juce::String peak = stats.peakDb <= -99.0f ? juce::String ("-inf") : juce::String (stats.peakDb, 1);
    return juce::String (laneDisplayNames[lane]) + ": audio " + juce::String (stats.durationSec, 1) + " s, peak " + peak
           + " dB, type " + juce::String (category) + ", steps " + juce::String (steps) + ", attacks "
           + juce::String (stats.attackCount) + ", notes " + juce::String (notes) + "\n";
}
