#pragma once

#include <cstdint>

/** Refines an onset position on one signal. */
class OnsetSearch
{
public:
    OnsetSearch (const float* samples, int32_t numSamples, double sampleRate) noexcept;

    /** Walking back from the loudest sample within 30 ms, the start of the earliest 1 ms block
        that still reaches 10 % of it. */
    int32_t peakAround (int32_t position) const noexcept;

    /** A drum hit's start near the position: peakAround where silence comes before it, else the
        sharpestRise unless the two agree within 5 ms. */
    int32_t hitStart (int32_t position) const noexcept;

    /** The first 1 ms block from the position on that reaches 6 % of the peak of the next
        250 ms; the position itself when none does. */
    int32_t attackStart (int32_t position) const noexcept;

    /** Walking back from the loudest sample within 30 ms, where the level rose past halfway from
        beforeRms (the level that rang before) to that peak: the attack of a note that follows
        another without a dip. */
    int32_t riseStart (int32_t position, float beforeRms) const noexcept;

    /** Within 30 ms before and 15 ms after the position, where a 12 ms window holds the most
        sound that the window before it did not (rises of log energy per octave, every 64
        samples): the attack of a hit over the ringing tail of another. */
    int32_t sharpestRise (int32_t position) const noexcept;

private:
    struct Loudest
    {
        int32_t lo, at;   // the searched range starts at lo; the loudest sample is at at
        float value;      // its magnitude, 0 when all is silent
    };

    Loudest loudestAround (int32_t position) const noexcept;   // within 30 ms either side
    float largestMagnitude (int32_t from, int32_t to) const noexcept;   // [from, to)

    const float* x;
    int32_t n;
    double sr;
    int32_t block;
};
