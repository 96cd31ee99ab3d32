#pragma once

#include <vector>

/** Changes the length (and with it the pitch) of one channel with a windowed-sinc interpolator.

    `output` becomes max(0, outLen) samples. Reads the first inLen samples of `input` (never more
    than it holds); samples beyond the ends count as silence. Non-finite input samples count as
    silence too. Stops early, leaving the rest silent, when this thread's cancel flag is set.
    Never throws: a failed allocation leaves `output` empty.
*/
void resampleSinc (const std::vector<float>& input, int inLen, std::vector<float>& output, int outLen);

/** As resampleSinc, for a loop: the input's ends are read as neighbours, so the result joins at
    its ends as the input did.
*/
void resampleSincCyclic (const std::vector<float>& input, int inLen, std::vector<float>& output, int outLen);
