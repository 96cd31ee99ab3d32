#pragma once

#include "library/WarpAnchor.h"

#include <vector>

/** Sets length and pitch of a loop independently: a pitch-keeping stretch to targetLen x 2^(semis / 12)
    followed by a resample to targetLen. With 4 or more anchors the hits are bent onto their targets.

    `channels` holds numChannels pointers to n samples each; `anchors` may be null. On true `out`
    holds numChannels vectors of targetLen samples. False when there is nothing to do or the input
    is unusable; a stretch too large for one pass is split into passes, so every tempo ratio of
    0.5..2 combines with every transposition of -18..+18 semitones. Never throws.
*/
bool stretchAndTranspose (const float* const* channels, int numChannels, int n, int targetLen, double semis,
                          std::vector<std::vector<float>>& out, const std::vector<WarpAnchor>* anchors,
                          double sampleRate);

/** Changes the length of a cyclic loop to outLen samples without changing its pitch, by
    waveform-similarity overlap-add. With 2 or more anchors time is bent piecewise so each anchored
    hit lands at its target, its attack and the approach to the next hit copied at the source's
    own rate; frames there are placed exactly when the source rises into an attack at the anchor. False when n or outLen is below 8192, outLen / n is outside 0.3..3, or the input is
    unusable. A set cancel flag ends the work early and still returns true (with a silent tail).
    Never throws.
*/
bool timeStretchWsola (const float* const* channels, int numChannels, int n, std::vector<std::vector<float>>& out,
                       int outLen, const std::vector<WarpAnchor>* anchors, double sampleRate);

/** The start in lo..hi whose `count` samples best continue signal[refIndex ..], by normalised
    correlation less a penalty for leaving `expected`. The penalty starts half a period of the
    reference's dominant tone away from `expected` when that tone is low, so a continuation in
    phase with it costs nothing. The caller guarantees that every read (up to max(hi, refIndex)
    + count) lies inside `signal`.
*/
int findBestOverlap (const float* signal, int lo, int hi, int refIndex, int expected, int count);
