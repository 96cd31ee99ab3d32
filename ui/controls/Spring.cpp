/*
 * Both advance functions clamp dt first and then share one integrator, so they differ only in
 * their longest sub-step.
 */
#include "ui/controls/Spring.h"

#include <algorithm>
#include <cmath>

namespace
{
void integrate (Spring& spring, float target, float stiffness, float damping, float dt, float h0) noexcept
{
    // A 16.7 ms frame takes 3 steps of 5.6 ms at h0 = 0.006 and 5 of 3.3 ms at 0.004; dt = 0 takes
    // one step of no length, which moves nothing.
    const int steps = springSubSteps (dt, h0);
    const float h = dt / (float) steps;
    for (int i = 0; i < steps; ++i)
    {
        const float acc = (target - spring.pos) * stiffness - spring.vel * damping;
        spring.vel += acc * h;
        spring.pos += spring.vel * h;
    }
}
} // namespace

float sanitiseAnimationStep (float dt) noexcept
{
    return std::isfinite (dt) ? std::clamp (dt, 0.0f, 0.1f) : 0.0f;
}

int springSubSteps (float dt, float h0) noexcept
{
    return std::max (1, (int) std::ceil (sanitiseAnimationStep (dt) / h0));
}

void advanceSpring (Spring& spring, float target, float stiffness, float damping, float dt) noexcept
{
    integrate (spring, target, stiffness, damping, sanitiseAnimationStep (dt), 0.006f);
}

void advanceFineSpring (Spring& spring, float target, float stiffness, float damping, float dt) noexcept
{
    integrate (spring, target, stiffness, damping, sanitiseAnimationStep (dt), 0.004f);
}
