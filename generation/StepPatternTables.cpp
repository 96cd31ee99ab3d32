/*
 * Holds the step rules of the ten lane types as tables built at compile time, and hands out one
 * type's table by its number. Each row combines a style mask, a step mask and what happens there,
 * so everyBar ({ 4, 12 }) covers steps 4, 12, 20 and 28. Row order is part of the data, because a
 * later row replaces an earlier one on the same step: the clap's step 31 may first be drawn as a
 * ghost, and its fill row then sets it to 100. rulesOf ties each table to its row count and
 * length, and rulesForLaneType is the only way in from outside.
 */
#include "generation/StepPatternTables.h"

#include <iterator>

namespace
{
// Four on the floor, the downbeat a little louder.
constexpr StepRule kickRules[] = {
    hit (allStyles, everyBar ({ 0 }), 118),
    hit (allStyles, everyBar ({ 4, 8, 12 }), 112),
};

// Backbeat, late ghost notes, and a roll into the next bar when the groove has fills.
constexpr StepRule clapRules[] = {
    hit (allStyles, everyBar ({ 4, 12 }), 108),
    chanceOf (inStyles ({ 3 }), everyBar ({ 7 }), 0.10f, 0.25f, 50, 3),
    chanceOf (inStyles ({ 3 }), everyBar ({ 10 }), 0.06f, 0.14f, 46, 3),
    chanceOf (inStyles ({ 0, 2 }), everyBar ({ 15 }), 0.12f, 0.30f, 52, 3),
    chanceOf (inStyles ({ 1 }), everyBar ({ 15 }), 0.10f, 0.20f, 52, 3),
    chanceOf (inStyles ({ 3 }), everyBar ({ 15 }), 0.30f, 0.30f, 56, 3),
    hit (inStyles ({ 2 }), atSteps ({ 29 }), 70).whenFills(),
    hit (allStyles, atSteps ({ 30 }), 88).whenFills(),
    hit (allStyles, atSteps ({ 31 }), 100).whenFills(),
};

// Off-beat eighths, soft sixteenths in between, a rising fill at the end.
constexpr StepRule hiHatRules[] = {
    hit (inStyles ({ 0, 1, 2 }), everyBar ({ 2, 10 }), 104),
    hit (inStyles ({ 0, 1, 2 }), everyBar ({ 6, 14 }), 96),
    hit (inStyles ({ 3 }), everyBar ({ 2, 10 }), 110),
    hit (inStyles ({ 3 }), everyBar ({ 6, 14 }), 102),
    chanceOf (inStyles ({ 0 }), everyBar ({ 1, 3, 5, 7, 9, 11, 13, 15 }), 0.30f, 0.35f, 46, 2, 10),
    chanceOf (inStyles ({ 1 }), everyBar ({ 1, 3, 5, 7, 9, 11, 13, 15 }), 0.42f, 0.33f, 46, 2, 10),
    chanceOf (inStyles ({ 2 }), everyBar ({ 1, 3, 5, 7, 9, 11, 13, 15 }), 0.20f, 0.30f, 46, 2, 10),
    chanceOf (inStyles ({ 3 }), everyBar ({ 1, 5, 9, 13 }), 0.42f, 0.30f, 44, 3, 8),
    chanceOf (inStyles ({ 3 }), everyBar ({ 3, 7, 11, 15 }), 0.62f, 0.30f, 62, 3, 8),
    hit (allStyles, atSteps ({ 28 }), 56).whenFills(),
    hit (allStyles, atSteps ({ 29 }), 68).whenFills(),
    hit (allStyles, atSteps ({ 31 }), 92).whenFills(),
};

// Accents per style, an optional hit at position 14, ghosts on the other odd positions, and a
// pick-up at the very end of two-bar patterns (after the step's own rules).
constexpr StepRule percRules[] = {
    hit (allStyles, everyBar ({ 3 }), 92),
    hit (allStyles, everyBar ({ 11 }), 86),
    hit (inStyles ({ 1, 3 }), everyBar ({ 6, 14 }), 86),
    hit (inStyles ({ 2 }), everyBar ({ 7 }), 86),
    chanceOf (inStyles ({ 0, 2 }), everyBar ({ 14 }), 0.15f, 0.32f, 70),
    chanceOf (inStyles ({ 0, 1, 3 }), everyBar ({ 1, 5, 7, 9, 13, 15 }), 0.05f, 0.14f, 48, 2, 8),
    chanceOf (inStyles ({ 2 }), everyBar ({ 1, 5, 9, 13, 15 }), 0.05f, 0.14f, 48, 2, 8),
    chanceOf (allStyles, atSteps ({ 31 }), 0.30f, 0.0f, 80),
};

// Each style has its own hits at 88, and its ghosts take just the odd positions that those hits
// and the shared one at 15 leave free. Keep the two sets apart when editing: a ghost row comes
// later, so on a shared step it would replace 88 with about 46. At density 0.5 a ghost's chance is
// 0.08 + 0.22 x 0.5 = 0.19.
constexpr StepRule perc2Rules[] = {
    hit (inStyles ({ 0 }), everyBar ({ 3 }), 88),
    hit (inStyles ({ 1 }), everyBar ({ 5, 9 }), 88),
    hit (inStyles ({ 2 }), everyBar ({ 3, 7 }), 88),
    hit (inStyles ({ 3 }), everyBar ({ 1, 9, 12 }), 88),
    hit (allStyles, everyBar ({ 15 }), 80),
    chanceOf (allStyles, everyBar ({ 10 }), 0.10f, 0.28f, 72),
    chanceOf (inStyles ({ 0 }), everyBar ({ 1, 5, 7, 9, 11, 13 }), 0.08f, 0.22f, 46, 2, 8),
    chanceOf (inStyles ({ 1 }), everyBar ({ 1, 3, 7, 11, 13 }), 0.08f, 0.22f, 46, 2, 8),
    chanceOf (inStyles ({ 2 }), everyBar ({ 1, 5, 9, 11, 13 }), 0.08f, 0.22f, 46, 2, 8),
    chanceOf (inStyles ({ 3 }), everyBar ({ 3, 5, 7, 11, 13 }), 0.08f, 0.22f, 46, 2, 8),
};

// Bass riffs; styles 0 and 3 may push the second bar's note at position 6 one step later.
constexpr StepRule bassRules[] = {
    hit (inStyles ({ 0 }), everyBar ({ 2 }), 108),
    hit (inStyles ({ 0 }), atSteps ({ 6 }), 100),
    shiftLater (inStyles ({ 0 }), atSteps ({ 22 }), 0.30f, 92, 100),
    hit (inStyles ({ 0 }), everyBar ({ 10 }), 104),
    chanceOf (inStyles ({ 0 }), everyBar ({ 14 }), 0.85f, 0.0f, 96),
    chanceOf (inStyles ({ 0 }), everyBar ({ 15 }), 0.15f, 0.25f, 80),

    hit (inStyles ({ 1 }), everyBar ({ 2 }), 108),
    chanceOf (inStyles ({ 1 }), everyBar ({ 5 }), 0.55f, 0.0f, 90),
    hit (inStyles ({ 1 }), everyBar ({ 6 }), 100),
    hit (inStyles ({ 1 }), everyBar ({ 10 }), 106),
    chanceOf (inStyles ({ 1 }), everyBar ({ 11 }), 0.40f, 0.0f, 88),
    hit (inStyles ({ 1 }), everyBar ({ 14 }), 98),

    hit (inStyles ({ 2 }), everyBar ({ 0 }), 102),
    chanceOf (inStyles ({ 2 }), everyBar ({ 3 }), 0.55f, 0.0f, 90),
    hit (inStyles ({ 2 }), everyBar ({ 6 }), 100),
    hit (inStyles ({ 2 }), everyBar ({ 10 }), 104),
    chanceOf (inStyles ({ 2 }), everyBar ({ 14 }), 0.45f, 0.0f, 92),

    hit (inStyles ({ 3 }), everyBar ({ 2 }), 110),
    chanceOf (inStyles ({ 3 }), everyBar ({ 3 }), 0.45f, 0.20f, 86, 2),
    hit (inStyles ({ 3 }), atSteps ({ 6 }), 102),
    shiftLater (inStyles ({ 3 }), atSteps ({ 22 }), 0.25f, 94, 102),
    chanceOf (inStyles ({ 3 }), everyBar ({ 7 }), 0.30f, 0.20f, 84, 2),
    hit (inStyles ({ 3 }), everyBar ({ 10 }), 106),
    chanceOf (inStyles ({ 3 }), everyBar ({ 11 }), 0.50f, 0.20f, 88, 2),
    hit (inStyles ({ 3 }), everyBar ({ 14 }), 98),
    chanceOf (inStyles ({ 3 }), everyBar ({ 15 }), 0.35f, 0.25f, 82, 2),
};

// Rows run by position rather than by style, and no style has two rows for the same position, so
// here the order does not decide a velocity. Style 2 is made of fixed hits alone. Density matters
// just for position 3 in style 3, where the chance goes from 0.40 at density 0 to 0.60 at density
// 1.
constexpr StepRule synthRules[] = {
    hit (inStyles ({ 0, 1 }), everyBar ({ 2 }), 98),
    hit (inStyles ({ 2 }), everyBar ({ 2 }), 96),
    hit (inStyles ({ 3 }), everyBar ({ 2 }), 100),
    chanceOf (inStyles ({ 3 }), everyBar ({ 3 }), 0.40f, 0.20f, 76, 2),
    chanceOf (inStyles ({ 0 }), everyBar ({ 5 }), 0.35f, 0.0f, 80),
    chanceOf (inStyles ({ 1 }), everyBar ({ 6 }), 0.60f, 0.0f, 86),
    hit (inStyles ({ 2 }), everyBar ({ 6 }), 88),
    chanceOf (inStyles ({ 3 }), everyBar ({ 6 }), 0.55f, 0.0f, 88),
    hit (inStyles ({ 0, 1, 2 }), everyBar ({ 10 }), 96),
    hit (inStyles ({ 3 }), everyBar ({ 10 }), 98),
    chanceOf (inStyles ({ 3 }), everyBar ({ 11 }), 0.35f, 0.0f, 76, 2),
    chanceOf (inStyles ({ 0 }), everyBar ({ 13 }), 0.30f, 0.0f, 78),
    chanceOf (inStyles ({ 1 }), everyBar ({ 13 }), 0.45f, 0.0f, 80),
    chanceOf (inStyles ({ 3 }), everyBar ({ 13 }), 0.40f, 0.0f, 82),
    hit (inStyles ({ 2 }), everyBar ({ 14 }), 88),
};

// Steps given through atSteps do not repeat: the opening hit sounds in the first bar alone, and
// steps 24 and 30 exist only in 32-step patterns. With a base of 0, step 24 cannot come on at
// density 0; at density 1 its chance is 0.35, or 0.30 in style 3.
constexpr StepRule vocalRules[] = {
    hit (allStyles, atSteps ({ 0 }), 100),
    chanceOf (inStyles ({ 0, 1, 2 }), atSteps ({ 24 }), 0.0f, 0.35f, 90),
    chanceOf (inStyles ({ 3 }), everyBar ({ 6 }), 0.15f, 0.35f, 86, 1),
    chanceOf (inStyles ({ 3 }), everyBar ({ 10 }), 0.12f, 0.30f, 84, 1),
    chanceOf (inStyles ({ 3 }), atSteps ({ 24 }), 0.0f, 0.30f, 90),
    chanceOf (inStyles ({ 3 }), atSteps ({ 30 }), 0.20f, 0.35f, 90, 1),
};

// The drawn length picks the rows. A 16-step pattern has a 0.35 chance of a hit on its last step
// and otherwise stays empty, while a 32-step one ends on a certain hit and may also open with one.
// Density plays no part, as the second factor is 0.
constexpr StepRule fxRules[] = {
    chanceOf (allStyles, atSteps ({ 15 }), 0.35f, 0.0f, 100).atLength (16),
    chanceOf (allStyles, atSteps ({ 0 }), 0.20f, 0.0f, 110).atLength (32),
    hit (allStyles, atSteps ({ 31 }), 100),
};

// One trigger per pattern, whichever length is drawn; the second bar of a 32-step pattern gets
// none.
constexpr StepRule topLoopRules[] = {
    hit (allStyles, atSteps ({ 0 }), 100),
};

// Taking the array by reference lets N be deduced, so the count follows when rows are added or
// removed.
template <size_t N>
constexpr LaneTypeRules rulesOf (const StepRule (&rules)[N], int fixedLength)
{
    return { rules, N, fixedLength };
}

// The index is the lane type, so the order must match the type codes and a new table belongs at
// the end. Clap and hi-hat are fixed at 32 steps, which their fills at steps 28 to 31 need; the
// kick repeats every bar and needs just 16.
constexpr LaneTypeRules laneTypeRules[] = {
    rulesOf (kickRules, 16),
    rulesOf (clapRules, 32),
    rulesOf (hiHatRules, 32),
    rulesOf (percRules, 0),
    rulesOf (perc2Rules, 0),
    rulesOf (bassRules, 0),
    rulesOf (synthRules, 0),
    rulesOf (vocalRules, 0),
    rulesOf (fxRules, 0),
    rulesOf (topLoopRules, 0),
};
} // namespace

// The result points into static data: it stays valid for the whole run and the caller must not
// free it.
const LaneTypeRules* rulesForLaneType (int type) noexcept
{
    // The bound comes from the table itself. A request's default type of -1 also ends here, so
    // callers must check for null.
    if (type < 0 || type >= (int) std::size (laneTypeRules))
        return nullptr;
    return &laneTypeRules[type];
}
