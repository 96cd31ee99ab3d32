#include "engine/EqBand.h"

namespace
{
struct DefaultBandRow
{
    float freq;
    float q;
    int32_t type;
    int32_t slope;
    bool on;
};

constexpr DefaultBandRow defaultBandRows[eqBandsPerSet] = {
    { 30.0f, 0.707f, eqLowCut, 2, false },
    { 150.0f, 1.0f, eqBell, 0, true },
    { 350.0f, 1.0f, eqBell, 0, true },
    { 800.0f, 1.0f, eqBell, 0, true },
    { 1800.0f, 1.0f, eqBell, 0, true },
    { 4000.0f, 1.0f, eqBell, 0, true },
    { 8000.0f, 1.0f, eqBell, 0, true },
    { 12000.0f, 0.707f, eqHighShelf, 0, true },
};
} // namespace

EqBand initEqBand()
{
    return {};
}

EqBandSet defaultEqBandSet()
{
    EqBandSet set;
    for (int i = 0; i < eqBandsPerSet; ++i)
    {
        const auto& row = defaultBandRows[i];
        set[(size_t) i] = EqBand { row.freq, 0.0f, row.q, row.type, row.slope, 0, row.on };
    }
    return set;
}

EqBandSets defaultEqBandSets()
{
    EqBandSets sets;
    sets.fill(defaultEqBandSet());
    return sets;
}
