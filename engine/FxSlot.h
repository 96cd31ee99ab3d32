#pragma once

#include <array>

/** Insert effect module codes; also the slot index in a lane. */
enum FxModule : int
{
    fxSaturator = 0,
    fxCompressor = 1,
    fxFilter = 2,
    fxDelay = 3,
    fxReverb = 4,
    fxStereo = 5
};

constexpr int fxModuleCount = 6;
constexpr int fxParamsPerSlot = 8;

/** One insert effect slot: on flag and up to eight parameters (saved as p0..p7). */
struct FxSlot
{
    bool on = false;
    std::array<float, fxParamsPerSlot> p {};
};

using FxSlots = std::array<FxSlot, fxModuleCount>;

/** One constant parameter row of an effect module. */
struct FxParamSpec
{
    const char* name;
    float minValue;
    float maxValue;
    float defaultValue;
    float skewCentre;   // value shown at the middle of a dial, 0 = linear
    const char* unit;   // with its leading blank; empty for choice rows
    const char* choices; // labels separated by "|", or nullptr
    int decimals;
};

int fxParamCount (int module);
const FxParamSpec& fxParamSpec (int module, int index);
FxSlot sanitizeFxSlot (int module, FxSlot slot);
FxSlot defaultFxSlot (int module);
FxSlots defaultFxSlots();
