#pragma once

#include "engine/LaneDefaults.h"

#include <array>
#include <cstdint>

/** Codes of the generation request slot. */
namespace GenerationRequest
{
constexpr int32_t none = -2;
constexpr int32_t all = -1;
constexpr int32_t undo = -3;
constexpr int32_t redo = -4;
} // namespace GenerationRequest

/** The lanes a request fades out until it is done: one lane for 0..8, every lane not on HOLD for a
    negative code (all, undo, redo), none for 9 and above. */
uint32_t laneMaskForRequest (int32_t request, const std::array<bool, laneCount>& held) noexcept;
