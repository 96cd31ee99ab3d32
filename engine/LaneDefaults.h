#pragma once

#include <cstdint>

constexpr int laneCount = 9;
constexpr int maxSteps = 32;
constexpr int overviewColumns = 512;

/** Upper-case channel names in lane order, as the editor shows them. */
extern const char* const laneDisplayNames[laneCount];

/** Default gain of each lane in dB; -100 dB or less means silent. */
extern const float laneDefaultVolumeDb[laneCount];

/** Linear default gain of a lane (index clamped to 0..8). */
float defaultLaneVolume (int32_t lane);

/** True when a lane index is one of the nine lanes. */
inline bool isValidLane (int lane) noexcept { return (unsigned) lane < (unsigned) laneCount; }

/** Change counters wrap round without undefined behaviour. */
inline void bumpCounter (int32_t& counter) noexcept
{
    counter = (int32_t) ((uint32_t) counter + 1u);
}
