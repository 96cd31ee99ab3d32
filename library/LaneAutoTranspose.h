#pragma once

#include "engine/LaneState.h"

/** Which lanes follow the target key, and how far they may be moved. */
struct AutoTransposeSettings
{
    int firstMelodicCategory, lastMelodicCategory;   // BASS .. VOCAL
    int largestUpShift;                              // a larger difference goes down instead
    double maxCentsCorrection;
};

extern const AutoTransposeSettings autoTransposeSettings;

/** Semitones that move a sample's key onto a target key, both compared through their relative
    minor (C major equals A minor): -5..+6. Roots outside 0..11 are taken modulo 12. */
int keyShiftSemitones (int targetRoot, bool targetMinor, int detectedRoot, bool detectedMinor);

/** keyShiftSemitones, less a root note's measured detuning (clamped to +-50 cents) when
    centsKnown. */
double keyShiftWithCents (int targetRoot, bool targetMinor, int detectedRoot, bool detectedMinor,
                          bool centsKnown, double cents);

/** The automatic transpose of a lane from its category, sample key and target key; 0 when the
    lane is not melodic, has no target key or its sample has no valid key. */
double autoTransposeFor (const LaneState& lane, int laneIndex);

/** Stores autoTransposeFor in the lane. */
void updateLaneAutoTranspose (LaneState& lane, int laneIndex);
