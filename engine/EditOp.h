#pragma once

#include "engine/SharedAudioBuffer.h"

#include <cstdint>
#include <vector>

/** Clip edit type codes. */
enum EditOpType : int32_t
{
    editOpNone = 0,
    editOpSilence = 1,
    editOpPaste = 2,
    editOpReverse = 3,
    editOpNormalize = 4,
    editOpGain = 5,
    editOpSlip = 6,
    editOpMove = 7,
    editOpFlip = 8,
    editOpRestore = 9,
    editOpMix = 10
};

/** The commands of editClip. */
enum ClipEditCommand : int
{
    clipSplit = 0,
    clipCopy = 1,
    clipCut = 2,
    clipPaste = 3,
    clipDuplicate = 4,
    clipRestoreOriginal = 5,
    clipDelete = 6,
    clipReverse = 7,
    clipNormalize = 8
};

/** One logged clip edit; positions are fractions of the buffer so they survive re-renders. */
struct EditOp
{
    int32_t type = editOpNone;
    double a = 0.0, b = 0.0; // range, as fractions
    double c = 0.0;          // parameter of the op
    int64_t seed = 0;        // FLIP variation seed
    int32_t src = -1;        // edit state the op takes material from
    SharedAudioBuffer clip;  // material carried by the op itself
};

/** One clip-edit undo or redo step of a lane. */
struct EditUndoEntry
{
    SharedAudioBuffer buffer;
    std::vector<float> cuts;
    float slip = 0.0f;
    int64_t editId = 0;
    int32_t opCount = 0;
};
