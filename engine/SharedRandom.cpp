/*
 * Serialises draws and reseeding of one generator behind a mutex, while forking hands out a
 * separate generator that runs without the lock.
 */
#include "engine/SharedRandom.h"

#include <random>

namespace
{
// Not juce::Random::getSystemRandom(): that object is itself shared without a lock.
juce::int64 freshSeed()
{
    std::random_device device;
    const auto high = (juce::int64) device() << 32;
    return (high | (juce::int64) device()) ^ juce::Time::getHighResolutionTicks();
}
} // namespace

SharedRandom::SharedRandom() : random (freshSeed())
{
}

SharedRandom::SharedRandom (juce::int64 seed) : random (seed)
{
}

void SharedRandom::setSeed (juce::int64 seed)
{
    const std::lock_guard<std::mutex> lock (mutex);
    random.setSeed (seed);
}

float SharedRandom::nextFloat()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return random.nextFloat();
}

int SharedRandom::nextInt (int maxValue)
{
    // Returning before the lock leaves the random sequence where it was.
    if (maxValue <= 0)
        return 0;
    const std::lock_guard<std::mutex> lock (mutex);
    return random.nextInt (maxValue);
}

juce::int64 SharedRandom::nextInt64()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return random.nextInt64();
}

juce::Random SharedRandom::fork()
{
    // nextInt64() takes the lock itself; holding the non-recursive mutex here as well would
    // deadlock.
    return juce::Random (nextInt64());
}
