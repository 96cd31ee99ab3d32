/*
 * Builds the names and folders for saved and dragged files. The name builders work from their
 * arguments, except that dragged files also look at the disk and move to an unused name.
 */
#include "ui/editor/ExportNames.h"

#include "engine/LaneDefaults.h"

namespace ExportNames
{
namespace
{
// Indexed by channel, not by row, and needs laneCount entries because channelFilePart clamps to
// that range.
const char* const channelFileParts[] = { "KICK", "CLAP", "HI_HAT", "PERC_1", "PERC_2", "BASS", "SYNTH", "VOCAL", "TOP_LOOP" };

// An earlier file is kept: if loop.wav exists, the result is a numbered sibling such as loop
// (2).wav.
juce::File freshFile (const juce::File& f)
{
    return f.exists() ? f.getNonexistentSibling (true) : f;
}

juce::File draggedFolder (const char* name)
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quillmoth").getChildFile (name);
}
} // namespace

juce::String channelFilePart (int channel)
{
    return channelFileParts[juce::jlimit (0, laneCount - 1, channel)];
}

juce::String reportName (int channel)
{
    return channel >= 0 && channel < laneCount ? juce::String (laneDisplayNames[channel]) : juce::String ("ALL CHANNELS");
}

// Channel 3 ends in PERC_1.wav as audio and PERC_1_MIDI.mid as MIDI.
juce::String defaultExportName (int channel, bool wav)
{
    const juce::String base = channel < 0 ? juce::String ("VANTREL_ALL")
                                          : "QUILLMOTH_" + channelFilePart (channel) + (wav ? "" : "_MIDI");
    return base + (wav ? ".wav" : ".mid");
}

// Rows count from 1 in file names: row 0 labelled BASS gives 1_BASS.wav.
juce::File rowFile (const juce::File& folder, int row, const juce::String& namePart, const char* extension)
{
    return folder.getChildFile (juce::String (row + 1) + "_" + namePart + extension);
}

juce::String stamp (juce::Time time)
{
    // Resolves to one second, so two quick drags can share a stamp; freshFile then separates them.
    return time.formatted ("%Y%m%d_%H%M%S");
}

juce::File draggedLoopFile (const juce::File& folder, const juce::String& timeStamp, int row, const juce::String& namePart)
{
    return freshFile (folder.getChildFile ("QM_" + timeStamp + "_" + juce::String (row + 1) + "_" + namePart + ".wav"));
}

juce::File draggedMidiFile (const juce::File& folder, const juce::String& timeStamp, int channel)
{
    return freshFile (folder.getChildFile ("QM_" + timeStamp + "_" + channelFilePart (channel) + ".mid"));
}

juce::File draggedLoopsFolder() { return draggedFolder ("Dragged Loops"); }
juce::File draggedMidiFolder() { return draggedFolder ("Dragged MIDI"); }
} // namespace ExportNames
