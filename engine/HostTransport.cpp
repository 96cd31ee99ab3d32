/*
 * Reduces a play head report to a tempo and position the renderer can use directly. fromPlayHead
 * passes the report, or none for a null play head, to fromPosition, which starts from the previous
 * tempo and overwrites only what the host reports validly. advancedBy and beatPhase then work on
 * that result.
 */
#include "engine/HostTransport.h"

#include "engine/GrooveTiming.h"

#include <cmath>

namespace
{
// Beyond this a position cannot come from a real session; it would only overflow the step index.
constexpr double largestPlausibleBeat = 1.0e9;
} // namespace

HostTransport HostTransport::fromPosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                           double previousBpm) noexcept
{
    HostTransport t;
    t.bpm = GrooveTiming::clampTempo (std::isfinite (previousBpm) ? previousBpm : 128.0);

    if (! position.hasValue())
        return t;

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
    {
        t.bpm = GrooveTiming::clampTempo (*bpm);
        t.tempoReported = true;
    }

    t.playing = position->getIsPlaying();
    // A position counts only while playing, so a stopped transport leaves ppq at 0 and
    // positionValid false.
    if (const auto ppq = position->getPpqPosition();
        t.playing && ppq.hasValue() && std::isfinite (*ppq) && std::abs (*ppq) < largestPlausibleBeat)
    {
        t.ppq = *ppq;
        t.positionValid = true;
    }
    return t;
}

HostTransport HostTransport::fromPlayHead (juce::AudioPlayHead* playHead, double previousBpm) noexcept
{
    if (playHead == nullptr)
        return fromPosition ({}, previousBpm);
    return fromPosition (playHead->getPosition(), previousBpm);
}

HostTransport HostTransport::advancedBy (int samples, double sampleRate) const noexcept
{
    auto t = *this;
    if (positionValid)
        t.ppq += samples * GrooveTiming::beatsPerSample (bpm, sampleRate);
    return t;
}

float HostTransport::beatPhase() const noexcept
{
    // Floor keeps the phase non-negative for positions before zero: -0.25 gives 0.75.
    return positionValid ? (float) (ppq - std::floor (ppq)) : -1.0f;
}
