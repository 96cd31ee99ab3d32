#pragma once

#include "generation/OnsetSearch.h"

#include <cstdint>
#include <vector>

/** One note taken from a lane's rendered audio. */
struct ExtractedNote
{
    double startSec = 0.0;   // from the first sample of the render
    double endSec = 0.0;     // always after startSec in a result
    int32_t note = 0;        // MIDI note 0..127
    int32_t velocity = 0;    // 1..127
};

/** Facts about the extracted signal, for the export's report. */
struct NoteExtractionStats
{
    float peakDb = -100.0f;
    double durationSec = 0.0;
    int32_t attackCount = 0;   // onsets after merging with the trigger times; untouched when none were looked for
};

/** Drum lane types (KICK, CLAP, HI-HAT, PERC, PERC 2, TOP LOOP, SNARE, OPEN HAT, SHAKER) get fixed
    drum notes; every other code, negative ones included, is pitched. */
bool isDrumLaneType (int32_t laneType) noexcept;

/** 20 log10(peak), not below floorDb; floorDb for a peak that is not positive. */
float peakToDecibels (float peak, float floorDb) noexcept;

/**
    Turns one lane's mono render into notes: onsets from a spectral-flux detector and from rises
    after short gaps, merged with the renderer's trigger times (seconds; NaN, negative or
    out-of-range ones are ignored), one segment per onset with a level-based velocity, then fixed
    drum notes (TOP LOOP hits named by what each adds), chords (SYNTH, PAD / CHORD) or a YIN
    pitch track split where the pitch moves legato. Ordered by start, ties by note. Pure; stats
    may be null.
*/
std::vector<ExtractedNote> extractNotes (const std::vector<float>& samples, double sampleRate, int32_t laneType,
                                         const std::vector<double>& hitTimes, double bpm, NoteExtractionStats* stats);
