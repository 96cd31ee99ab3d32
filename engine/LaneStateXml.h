#pragma once

#include "engine/LaneState.h"
#include "engine/StateBlob.h"
#include "engine/StateBlobWriter.h"
#include "engine/VantrelAudioProcessor.h"

#include <juce_core/juce_core.h>
#include <memory>

/** What the writer may still spend on audio text; blocks past it are left out (and logged). */
struct AudioTextBudget
{
    juce::int64 remaining;
    juce::StringArray skipped;   // one line per block left out
    juce::StringArray folded = {};   // one line per edit log too long to save as a log

    /** Takes a block of that many samples from the budget; false when it no longer fits. */
    bool take (juce::int64 samples, const juce::String& what);
};

/** The saved form of one lane: a TUNE element with its shaper, effects, EQ bands and, when
    there are any, its edited audio and edit log. stereo is the STEREO slot of the host parameters.
    The audio attributes are given to blob, which writes their text. */
std::unique_ptr<juce::XmlElement> writeLaneElement (const LaneState& lane, int laneIndex, const FxSlot& stereo,
                                                    AudioTextBudget& budget, StateBlobWriter& blob);

/** Applies the tuning target, EQ, shaper, effects and automatic transpose of a TUNE element to a
    lane: the part that comes before its fades. Bumps the EQ and shaper counters. */
void readLaneSound (LaneState& lane, int laneIndex, const juce::XmlElement& tune);

/** Applies the rest of a TUNE element: fades, trims, search mode, category, repeat and, from
    stateVersion 14, the mix, flags, steps, pump, edited audio and edit log (whose long audio texts
    are in audio). The slip and the replay of a loaded log are the caller's: readLaneSlip and
    replayLoadedEditLog. */
void readLaneRest (LaneState& lane, int laneIndex, const juce::XmlElement& tune, int stateVersion,
                   StateBlob::TakenAudio& audio);

/** Applies a saved slip to the lane's audio, rotating it (round for loops unless slipNoWrap).
    Nothing happens without audio or for a slip of zero. */
void readLaneSlip (LaneState& lane, const juce::XmlElement& tune);

/** A loop lane with a loaded log rebuilds its played audio from its render; throws only before
    anything changed. */
void replayLoadedEditLog (LaneState& lane);

/** The role a TUNE element's sample was prepared for when it was not the lane's own; none when the
    element names none or a category outside the codes. */
std::optional<VantrelAudioProcessor::SampleRole> readPreparedRole (const juce::XmlElement& tune);

/** The loaded edit log of an EDIT_LOG element, ops of type 0 or less dropped. */
std::vector<EditOp> readEditLog (const juce::XmlElement& log, StateBlob::TakenAudio& audio, int laneIndex);
