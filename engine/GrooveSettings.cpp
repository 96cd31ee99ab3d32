/*
 * Clamps the numeric settings before storing each in its own atomic, so readers need no lock, but
 * two settings do not change as one.
 */
#include "engine/GrooveSettings.h"

#include "engine/GrooveTiming.h"

#include <algorithm>
#include <cmath>

void GrooveSettings::setStepCount (int32_t count) noexcept
{
    steps.store (GrooveTiming::sanitizeStepCount (count));
}

void GrooveSettings::setSwing (float amount) noexcept
{
    // Checked first because std::clamp would pass NaN on; the previous swing stays.
    if (std::isfinite (amount))
        swingAmount.store (std::clamp (amount, 0.0f, 1.0f));
}

void GrooveSettings::setMasterGain (float gain) noexcept
{
    if (std::isfinite (gain))
        master.store (std::clamp (gain, 0.0f, maximumMasterGain));
}

void GrooveSettings::setGenerateQuantize (int32_t choice) noexcept
{
    quantize.store (std::clamp (choice, 0, quantizeChoices - 1));
}

void GrooveSettings::cycleGenerateQuantize() noexcept
{
    // Choice 3 wraps to 0.
    quantize.store ((quantize.load() + 1) % quantizeChoices);
}

void GrooveSettings::setGrooveStyle (int32_t style) noexcept
{
    styleIndex.store (std::clamp (style, 0, styleCount - 1));
}
