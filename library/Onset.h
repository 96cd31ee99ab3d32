#pragma once

/** One detected hit of a mono signal. */
struct Onset
{
    double timeSec = 0.0;   // from the first sample of the analysed signal
    double strength = 0.0;
};
