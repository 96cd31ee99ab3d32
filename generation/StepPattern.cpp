/*
 * Turns tables of step rules into a drum pattern, with a separate rewrite for open hats. The
 * generator fixes the length, then offers every step to each rule of the lane type in table order;
 * a matching rule may set a step through StepPatternRules. Later writes replace earlier ones, and
 * a failed chance leaves the step untouched. The order of rules and draws therefore shapes the
 * result for a given random state.
 */
#include "generation/StepPattern.h"

#include "generation/StepPatternTables.h"

#include <algorithm>

bool StepPatternRules::chance (float p) noexcept
{
    return random.nextFloat() < p;
}

int StepPatternRules::jitter (int v, int a) noexcept
{
    const float r = random.nextFloat();
    // The cast cuts towards zero: velocity 100 with spread 10 gives 90 at r = 0 and 105 at r =
    // 0.75.
    return v + (int) ((float) a * (2.0f * r - 1.0f));
}

int StepPatternRules::clampVelocity (int v) noexcept
{
    return v < 2 ? 1 : (v > 127 ? 127 : v);
}

void StepPatternRules::setStep (int i, int velocity, int delay) noexcept
{
    // A shifted hit on the last step lands past the end and is dropped here.
    if (i < 0 || i >= pattern.length)
        return;
    pattern.steps[(size_t) i] = true;
    pattern.stepVel[(size_t) i] = (uint8_t) clampVelocity (velocity);
    pattern.stepDelay[(size_t) i] = (uint8_t) std::clamp (delay, 0, 3);
}

namespace
{
bool ruleApplies (const StepRule& rule, int style, int step, int length, bool fills) noexcept
{
    // Styles and steps are bit masks, and the shift binds before the &: style 2 tests bit 2.
    return (rule.styles >> style & 1u) != 0
           && (rule.steps >> step & 1u) != 0
           && (! rule.fillsOnly || fills)
           && (rule.onlyAtLength == 0 || rule.onlyAtLength == length);
}

void applyRule (const StepRule& rule, int step, float density, StepPatternRules& rules) noexcept
{
    switch (rule.kind)
    {
        case StepRule::Kind::hit:
            rules.setStep (step, rule.velocity, rule.delay);
            break;

        case StepRule::Kind::chance:
            if (rules.chance (rule.base + rule.perDensity * density))
                rules.setStep (step, rule.jitter > 0 ? rules.jitter (rule.velocity, rule.jitter) : rule.velocity,
                               rule.delay);
            break;

        case StepRule::Kind::shift:
            // The hit always sounds, either one step late without delay or in its own place.
            if (rules.chance (rule.base))
                rules.setStep (step + 1, rule.shiftedVelocity, 0);
            else
                rules.setStep (step, rule.velocity, rule.delay);
            break;
    }
}
} // namespace

StepPattern generateStepPattern (const StepPatternRequest& request, juce::Random& random)
{
    StepPattern pattern;
    StepPatternRules rules (pattern, random);

    // Also catches NaN, which fails every comparison.
    const float density = request.density > 0.0f ? std::min (request.density, 1.0f) : 0.0f;
    const int style = std::clamp (request.style, 0, 3);
    const auto* typeRules = rulesForLaneType (request.type);

    if (typeRules != nullptr && typeRules->fixedLength > 0)
        pattern.length = typeRules->fixedLength;
    else
        pattern.length = random.nextFloat() < shortPatternChance ? 16 : 32;

    // The length draw has already happened, so a type without rules still advances the random
    // source.
    if (typeRules == nullptr)
        return pattern;

    for (int i = 0; i < pattern.length; ++i)
        for (size_t r = 0; r < typeRules->count; ++r)
        {
            const auto& rule = typeRules->rules[r];
            if (ruleApplies (rule, style, i, pattern.length, request.fills))
                applyRule (rule, i, density, rules);
        }

    return pattern;
}

void applyOpenHatRule (StepPattern& pattern, float rawDensity, juce::Random& random)
{
    for (int i = 0; i < pattern.length; ++i)
    {
        const auto s = (size_t) i;
        pattern.stepDelay[s] = 0;

        // Steps 3, 7, 11 and so on try a pick-up first; if that fails, the code below clears them,
        // as it does every step that is not an off-beat.
        if (i % 4 == 3 && random.nextFloat() < rawDensity * openHatRule.pickUpChancePerDensity)
        {
            pattern.steps[s] = true;
            pattern.stepVel[s] = (uint8_t) openHatRule.pickUpVelocity;
            continue;
        }

        pattern.steps[s] = i % 4 == 2 && random.nextFloat() < openHatRule.offBeatChance;
        // Steps 2, 10, 18 and 26 get the accent; the velocity is stored even where the step stays
        // off.
        pattern.stepVel[s] = (uint8_t) (i % 8 == 2 ? openHatRule.accentVelocity : openHatRule.velocity);
    }
}
