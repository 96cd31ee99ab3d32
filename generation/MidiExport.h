#pragma once

#include "engine/LaneDefaults.h"
#include "generation/NoteExtraction.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Lane order of a MIDI export: KICK, BASS, HI-HAT, CLAP, PERC 1, PERC 2, SYNTH, VOCAL, TOP LOOP. */
constexpr std::array<int, laneCount> midiExportLaneOrder { 0, 5, 2, 1, 3, 4, 6, 7, 8 };
constexpr int midiTicksPerQuarter = 960;

/** MIDI channel of a lane's notes by its effective category: 10 for drum types, else 1. */
int midiChannelForCategory (int category) noexcept;

/** Tempo and 4/4 time signature at tick 0. */
juce::MidiMessageSequence buildConductorTrack (double bpm);

/** "QUILLMOTH <lane name>" at tick 0, then one paired note-on / note-off per note (at least one
    tick long) at the given tempo. */
juce::MidiMessageSequence buildLaneTrack (int lane, int category, const std::vector<ExtractedNote>& notes, double bpm);

/** Format 1 (conductor, then the lane tracks) for several lanes; for one lane a single track of
    its events followed by the conductor's, stably sorted by tick (write it as format 0). */
juce::MidiFile buildMidiFile (const juce::MidiMessageSequence& conductor,
                              const std::vector<juce::MidiMessageSequence>& laneTracks, bool singleLane);

/** One line of the export report, ending in a newline. */
juce::String midiReportLine (int lane, const NoteExtractionStats& stats, int category, int steps, int notes);
