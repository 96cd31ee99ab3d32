#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** Where the notes of a lane's render start: a frame analysis (level, spectral flux, centroid and
    the level in four bands) and the onsets found in it. The note extraction's first half. */
namespace NoteOnsets
{
constexpr int hop = 128;
constexpr int window = 1024;

/** Bands in which a drum hit is heard over another's tail, and by which it is named. */
enum Band
{
    lowBand,       // below 150 Hz: kick bodies, bass
    lowMidBand,    // 150 to 600 Hz: snare and tom bodies
    highMidBand,   // 600 Hz to 4 kHz: snare noise, claps
    highBand,      // above 4 kHz: hats, the top of snare noise
    bandCount
};

struct FrameAnalysis
{
    std::vector<float> rms, flux, centroid;
    std::array<std::vector<float>, bandCount> bandRms;    // per frame: the part of rms in each band
};

FrameAnalysis analyseFrames (const std::vector<float>& x, double sr);

float largestIn (const std::vector<float>& v, int64_t from, int64_t to) noexcept;

/** Frames where a note starts: flux peaks above their surroundings while the level is up. */
std::vector<int32_t> detectOnsets (const std::vector<float>& x, double sr, bool drums, FrameAnalysis& a, float floorRms);

/** Trigger positions first, then the detected onsets that are not within 40 ms of one already kept. */
std::vector<int32_t> mergeWithTriggers (std::vector<int32_t> detected, const std::vector<double>& hitTimes, int64_t n,
                                        double sr);
} // namespace NoteOnsets
