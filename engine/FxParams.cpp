/*
 * Supplies the ranges, defaults and labels of the insert effects' parameters, and builds or
 * repairs slots from them. Each effect has a constant array of rows, and moduleTables maps a
 * module code to its array and row count. Lookups clamp both module and index, so the default
 * builders and the sanitiser can go through fxParamSpec without bounds checks of their own. The
 * tables are constant, so these functions share no changing state.
 */
#include "engine/FxSlot.h"

#include <algorithm>
#include <cmath>

namespace
{
// A row's place is its parameter index: DRIVE is p[1]. Reordering rows would give stored values
// another meaning.
constexpr FxParamSpec saturatorRows[] = {
    { "TYPE", 0, 3, 0, 0, "", "TUBE|TAPE|DIODE|FOLD", 0 },
    { "DRIVE", 0, 30, 6, 0, " dB", nullptr, 1 },
    { "TONE", -100, 100, 0, 0, " %", nullptr, 0 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "OUTPUT", -18, 12, 0, 0, " dB", nullptr, 1 },
};

constexpr FxParamSpec compressorRows[] = {
    { "THRESH", -60, 0, -18, 0, " dB", nullptr, 1 },
    { "RATIO", 1, 20, 3, 4, ":1", nullptr, 1 },
    { "ATTACK", 0.1f, 100, 10, 8, " ms", nullptr, 1 },
    { "RELEASE", 10, 1000, 120, 150, " ms", nullptr, 0 },
    { "KNEE", 0, 24, 6, 0, " dB", nullptr, 1 },
    { "MAKEUP", 0, 24, 0, 0, " dB", nullptr, 1 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "SC HPF", 20, 400, 60, 100, " Hz", nullptr, 0 },
};

// A choice row's maximum is its label count minus one: six filter types give 0 to 5.
constexpr FxParamSpec filterRows[] = {
    { "TYPE", 0, 5, 1, 0, "", "LP 12|LP 24|HP 12|HP 24|BAND|NOTCH", 0 },
    { "CUTOFF", 20, 20000, 8000, 1000, " Hz", nullptr, 0 },
    { "RESO", 0, 100, 20, 0, " %", nullptr, 0 },
    { "DRIVE", 0, 18, 0, 0, " dB", nullptr, 1 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
};

constexpr FxParamSpec delayRows[] = {
    { "SYNC", 0, 6, 2, 0, "", "FREE|1/16|1/8|1/8 DOT|1/4|1/4 DOT|1/2", 0 },
    { "TIME", 1, 2000, 375, 300, " ms", nullptr, 0 },
    { "FEEDBACK", 0, 95, 40, 0, " %", nullptr, 0 },
    { "PING-PONG", 0, 1, 0, 0, "", "OFF|ON", 0 },
    { "LOW CUT", 20, 2000, 100, 300, " Hz", nullptr, 0 },
    { "HIGH CUT", 500, 20000, 8000, 3000, " Hz", nullptr, 0 },
    { "MIX", 0, 100, 25, 0, " %", nullptr, 0 },
};

constexpr FxParamSpec reverbRows[] = {
    { "SIZE", 10, 100, 50, 0, " %", nullptr, 0 },
    { "DECAY", 0.2f, 10, 2, 2, " s", nullptr, 1 },
    { "PRE-DLY", 0, 200, 15, 0, " ms", nullptr, 0 },
    { "DAMP", 1000, 16000, 7000, 5000, " Hz", nullptr, 0 },
    { "LOW CUT", 20, 600, 120, 0, " Hz", nullptr, 0 },
    { "WIDTH", 0, 100, 100, 0, " %", nullptr, 0 },
    { "MIX", 0, 100, 20, 0, " %", nullptr, 0 },
};

constexpr FxParamSpec stereoRows[] = {
    { "CHARACTER", 0, 4, 0, 0, "", "SMOOTH|LEAD|DRUMS|BASS|VOCAL", 0 },
    { "WIDTH", 0, 200, 100, 0, " %", nullptr, 0 },
    { "MAGIC", 0, 100, 100, 0, " %", nullptr, 0 },
    { "BASS HZ", 20, 500, 120, 150, " Hz", nullptr, 0 },
    { "MIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "AUTO FIX", 0, 100, 100, 0, " %", nullptr, 0 },
    { "OPEN", 0, 100, 70, 0, " %", nullptr, 0 },
    { "BASS MONO", 0, 1, 0, 0, "", "OFF|ON", 0 },
};

struct ModuleTable
{
    const FxParamSpec* rows;
    int count;
};

// N is deduced from the array, so a row added to a module raises its count by itself;
// fxParamsPerSlot, eight, stays the limit.
template <size_t N>
constexpr ModuleTable table (const FxParamSpec (&rows)[N])
{
    return { rows, (int) N };
}

// Entries must follow the order of the FxModule codes, because the code is used directly as the
// index.
constexpr ModuleTable moduleTables[fxModuleCount] = {
    table (saturatorRows), table (compressorRows), table (filterRows),
    table (delayRows),     table (reverbRows),     table (stereoRows),
};

int clampModule (int module)
{
    return std::clamp (module, 0, fxModuleCount - 1);
}
} // namespace

int fxParamCount (int module)
{
    return moduleTables[clampModule (module)].count;
}

// An out-of-range index gives the nearest row, and the returned reference points into constant
// data that lives as long as the program.
const FxParamSpec& fxParamSpec (int module, int index)
{
    const auto& t = moduleTables[clampModule (module)];
    return t.rows[std::clamp (index, 0, t.count - 1)];
}

FxSlot sanitizeFxSlot (int module, FxSlot slot)
{
    const int count = fxParamCount (module);
    for (int i = 0; i < fxParamsPerSlot; ++i)
    {
        auto& value = slot.p[(size_t) i];
        if (i >= count)
        {
            // The filter has five rows, so its p[5] to p[7] are zeroed here.
            value = 0.0f;
            continue;
        }
        const auto& row = fxParamSpec (module, i);
        // Must come before the clamp, which would let NaN through; an infinity also becomes the
        // default rather than a limit.
        if (! std::isfinite (value))
            value = row.defaultValue;
        value = std::clamp (value, row.minValue, row.maxValue);
    }
    return slot;
}

FxSlot defaultFxSlot (int module)
{
    FxSlot slot;
    for (int i = 0; i < fxParamCount (module); ++i)
        slot.p[(size_t) i] = fxParamSpec (module, i).defaultValue;
    return slot;
}

FxSlots defaultFxSlots()
{
    FxSlots slots;
    for (int m = 0; m < fxModuleCount; ++m)
        slots[(size_t) m] = defaultFxSlot (m);
    return slots;
}
