// The two spring models: sub-steps, hit detection, the hop timing, blinks, rest, hostile inputs and
// no allocation while advancing.
#include "support/AllocationCounter.h"
#include "ui/controls/ChannelAnimation.h"
#include "ui/controls/GenerateBounce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

ChannelFigureInput playing (float peak = 0.0f, float rms = 0.0f)
{
    ChannelFigureInput in;
    in.peak = peak;
    in.rms = rms;
    // Either level alone is enough: playing (0.0f, 0.01f) is active through its rms, while
    // playing() is a running host with an inactive channel.
    in.active = rms > 0.004f || peak > 0.012f;
    in.playing = true;
    return in;
}

// Compares without a tolerance on purpose, so a spring still creeping towards rest fails, and so
// does a NaN.
bool poseIsExactlyZero (const ChannelFigure& f)
{
    return f.stretch == 0.0f && f.offsetX == 0.0f && f.offsetY == 0.0f && f.rotation == 0.0f;
}
} // namespace

TEST (SpringModels, SubStepsFollowTheStepLengthAndAreBoundedByTheDtCap)
{
    struct Case { float dt, h0; int steps; };
    // The count is dt / h0 rounded up: 0.033 / 0.006 is 5.5, so 6. A step of 1.0e9 gives the same
    // 17 as 0.1, which shows the cap. Non-finite, negative and zero steps give a single sub-step.
    const Case cases[] = {
        { 0.033f, 0.006f, 6 }, { 0.033f, 0.004f, 9 }, { 0.005f, 0.006f, 1 }, { 0.005f, 0.004f, 2 },
        { 0.1f, 0.006f, 17 }, { 0.1f, 0.004f, 25 },
        { 1.0e9f, 0.006f, 17 }, { infinite, 0.004f, 1 }, { notANumber, 0.004f, 1 }, { -3.0f, 0.006f, 1 }, { 0.0f, 0.006f, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (springSubSteps (c.dt, c.h0), c.steps) << "dt " << c.dt << " h0 " << c.h0;

    Spring s;
    // The unusable steps must leave the position at exactly zero. The ordinary step after them
    // then has to move the spring, which it could not do with a NaN left in its velocity.
    advanceSpring (s, 1.0f, 100.0f, 10.0f, notANumber);
    advanceFineSpring (s, 1.0f, 100.0f, 10.0f, infinite);
    EXPECT_EQ (s.pos, 0.0f);
    advanceSpring (s, 1.0f, 100.0f, 10.0f, 0.033f);
    EXPECT_GT (s.pos, 0.0f);
}

TEST (ChannelFigure, StoppedHostSettlesToAnExactlyStillPose)
{
    ChannelAnimation animation;
    std::array<ChannelFigureInput, 9> stopped {};
    std::array<ChannelFigureInput, 9> loud;
    loud.fill (playing (0.8f, 0.3f));
    // About two seconds of loud playing set the figures in motion first, so that the 6.6 stopped
    // seconds have something to settle.
    for (int i = 0; i < 60; ++i)
        animation.advance (0.033f, loud, (i % 10) / 10.0);
    for (int i = 0; i < 200; ++i)
        animation.advance (0.033f, stopped, -1.0);

    for (const auto& f : animation.figures)
    {
        EXPECT_EQ (f.state, ChannelFigure::stopped);
        EXPECT_TRUE (poseIsExactlyZero (f)) << "figure " << f.id;
        EXPECT_NEAR (f.idleLevel, 0.22f, 0.001f);
        EXPECT_NEAR (f.stoppedLevel, 1.0f, 0.001f);
        EXPECT_TRUE (f.moving) << "idle and stopped levels keep the row repainting";
    }
}

TEST (ChannelFigure, NoSecondHitWithinSeventyMilliseconds)
{
    ChannelFigure figure;
    // A quiet lead-in of 0.9 s comes first, so the full-scale input that follows is a clear rise
    // on frame 0.
    for (int i = 0; i < 30; ++i)
        figure.advance (0.03f, playing (0.0f, 0.01f), -1.0);

    std::vector<int> hitFrames;
    for (int frame = 0; frame < 5; ++frame)
    {
        figure.advance (0.03f, playing (1.0f, 0.3f), -1.0);   // a full-scale onset every frame
        if (figure.hit)
            hitFrames.push_back (frame);
    }
    // Frames are 30 ms apart: frames 1 and 2 come 30 and 60 ms after the first hit and are
    // refused, and frame 3 comes at 90 ms.
    EXPECT_EQ (hitFrames, (std::vector<int> { 0, 3 }));
}

TEST (ChannelFigure, RowEightHopsAfterTheRippleDelayAndLandsWithAKick)
{
    ChannelAnimation animation;
    std::array<bool, 9> onHold {};
    // A row on hold must be left out when the others are armed.
    onHold[4] = true;
    animation.armGenerateAll (onHold);
    EXPECT_FALSE (animation.figures[4].armed);
    EXPECT_FLOAT_EQ (animation.figures[8].genDelay, 0.28f);

    std::array<ChannelFigureInput, 9> inputs {};
    float t = 0.0f, started = -1.0f, ended = -1.0f, velocityBeforeLanding = 0.0f;
    // The limit of two seconds ends the loop if the hop never finishes; ended then stays at -1 and
    // the duration check fails.
    for (int i = 0; i < 200 && ended < 0.0f; ++i)
    {
        // Read before the advance, because the landing changes the velocity within that same step.
        velocityBeforeLanding = animation.figures[8].springA.vel;
        animation.advance (0.01f, inputs, -1.0);
        t += 0.01f;
        const auto& f = animation.figures[8];
        if (started < 0.0f && f.generating)
            started = t;
        if (started >= 0.0f && ! f.generating)
        {
            ended = t;
            EXPECT_LT (f.springA.vel, velocityBeforeLanding - 2.0f) << "the landing kicks the spring down";
        }
    }
    // Start and end are only noticed at the end of a 0.01 s step, so each check allows one step
    // plus rounding.
    EXPECT_NEAR (started, 0.28f, 0.011f);
    EXPECT_NEAR (ended - started, ChannelFigure::hopDuration, 0.011f);
}

TEST (ChannelFigure, NonFiniteInputsNeverPoisonTheFigures)
{
    ChannelAnimation animation;
    std::array<ChannelFigureInput, 9> hostile;
    for (auto& in : hostile)
    {
        in = playing (notANumber, infinite);
        in.low = -infinite;
        in.mid = notANumber;
        in.high = infinite;
        in.active = true;
    }
    // Bad levels meet bad steps first, and the final 0.033 feeds them in with a valid step, so a
    // guard on dt alone would not pass.
    for (float dt : { notANumber, infinite, -1.0f, 1.0e9f, 0.033f })
        animation.advance (dt, hostile, std::numeric_limits<double>::quiet_NaN());

    std::array<ChannelFigureInput, 9> stopped {};
    // A NaN kept in any smoothed value would not decay during these 6.6 s, so it would still show
    // in the checks below.
    for (int i = 0; i < 200; ++i)
        animation.advance (0.033f, stopped, -1.0);
    for (const auto& f : animation.figures)
    {
        for (float v : { f.peakEnv, f.levelEnv, f.lowEnv, f.midEnv, f.highEnv, f.energy, f.springA.pos, f.springB.vel, f.idleLevel })
            EXPECT_TRUE (std::isfinite (v)) << "figure " << f.id;
        EXPECT_TRUE (poseIsExactlyZero (f)) << "figure " << f.id;
    }
}

TEST (ChannelFigure, KickHitNudgesTheBassFigureOncePerCooldown)
{
    ChannelAnimation animation;
    std::array<ChannelFigureInput, 9> inputs;
    inputs.fill (playing (0.0f, 0.01f));
    for (int i = 0; i < 30; ++i)
        animation.advance (0.03f, inputs, -1.0);

    inputs[0] = playing (1.0f, 0.3f);
    animation.advance (0.03f, inputs, -1.0);
    ASSERT_TRUE (animation.figures[0].hit);
    // The full cooldown on figure 1 is the trace of the nudge, as its own input stayed quiet.
    EXPECT_FLOAT_EQ (animation.figures[1].cooldown, ChannelAnimation::neighbourCooldown);

    inputs[0] = playing (0.0f, 0.01f);
    // Five quiet frames and the next hit make 0.18 s: past the 70 ms limit between hits, so figure
    // 0 can strike again, but within the neighbour's cooldown. A second nudge would have put the
    // cooldown back to its full value.
    for (int i = 0; i < 5; ++i)
        animation.advance (0.03f, inputs, -1.0);
    inputs[0] = playing (1.0f, 0.3f);
    animation.advance (0.03f, inputs, -1.0);
    ASSERT_TRUE (animation.figures[0].hit);
    EXPECT_LT (animation.figures[1].cooldown, ChannelAnimation::neighbourCooldown) << "still cooling down: no second nudge";
}

TEST (GenerateBounce, KickStrikesAtSeventeenHundredthsAndSettlesExactly)
{
    // A constant random source makes the run repeatable.
    GenerateBounce bounce ([] { return 0.5f; });
    bounce.advance (0.033f);
    EXPECT_FALSE (bounce.isMoving()) << "a bounce that was never kicked neither strikes nor sparks";

    bounce.kick (1.0f);
    float t = 0.0f, struckAt = -1.0f, stillAt = -1.0f;
    for (int i = 0; i < 400 && stillAt < 0.0f; ++i)
    {
        bounce.advance (0.01f);
        t += 0.01f;
        if (struckAt < 0.0f && bounce.struck)
            struckAt = t;
        if (! bounce.isMoving())
            stillAt = t;
    }
    EXPECT_NEAR (struckAt, GenerateBounce::strikeTime, 0.011f);
    // Coming to rest is checked from below only: stopping before settleTime would cut the movement
    // short. The positions must then be exactly zero, not merely small.
    EXPECT_GE (stillAt, GenerateBounce::settleTime);
    EXPECT_GT (stillAt, 0.0f) << "it comes to rest";
    EXPECT_EQ (bounce.s0.pos, 0.0f);
    EXPECT_EQ (bounce.s2.pos, 0.0f);
}

TEST (GenerateBounce, BlinkGapsFollowTheRandomSource)
{
    struct Case { float r; float gap; };
    // The two larger draws fit 2.4 + 3.6 * r: 0.5 gives 4.2 and 0.99 gives 5.964. The draws 0.0
    // and 0.1 both give the short gap of 0.28.
    for (const auto& c : { Case { 0.1f, 0.28f }, Case { 0.5f, 4.2f }, Case { 0.0f, 0.28f }, Case { 0.99f, 5.964f } })
    {
        GenerateBounce bounce ([&c] { return c.r; });
        // The 2.3 s end only 0.1 s after that blink, less than the shortest gap, so no second
        // blink can have replaced the value under test.
        for (int i = 0; i < 23; ++i)
            bounce.advance (0.1f);   // past the first blink at 2.2 s
        EXPECT_NEAR (bounce.nextBlink, c.gap, 1e-4f) << "r " << c.r;
        EXPECT_TRUE (bounce.isMoving()) << "a blink keeps the plates drawn";
    }
}

TEST (SpringModels, AdvanceAllocatesNothing)
{
    ChannelAnimation animation;
    GenerateBounce bounce;
    std::array<ChannelFigureInput, 9> inputs;
    inputs.fill (playing (0.7f, 0.2f));
    // Arming the hop and kicking the bounce first brings their moving phases into the measured
    // loop.
    animation.armGenerateAll ({});
    bounce.kick (1.0f);

    // Created after the set-up, so that allocations made while building and arming the models do
    // not count.
    ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
    {
        // Steps of 0.1 s need the most sub-steps, and 100 of them cover ten seconds, enough to
        // include blinks.
        animation.advance (0.1f, inputs, 0.25);
        bounce.advance (0.1f);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}
