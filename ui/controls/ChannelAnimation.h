#pragma once

#include "ui/controls/Spring.h"

#include <array>

/** What the refresh timer hands one row's figure each tick. */
struct ChannelFigureInput
{
    float rms = 0.0f;     // the channel's RMS meter
    float peak = 0.0f;    // its peak meter since the last tick
    float low = 0.0f, mid = 0.0f, high = 0.0f;   // its band levels
    bool active = false;
    bool muted = false;
    bool playing = false;
};

/** How one row position's figure moves; named after the channel of that row in the default order. */
struct FigureProfile
{
    const char* name;
    float verticalKick, stretchKick, nod, sideKick, buzz, spinKick, sway, vocalStretch, beatBounce;
    float peakWeight, lowWeight, midWeight, highWeight;
    float stiffness, damping;
};

extern const std::array<FigureProfile, 9> figureProfiles;

/** One row position's animated figure: listens for hits, grooves to the beat, idles, slumps when
    muted and hops when its row is regenerated. Its pose outputs are exposed for drawing. */
struct ChannelFigure
{
    enum State { stopped, intro, grooving, accent, quiet, mutedState, generatingState };

    /** dt in seconds (clamped to 0..0.1); beat is the host beat phase 0..1, negative without a
        position. Non-finite inputs count as 0 (as "no position" for the beat). */
    void advance (float dt, const ChannelFigureInput& input, double beat) noexcept;

    /** Starts the hop of a regenerated row after delaySeconds. */
    void armHop (float delaySeconds) noexcept;

    int id = 0;
    int state = stopped;

    float stretch = 0, offsetX = 0, offsetY = 0, rotation = 0, idleLevel = 0, stoppedLevel = 0;
    bool moving = false;

    Spring springA, springB, springC, springD;

    float time = 0, introTime = 0, accentTime = 0, quietTime = 10, sinceHit = 1, cooldown = 0;

    float peakEnv = 0.05f, levelEnv = 0.05f, lowEnv = 0.05f, midEnv = 0.05f, highEnv = 0.05f;
    float avgPeak = 0, energy = 0, groove = 0, idleAvg = 0.2f, stoppedAvg = 1, rest = 1;

    bool flip = false, hit = false, entered = false;
    float hitStrength = 0;

    bool armed = false, generating = false;
    float genDelay = 0, genTime = 0;

    static constexpr float minHitGap = 0.07f;
    static constexpr float hopDuration = 1.15f;
};

/** The nine row figures, advanced together so that neighbours can react to each other. */
class ChannelAnimation
{
public:
    ChannelAnimation() noexcept;

    /** Advances every figure, then the neighbour reactions. Allocates nothing. */
    void advance (float dt, const std::array<ChannelFigureInput, 9>& inputs, double beat) noexcept;

    /** GENERATE ALL: every row not on HOLD hops, in a ripple from the top 35 ms apart. */
    void armGenerateAll (const std::array<bool, 9>& rowOnHold) noexcept;

    bool enabled = true;
    std::array<ChannelFigure, 9> figures;

    static constexpr float rippleDelay = 0.035f;
    static constexpr float neighbourCooldown = 1.1f;
};
