#pragma once

#include "engine/BufferRotation.h"
#include "engine/EditOp.h"

/** A Gain op silences its range at or below gainSilenceDb and boosts by at most gainBoostLimitDb. */
constexpr float gainSilenceDb = -60.0f;
constexpr float gainBoostLimitDb = 18.0f;

/** A range of frames [start, end); never empty for a buffer of at least one frame. */
struct FrameRange
{
    int start = 0, end = 0;
    int count() const noexcept { return end - start; }
};

/** The frames a selection of fractions covers in a buffer of n frames: both ends clamped to 0..1
    (non-finite ends count as 0), truncated, and at least one frame wide. n < 1 gives {0, 0}. */
FrameRange selectionToFrames (double a, double b, int n) noexcept;

/** The buffer after one clip edit, always a new buffer; when the op cannot act the current buffer
    itself is returned, so callers see an unchanged result by identity. unedited is the lane's
    unedited render (for Restore), sourceState the edit state the op's src names (for Paste and
    Flip), loopBars the lane's bars (for Flip). Any of them may be null. A spare buffer that
    nobody else holds may take the result instead of a new allocation. */
SharedAudioBuffer applyEditOp (const EditOp& op, const SharedAudioBuffer& current, const SharedAudioBuffer& unedited,
                               const SharedAudioBuffer& sourceState, int loopBars, SharedAudioBuffer spare = {});

/** Writes material over buffer from frame dest on, as far as it fits; buffer channel t takes
    material channel min(t, last). */
void writePasteMaterial (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& material, int dest);

/** The paste position, in frames, of a position fraction (non-finite counts as 0). */
int pasteFrame (double position, int n) noexcept;
