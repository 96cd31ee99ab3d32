#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

/** One row of a lane type's pattern rules. A rule applies at every step whose bit is set in
    `steps` (bits 16..31 are the second bar), in the styles whose bit is set in `styles`. Rules of a
    step run in table order; a later write to a step replaces an earlier one. */
struct StepRule
{
    enum class Kind : uint8_t
    {
        hit,      // always on
        chance,   // on when a draw lies below base + perDensity x density
        shift     // on a successful draw the hit moves one step later (shiftedVelocity, no delay)
    };

    uint8_t styles = 0;
    uint32_t steps = 0;
    Kind kind = Kind::hit;
    float base = 0.0f, perDensity = 0.0f;
    uint8_t velocity = 100, jitter = 0, delay = 0, shiftedVelocity = 0;
    bool fillsOnly = false;
    int8_t onlyAtLength = 0;   // 0: any length; else only in patterns of that many steps

    constexpr StepRule whenFills() const
    {
        StepRule r = *this;
        r.fillsOnly = true;
        return r;
    }

    constexpr StepRule atLength (int length) const
    {
        StepRule r = *this;
        r.onlyAtLength = (int8_t) length;
        return r;
    }
};

/** The rules of one lane type; fixedLength 0 means the length is drawn. */
struct LaneTypeRules
{
    const StepRule* rules;
    size_t count;
    int fixedLength;
};

/** Rules of lane types 0..9 (the parent category codes); null for any other type. */
const LaneTypeRules* rulesForLaneType (int type) noexcept;

/** The OPEN HAT rule's numbers. */
struct OpenHatRule
{
    float pickUpChancePerDensity = 0.1f;   // times the lane's raw density, at i mod 4 = 3
    int pickUpVelocity = 62;
    float offBeatChance = 0.92f;           // at i mod 4 = 2
    int accentVelocity = 104;              // i mod 8 = 2
    int velocity = 94;
};
constexpr OpenHatRule openHatRule;

/** The KICK lane's pattern after the kick rule resets it. */
struct KickRule
{
    int length = 16;
    int everyNthStep = 4;
    int velocity = 112;
};
constexpr KickRule kickRule;

//==============================================================================
// Builders for the tables.

/** Bits for positions within a bar, in both bars. */
constexpr uint32_t everyBar (std::initializer_list<int> positions)
{
    uint32_t bits = 0;
    for (int g : positions)
        bits |= (1u << g) | (1u << (g + 16));
    return bits;
}

/** Bits for absolute steps (0..31). */
constexpr uint32_t atSteps (std::initializer_list<int> steps)
{
    uint32_t bits = 0;
    for (int i : steps)
        bits |= 1u << i;
    return bits;
}

constexpr uint8_t inStyles (std::initializer_list<int> styles)
{
    uint8_t bits = 0;
    for (int s : styles)
        bits = (uint8_t) (bits | (1u << s));
    return bits;
}

constexpr uint8_t allStyles = 0x0f;

constexpr StepRule hit (uint8_t styles, uint32_t steps, int velocity, int delay = 0)
{
    StepRule r;
    r.styles = styles;
    r.steps = steps;
    r.velocity = (uint8_t) velocity;
    r.delay = (uint8_t) delay;
    return r;
}

constexpr StepRule chanceOf (uint8_t styles, uint32_t steps, float base, float perDensity, int velocity,
                             int delay = 0, int jitter = 0)
{
    StepRule r = hit (styles, steps, velocity, delay);
    r.kind = StepRule::Kind::chance;
    r.base = base;
    r.perDensity = perDensity;
    r.jitter = (uint8_t) jitter;
    return r;
}

constexpr StepRule shiftLater (uint8_t styles, uint32_t steps, float p, int shiftedVelocity, int velocity)
{
    StepRule r = hit (styles, steps, velocity);
    r.kind = StepRule::Kind::shift;
    r.base = p;
    r.shiftedVelocity = (uint8_t) shiftedVelocity;
    return r;
}
