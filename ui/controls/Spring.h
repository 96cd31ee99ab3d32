#pragma once

/** A damped spring's position and velocity, driven toward a target by the integrators below. */
struct Spring
{
    float pos = 0.0f;
    float vel = 0.0f;
};

/** Sub-steps one advance of dt takes with sub-step length h0: max(1, ceil(dt / h0)). */
int springSubSteps (float dt, float h0) noexcept;

/** Semi-implicit Euler in sub-steps of at most 6 ms (the plates' springs). */
void advanceSpring (Spring& spring, float target, float stiffness, float damping, float dt) noexcept;

/** The same in sub-steps of at most 4 ms (the channel figures' stiffer springs). */
void advanceFineSpring (Spring& spring, float target, float stiffness, float damping, float dt) noexcept;

/** dt as the models accept it: 0..0.1 s, non-finite treated as 0, so a stalled or broken clock can
    neither explode the sub-step count nor poison the springs. */
float sanitiseAnimationStep (float dt) noexcept;
