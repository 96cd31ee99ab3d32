/*
 * Turns channel level readings into the poses of nine figures. Each advance scales the inputs by
 * decaying envelopes, detects hits, picks a state, kicks four springs and sums them with beat,
 * sway and hop motion before clamping. Afterwards some hits and entries push a paired figure.
 * Envelopes, state and springs carry over between calls, so a pose depends on history as well as
 * on the current input.
 */
#include "ui/controls/ChannelAnimation.h"

#include <algorithm>
#include <cmath>

// Indexed by ChannelFigure::id, which is the figure's position. ChannelAnimation::advance pairs
// figures by the same positions, so reordering these rows also changes which profiles push each
// other.
const std::array<FigureProfile, 9> figureProfiles { {
    //  name        c0    c1    c2    c3    c4  c5  c6  c7    c8    c9   c10  c11  c12    k     d
    { "KICK",      1.0f, 1.0f, 0.0f, 0.15f, 0, 0, 0, 0,     0.55f, 1.0f, 0.5f, 0.0f, 0.0f, 210, 10.5f },
    { "BASS",      0.35f, 0.45f, 1.0f, 0.55f, 0, 0, 0, 0.15f, 0.8f, 0.4f, 1.0f, 0.2f, 0.0f, 120, 7.5f },
    { "HI-HAT",    0.35f, 0.3f, 0.0f, 0.1f, 1, 0, 0, 0,     0.25f, 0.8f, 0.0f, 0.2f, 1.0f, 380, 15 },
    { "CLAP",      0.7f, 1.0f, 0.0f, 0.35f, 0, 0, 0, 0,     0.25f, 1.0f, 0.0f, 0.6f, 0.4f, 330, 12 },
    { "PERC 1",    0.45f, 0.45f, 0.4f, 0.85f, 0, 0, 0, 0,   0.3f, 0.9f, 0.1f, 0.6f, 0.4f, 200, 9 },
    { "PERC 2",    0.55f, 0.4f, 0.0f, 0.55f, 0, 1, 0, 0,    0.35f, 0.9f, 0.1f, 0.6f, 0.4f, 190, 9 },
    { "SYNTH",     0.15f, 0.2f, 0.35f, 0.25f, 0, 0, 1, 0,   0.3f, 0.3f, 0.2f, 1.0f, 0.3f, 70, 6 },
    { "VOCAL",     0.3f, 0.3f, 0.3f, 0.4f, 0, 0, 0, 1,      0.45f, 0.3f, 0.2f, 1.0f, 0.2f, 160, 9 },
    { "TOP LOOP",  0.65f, 0.65f, 0.75f, 0.45f, 0, 0, 0, 0,  0.9f, 0.7f, 0.4f, 0.5f, 0.5f, 170, 8.5f },
} };

namespace
{
constexpr float pi = 3.14159265f;

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

ChannelFigureInput sanitised (const ChannelFigureInput& in) noexcept
{
    // Non-finite readings become 0 because a NaN in avgPeak or an infinity in an envelope would
    // stay there for good.
    auto out = in;
    out.rms = finiteOrZero (in.rms);
    out.peak = finiteOrZero (in.peak);
    out.low = finiteOrZero (in.low);
    out.mid = finiteOrZero (in.mid);
    out.high = finiteOrZero (in.high);
    return out;
}

/** Ratio of an input to its envelope (floored at 0.02), capped at 1; then the envelope follows. */
float followEnvelope (float& envelope, float input, float decay) noexcept
{
    // Uses the envelope from before this input: against 0.5, an input of 0.25 gives 0.5, while 0.8
    // gives 1 and lifts the envelope to 0.8.
    const float ratio = std::min (input / std::max (envelope, 0.02f), 1.0f);
    envelope = std::max (envelope * decay, input);
    return ratio;
}

// y feeds the stretch, squash the vertical offset and wobble the rotation.
struct Hop
{
    float y = 0, squash = 0, wobble = 0;
};

// g is seconds since the hop began. y rises to 0.9 at 0.12, falls to -1 at 0.3, fades to about
// -0.03 by 0.85, then follows a half sine towards -0.45.
Hop hopShape (float g) noexcept
{
    if (g < 0.12f)
    {
        const float u = g / 0.12f;
        return { 0.9f * u, 1.5f * u, 0.0f };
    }
    if (g < 0.3f)
    {
        const float u = (g - 0.12f) / 0.18f;
        return { 0.9f - 1.9f * u, 1.5f - 7.5f * u, 0.0f };
    }
    if (g < 0.85f)
    {
        const float e = std::exp (-3.5f * (g - 0.3f) / 0.55f);
        return { -e, -6.0f * e, 0.09f * e * std::sin (62.0f * g) };
    }
    const float q = std::sin (pi * (g - 0.85f) / 0.3f);
    return { -0.45f * q, -3.0f * q, 0.0f };
}
} // namespace

void ChannelFigure::armHop (float delaySeconds) noexcept
{
    armed = true;
    // A delay of zero, or one that is not finite, starts the hop on the next advance.
    genDelay = std::isfinite (delaySeconds) ? delaySeconds : 0.0f;
    genTime = -1.0f;
}

void ChannelFigure::advance (float dt, const ChannelFigureInput& rawInput, double beat) noexcept
{
    dt = sanitiseAnimationStep (dt);
    const auto in = sanitised (rawInput);
    if (! std::isfinite (beat))
        beat = -1.0;
    const auto& P = figureProfiles[(size_t) std::clamp (id, 0, 8)];

    // These last for one advance, so ChannelAnimation::advance reads them straight after it.
    hit = entered = false;
    hitStrength = 0;
    cooldown = std::max (cooldown - dt, 0.0f);
    time += dt;

    // Envelopes: each input is judged against its own recent maximum.
    peakEnv = std::max ({ (1.0f - 0.35f * dt) * peakEnv, in.peak, 0.02f });
    const float pk = std::min (in.peak / peakEnv, 1.0f);
    const float decay = 1.0f - 0.25f * dt;
    const float lv = followEnvelope (levelEnv, in.rms, decay);
    const float lo = followEnvelope (lowEnv, in.low, decay);
    const float mi = followEnvelope (midEnv, in.mid, decay);
    const float hi = followEnvelope (highEnv, in.high, decay);

    // Onsets, at most one per 70 ms.
    avgPeak += (pk - avgPeak) * (pk > avgPeak ? 0.25f : 0.12f);
    // The average has already moved towards pk. With an average of 0.2 and pk 0.6 it becomes 0.3,
    // and the strength is (0.6 - 0.345 - 0.06) * 2.6 = 0.51: a hit, but too weak for an accent. A
    // steady level gives 0.
    const float strength = std::clamp ((pk - 1.15f * avgPeak - 0.06f) * 2.6f, 0.0f, 1.0f);
    sinceHit += dt;
    if (strength > 0.28f && sinceHit > minHitGap && in.active)
    {
        hitStrength = strength;
        hit = true;
        sinceHit = 0;
    }

    quietTime = in.active ? 0.0f : quietTime + dt;

    // The order sets the priority: muted, generating, stopped, then quiet. A playing figure turns
    // quiet after 0.45 s without input, but a stopped or muted one waits until 2.5 s, so it can
    // still make its entrance when sound arrives. Returning from quiet goes straight to grooving,
    // without an intro.
    const int old = state;
    if (in.muted)
        state = mutedState;
    else if (generating)
        state = generatingState;
    else if (! in.playing)
        state = stopped;
    else if (quietTime >= 0.45f)
        state = quietTime > 2.5f || (old != stopped && old != mutedState) ? quiet : old;
    else if (old == stopped || old == mutedState)
    {
        state = intro;
        introTime = 0;
        entered = true;
    }
    else if (old == intro)
    {
        introTime += dt;
        if (introTime > 0.5f)
            state = grooving;
    }
    else if (old == quiet || old == generatingState)
        state = grooving;

    if (state == grooving && hit && hitStrength > 0.62f)
    {
        state = accent;
        accentTime = 0;
    }
    if (state == accent)
    {
        accentTime += dt;
        if (accentTime > 0.16f)
            state = grooving;
    }
    if (state == mutedState && old != mutedState)
        springC.vel -= 0.6f;

    // The hop of a regenerated row.
    if (armed)
    {
        genDelay -= dt;
        if (genDelay <= 0)
        {
            // The hop's first step runs in this same call, but the state was chosen above, so
            // generatingState follows one advance later.
            armed = false;
            generating = true;
            genTime = 0;
        }
    }
    Hop hop;
    if (generating)
    {
        genTime += dt;
        if (genTime < hopDuration)
            hop = hopShape (genTime);
        else
        {
            springA.vel -= 3.0f;   // the landing
            generating = false;
        }
    }

    // The range test relies on the numeric order of the states from intro to quiet. Kicks change
    // velocity only, and flip makes successive hits lean to opposite sides.
    if (hit && state >= intro && state <= quiet)
    {
        const float h = hitStrength;
        const float side = flip ? 1.0f : -1.0f;
        springA.vel += 9.0f * h * P.stretchKick;
        springB.vel -= 110.0f * h * P.verticalKick;
        springC.vel += 5.0f * side * h * P.sideKick;
        if (P.spinKick > 0)
            springD.vel += 90.0f * side * h * P.spinKick;
        flip = ! flip;
    }

    const float e = std::min (1.0f, 0.35f * P.peakWeight * pk + 0.45f * P.lowWeight * lo
                                        + 0.35f * P.midWeight * mi + 0.35f * P.highWeight * hi + 0.25f * lv);
    // This and the other averages below move a fixed share per call, independent of dt.
    energy += (e - energy) * 0.18f;

    float grooveTarget = 0;
    if (state == intro)
        grooveTarget = 0.7f;
    else if (state == grooving || state == accent)
        grooveTarget = 0.35f + 0.65f * energy;
    else if (state == quiet)
        grooveTarget = 0.18f;
    groove += (grooveTarget - groove) * 0.12f;

    const bool resting = state == stopped || state == mutedState;
    const float A = resting ? 0.9f : 0.35f;
    const float sw = std::sin ((resting ? 1.25f : 2.1f) * time + 0.9f * (float) id);

    float bounce = 0, nodAmt = 0;
    if (groove > 0.05f)
    {
        // A negative or non-finite beat falls back to 2.1 cycles a second. The bounce is zero at
        // whole N and largest halfway: at N = 0.5, with groove 0.6 and beatBounce 1, it is -3.3.
        const float N = beat >= 0 ? (float) beat : std::fmod (2.1f * time, 1.0f);
        const float hump = std::sin (pi * N);
        bounce = -5.5f * P.beatBounce * groove * std::abs (hump);
        nodAmt = (0.65f * lo + 0.35f) * groove * hump;
    }

    float buzzX = 0, buzzR = 0, sway2 = 0, vocal = 0;
    if (P.buzz > 0)
    {
        const float amount = P.buzz * groove * (0.6f * hi + 0.4f);
        buzzX = 1.1f * amount * std::sin (58.0f * time);
        buzzR = 0.022f * amount * std::sin (47.0f * time + 1.3f);
    }
    if (P.sway > 0)
        sway2 = 2.4f * P.sway * (mi + 0.3f) * groove * std::sin (1.7f * time + (float) id);
    if (P.vocalStretch > 0 && (state == grooving || state == accent))
        vocal = -3.4f * P.vocalStretch * lv;

    // Runs after the kicks above so that they act in this step. All four springs aim at 0, with B,
    // C and D using reduced shares of the profile's stiffness and damping.
    advanceFineSpring (springA, 0, P.stiffness, P.damping, dt);
    advanceFineSpring (springB, 0, 0.8f * P.stiffness, 0.9f * P.damping, dt);
    advanceFineSpring (springC, 0, 0.5f * P.stiffness, 0.7f * P.damping, dt);
    advanceFineSpring (springD, 0, 0.45f * P.stiffness, 0.65f * P.damping, dt);

    float vert = 1.1f * springB.pos + bounce + sway2 + vocal + hop.squash + 0.5f * A * sw;
    float str = springA.pos + 0.9f * hop.y + 0.012f * A * sw;
    float side = 6.5f * P.nod * nodAmt + 0.7f * springD.pos + buzzX;
    float rot = 0.09f * P.nod * nodAmt + 0.35f * springC.pos + buzzR + hop.wobble;

    float restTarget = 0, restRate = 0.5f, idleTarget = 0;
    if (state == intro)
    {
        // m reaches 1 after 0.5 s. Both terms are zero at m = 0 and m = 1, so the entrance starts
        // and ends without a jump; at m = 0.5 the vertical term is -3.
        const float m = std::min (2.0f * introTime, 1.0f);
        str -= 0.35f * (1.0f - m) * std::sin (2.0f * pi * m);
        vert -= 3.0f * std::sin (pi * m);
        idleTarget = 0.22f * (1.0f - m);
    }
    else if (state == accent)
        str -= 0.15f;
    if (resting)
    {
        restTarget = 1.0f;
        restRate = 0.25f;
        idleTarget = state == stopped ? 0.22f : 0.3f;
    }
    else if (state == quiet)
        idleTarget = 0.04f;

    rest += (restTarget - rest) * restRate;
    if (rest > 0.001f)
    {
        // Fades the pose out at rest. From 0, rest passes 0.98 on the 14th resting advance, and
        // the cut to zero then removes the remaining motion. Leaving rest is quicker, halving it
        // on each call.
        const float keep = rest > 0.98f ? 0.0f : 1.0f - rest;
        vert *= keep;
        str *= keep;
        side *= keep;
        rot *= keep;
    }

    idleAvg += (idleTarget - idleAvg) * 0.12f;
    stoppedAvg += ((state == stopped ? 1.0f : 0.0f) - stoppedAvg) * 0.1f;

    stretch = std::clamp (str, -1.0f, 1.0f);
    offsetY = std::clamp (vert, -16.0f, 5.0f);
    offsetX = std::clamp (side, -9.0f, 9.0f);
    rotation = std::clamp (rot, -0.16f, 0.16f);
    idleLevel = idleAvg;
    stoppedLevel = stoppedAvg;
    // Once settled, stopped, muted and quiet figures idle at 0.22, 0.3 and 0.04, above the 0.012
    // limit, so they still count as moving.
    moving = std::abs (stretch) > 0.004f || std::abs (offsetX) > 0.05f || std::abs (offsetY) > 0.05f
             || std::abs (rotation) > 0.0008f || idleAvg > 0.012f || stoppedAvg > 0.02f;
}

ChannelAnimation::ChannelAnimation() noexcept
{
    for (size_t k = 0; k < figures.size(); ++k)
        figures[k].id = (int) k;
}

void ChannelAnimation::armGenerateAll (const std::array<bool, 9>& rowOnHold) noexcept
{
    // Held rows keep their place in the ripple: with row 1 on hold, row 2 still waits two delays.
    for (size_t r = 0; r < figures.size(); ++r)
        if (! rowOnHold[r])
            figures[r].armHop (rippleDelay * (float) r);
}

namespace
{
/** A neighbour's nudge, applied only when the receiving figure is not cooling down. */
void nudge (ChannelFigure& f, float stretchKick, float rollKick) noexcept
{
    // A nudge during the cooldown is dropped, not saved for later.
    if (f.cooldown > 0)
        return;
    f.springA.vel += stretchKick;
    f.springC.vel += rollKick;
    f.cooldown = ChannelAnimation::neighbourCooldown;
}
} // namespace

void ChannelAnimation::advance (float dt, const std::array<ChannelFigureInput, 9>& inputs, double beat) noexcept
{
    // All figures advance first, so the pairings see every hit of this step; the nudges reach the
    // springs on the next advance.
    for (size_t k = 0; k < figures.size(); ++k)
        figures[k].advance (dt, inputs[k], beat);

    auto& f = figures;
    if (f[0].hit && inputs[1].active)
        nudge (f[1], 2.1f * f[0].hitStrength, 0.56f * f[0].hitStrength);
    if (f[2].hit && f[3].hit)
    {
        nudge (f[2], 2.4f, -0.64f);
        nudge (f[3], 2.4f, 0.64f);
    }
    // If both hit with both inputs active, only figure 5 is nudged, so the push never goes both
    // ways in one step.
    if (f[4].hit && inputs[5].active)
        nudge (f[5], 2.4f, -0.64f);
    else if (f[5].hit && inputs[4].active)
        nudge (f[4], 2.4f, 0.64f);
    // Unlike the pair above, these two checks are independent, so figures entering together push
    // each other.
    if (f[6].entered && inputs[7].active)
        nudge (f[7], 3.6f, 0.96f);
    if (f[7].entered && inputs[6].active)
        nudge (f[6], 2.7f, -0.72f);
}
