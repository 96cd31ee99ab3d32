/*
 * Works out how far a lane's sample must be transposed to fit the target key. autoTransposeFor
 * decides whether the lane takes part at all, then keyShiftWithCents corrects the whole-semitone
 * shift for measured detuning, and updateLaneAutoTranspose stores the result.
 */
#include "library/LaneAutoTranspose.h"

#include "library/AnalysisNumerics.h"

#include <algorithm>
#include <cmath>

const AutoTransposeSettings autoTransposeSettings { 5, 7, 6, 50.0 };

int keyShiftSemitones (int targetRoot, bool targetMinor, int detectedRoot, bool detectedMinor)
{
    using AnalysisNumerics::pitchClassOf;
    // Adding 9 turns a major root into its relative minor, so C (0) becomes A (9).
    const int target = targetMinor ? pitchClassOf (targetRoot) : pitchClassOf ((int64_t) targetRoot + 9);
    const int source = detectedMinor ? pitchClassOf (detectedRoot) : pitchClassOf ((int64_t) detectedRoot + 9);
    const int up = pitchClassOf (target - source);
    // Going from A minor to D minor gives 5 and stays; to E minor gives 7, which becomes -5.
    return up <= autoTransposeSettings.largestUpShift ? up : up - 12;
}

double keyShiftWithCents (int targetRoot, bool targetMinor, int detectedRoot, bool detectedMinor,
                          bool centsKnown, double cents)
{
    double shift = keyShiftSemitones (targetRoot, targetMinor, detectedRoot, detectedMinor);

    if (centsKnown)
    {
        // A detuning restored from hostile state may be non-finite: treat it as unmeasured.
        const double c = AnalysisNumerics::finiteOrZero (cents);
        // A sample 20 cents sharp is lowered by 0.2 semitones.
        shift -= std::clamp (c, -autoTransposeSettings.maxCentsCorrection, autoTransposeSettings.maxCentsCorrection) / 100.0;
    }

    return shift;
}

double autoTransposeFor (const LaneState& lane, int laneIndex)
{
    const auto& cfg = autoTransposeSettings;
    // A negative category means the lane's own index decides.
    const int category = lane.category < 0 ? laneIndex : lane.category;

    if (category < cfg.firstMelodicCategory || category > cfg.lastMelodicCategory)
        return 0.0;

    if (lane.targetRoot < 0 || ! lane.keyKnown)
        return 0.0;

    return keyShiftWithCents (lane.targetRoot, lane.targetMinor, lane.detectedRoot, lane.detectedMinor,
                              lane.centsKnown, lane.detectedCents);
}

void updateLaneAutoTranspose (LaneState& lane, int laneIndex)
{
    lane.autoTranspose = autoTransposeFor (lane, laneIndex);
}
