#pragma once

#include <juce_core/juce_core.h>

/** Names and folders of the files the window writes: exports, stems, dragged and copied loops. */
namespace ExportNames
{
/** A channel's name in file names ("HI_HAT"); an index above 8 reads as the last channel. */
juce::String channelFilePart (int channel);
/** A channel's name in notices ("HI-HAT"), "ALL CHANNELS" for -1. */
juce::String reportName (int channel);

/** The file name a save dialog proposes: "VANTREL_ALL.wav", "QUILLMOTH_HI_HAT_MIDI.mid". */
juce::String defaultExportName (int channel, bool wav);
/** The file of row r (0..8) in a stems or MIDI set: "3_HI_HAT.wav", from the row's file-name part. */
juce::File rowFile (const juce::File& folder, int row, const juce::String& namePart, const char* extension);

/** The time stamp of dragged files: local time as "20261217_113000". */
juce::String stamp (juce::Time time);
/** "QM_<stamp>_<row + 1>_<name part>.wav" in the folder, or a numbered sibling when that exists, so
    a second drag within the same second never overwrites a file the host may still be reading. */
juce::File draggedLoopFile (const juce::File& folder, const juce::String& stamp, int row, const juce::String& namePart);
/** "QM_<stamp>_<channel>.mid" in the folder, numbered like the loops when it exists. */
juce::File draggedMidiFile (const juce::File& folder, const juce::String& stamp, int channel);

/** Music/Quillmoth/Dragged Loops and Dragged MIDI. */
juce::File draggedLoopsFolder();
juce::File draggedMidiFolder();
} // namespace ExportNames
