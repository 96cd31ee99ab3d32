#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** A random source that several threads may draw from at once; juce::Random alone is not safe
    to share, so every draw goes through one mutex. */
class SharedRandom
{
public:
    SharedRandom();
    explicit SharedRandom (juce::int64 seed);

    void setSeed (juce::int64 seed);

    /** 0 .. 1, exclusive of 1. */
    float nextFloat();

    /** Uniform in 0 .. maxValue - 1; 0 when maxValue is not positive. */
    int nextInt (int maxValue);

    juce::int64 nextInt64();

    /** A private generator seeded from this one, for a run of draws on one thread. */
    juce::Random fork();

private:
    std::mutex mutex;
    juce::Random random;
};
