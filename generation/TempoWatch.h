#pragma once

/**
    Watches the host tempo and swing while the generation worker is idle and says when the loops
    should be warped again: once a new tempo or swing has held for two further checks, so a tempo
    ramp or a swing drag is not chased on every wake-up.
*/
struct TempoWatch
{
    double lastSeenBpm = 0.0;
    float lastSeenSwing = 0.0f;
    int stableChecks = 0;
    double rerenderBpm = 0.0;
    float rerenderSwing = 0.0f;

    /** One idle check with the current tempo and swing; true when a re-render is due. */
    bool check (double bpm, float swing) noexcept;
};
