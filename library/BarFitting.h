#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

/** The 4/4 bar counts a loop may span, in the order every search walks them. */
constexpr std::array<int32_t, 8> loopBarCounts { 1, 2, 3, 4, 6, 8, 12, 16 };

/** Seconds of one 4/4 bar at 1 BPM: bars x this / tempo is a loop's length. */
constexpr double secondsPerBarAtOneBpm = 240.0;

/** The bars and tempo that explain a loop's length. */
struct BarFit
{
    int32_t bars = 1;
    double bpm = 120.0;
    bool fromName = false;    // rests on a tempo written in the name
    double error = 1.0;       // relative length error (signed in the name stages)
    double nominalSec = 0.0;  // > 0 when the file is taken as a longer or truncated loop
};

/** Finds the bar count, and the tempo, that explain a duration: first from the name tempos
    (the first one with a wider tolerance), then, for the first name tempo, a loop with a tail or
    a truncated end, and finally the tempo nearest to preferredBpm. */
BarFit fitBarsToDuration (double durationSec, double preferredBpm, const std::vector<double>& nameBpms);

/** False for the three-bar multiples 3, 6 and 12, which are rare in sample packs. */
bool isPowerOfTwoBarCount (int32_t bars) noexcept;

/** The length-only fit of fitBarsToDuration's last stage, among the power-of-two bar counts only. */
BarFit fitPowerOfTwoBars (double durationSec, double preferredBpm);

/** True when a lower-case name states this bar count: "3 bars", "3bar", "3-bar", "3_bars". */
bool nameStatesBarCount (std::string_view lowerCaseName, int32_t bars);

/** The tempo next to a "bpm" marker in a lower-case name (60..200), or 0. */
double bpmFromName (std::string_view lowerCaseName);

/** The marked tempo first, then every free-standing 2- or 3-digit number of 70..180. */
std::vector<double> bpmCandidatesFromName (std::string_view lowerCaseName);
