#pragma once

/** What a loop render was made with: the transposition in semitones, the tempo it was warped to
    (0 when it was not warped) and the swing of its grid. A lane records these with its render so
    that a render made for other settings is known to be out of date. */
struct LoopRenderFacts
{
    double semitones = 0.0;
    double bpm = 0.0;
    float swing = 0.0f;
};
