/*
 * Renders a lane's loop at the tempo and pitch the session needs and records how well it turned
 * out. renderLoopForLane copies the lane's tuning under the lock, chooses the tempo, runs the warp
 * engine, then measures the timing, writes optional debug files and logs one line. The warp
 * statistics are reset before each render and collected straight after it, so that order must
 * stay. Failures end in an empty buffer, not an exception.
 */
#include "library/LaneLoopRendering.h"

#include "library/LaneSampleLoader.h"

#include "engine/CancelFlag.h"
#include "engine/UserDataFolder.h"
#include "library/LaneAutoTranspose.h"
#include "library/LoopTempoRules.h"
#include "library/LoopWarpEngine.h"
#include "library/OnsetDetection.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Sizes of the timing measurement printed in the log line. */
struct LoopLogSettings
{
    int minSamples;
    double strongFraction;   // of the largest onset strength
    double strengthFloor;
    double offGridSec;
};

const LoopLogSettings loopLogSettings { 16384, 0.25, 1e-9, 0.002 };

// Fixed notation, the last digit rounded half away from zero.
juce::String fixed (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    // Non-finite values print as 0, so a failed measurement cannot put "nan" or "inf" in the log.
    const double rounded = std::isfinite (value) ? std::round (value * scale) / scale : 0.0;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, decimals);   // no "-0.0"
}

bool isMelodicLaneType (int laneType) noexcept
{
    return laneType >= autoTransposeSettings.firstMelodicCategory && laneType <= autoTransposeSettings.lastMelodicCategory;
}
} // namespace

void LoopRenderReport::takeWarpStatistics() noexcept
{
    // These values belong to the latest warp, so they must be copied after renderWarpedLoop and
    // before the next reset.
    driftState = warpDriftState;
    closedLoopFirstMs = warpClosedLoopFirstMs;
    closedLoopBestMs = warpClosedLoopBestMs;
    biasFixMs = warpBiasFixMs;
    driftMaxMs = warpDriftMaxMs;
    driftMedianMs = warpDriftMedianMs;
}

juce::String formatLoopLaneLine (const LoopRenderReport& r)
{
    auto line = "LOOP lane " + juce::String (r.lane) + "  " + r.fileName + "  bars=" + juce::String (r.bars)
                + "  fileBpm=" + fixed (r.fileBpm, 2) + "  host=" + fixed (r.hostBpm, 2)
                + (r.hostTempoKnown ? "" : " (unknown)")
                + "  render=" + (r.rendered ? fixed (r.targetBpm, 2) : juce::String ("none"))
                + "  semis=" + fixed (r.semis, 1) + "  alignMs=" + fixed (r.alignMs, 1) + "  residualMs=" + r.residual;

    // A negative first value means there is no closed-loop measurement to print.
    if (r.closedLoopFirstMs >= 0.0)
    {
        line << "  closedLoop first=" << fixed (r.closedLoopFirstMs, 2) << "ms best=" << fixed (r.closedLoopBestMs, 2) << "ms";
        if (r.biasFixMs != 0.0)
            line << " biasFix=" << fixed (r.biasFixMs, 2) << "ms";
    }
    if (r.driftState != 0)
        line << "  drift=" << fixed (r.driftMedianMs, 1) << "/" << fixed (r.driftMaxMs, 1) << "ms";
    return line;
}

juce::String measureLoopResidual (const juce::AudioBuffer<float>& loop, double sampleRate, double bpm)
{
    const auto& cfg = loopLogSettings;
    const int len = loop.getNumSamples();
    const int channels = loop.getNumChannels();
    // The same "n/a" covers a loop too short to measure, one without channels and an unusable
    // tempo, which would otherwise be a divisor below.
    if (len < cfg.minSamples || channels < 1 || ! (std::isfinite (bpm) && bpm > 0.0))
        return "n/a";

    std::vector<float> mono ((size_t) len, 0.0f);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::add (mono.data(), loop.getReadPointer (c), len);
    juce::FloatVectorOperations::multiply (mono.data(), 1.0f / (float) channels, len);

    const auto& limits = gridOffsetLimitsForLog;
    const double offset = estimateGridOffset (mono.data(), len, sampleRate, bpm, limits.minSec, limits.maxSec, 0.0);

    const auto onsets = detectOnsetsPrecise (mono.data(), len, sampleRate);
    // Starting from a small floor instead of zero keeps onsets of zero strength from counting as
    // strong when nothing louder exists.
    double maxStrength = cfg.strengthFloor;
    for (const auto& o : onsets)
        maxStrength = std::max (maxStrength, o.strength);

    const double sixteenth = 60.0 / bpm / 4.0;
    int strong = 0, off = 0;
    for (const auto& o : onsets)
        if (o.strength >= cfg.strongFraction * maxStrength)
        {
            ++strong;
            // The onset time is expressed in sixteenths and its distance to the nearest one turned
            // back into seconds. At 120 BPM a sixteenth lasts 0.125 s, so a hit at 0.253 s is
            // 2.024 steps in, 3 ms off the grid, and counts as off.
            const double u = o.timeSec / sixteenth;
            if (std::abs (u - std::round (u)) * sixteenth > cfg.offGridSec)
                ++off;
        }

    return fixed (offset * 1000.0, 2) + "  strongHits=" + juce::String (strong) + " off>2ms=" + juce::String (off);
}

void writeDebugWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // FileOutputStream appends to an existing file, so the old one has to go first. This also
    // happens when the buffer turns out to be unusable, so no outdated dump is left under that
    // name.
    file.deleteFile();
    if (buffer.getNumChannels() < 1 || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    if (! stream->openedOk())
        return;

    juce::WavAudioFormat wav;
    // The stream stays with its unique_ptr until a writer exists, because createWriterFor takes
    // ownership only on success. Destroying the writer at the end of the function completes the
    // file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return;
    stream.release();   // the writer owns it now
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::File loopDumpFolder()
{
    return userDataFolder().getChildFile ("dump");
}

void dumpLoopRender (int lane, const PreparedSample& prepared,
                     const juce::AudioBuffer<float>* rendered, double hostBpm) noexcept
{
    try
    {
        const auto folder = loopDumpFolder();
        // Dumping is switched on by placing ON.txt in the dump folder. The check runs on each
        // call, so it takes effect without a restart.
        if (! folder.getChildFile ("ON.txt").existsAsFile())
            return;

        const auto prefix = "lane" + juce::String (lane);
        if (prepared.buffer != nullptr)
            writeDebugWav (folder.getChildFile (prefix + "_source.wav"), *prepared.buffer, prepared.sampleRate);
        if (rendered != nullptr)
            writeDebugWav (folder.getChildFile (prefix + "_render.wav"), *rendered, prepared.sampleRate);

        const auto info = prepared.fileName + "\nbars=" + juce::String (prepared.bars) + "\nfileBpm=" + fixed (prepared.bpm, 3)
                          + "\nhostBpm=" + fixed (hostBpm, 3) + "\nrate=" + fixed (prepared.sampleRate, 1) + "\n";
        folder.getChildFile (prefix + "_info.txt").replaceWithText (info, false, false, "\r\n");
    }
    catch (...)
    {
    }
}

SharedAudioBuffer LaneSampleLoader::renderLoopForLane (int lane, SharedPreparedSample prepared,
                                                       LoopRenderFacts& madeWith, bool forGeneration)
{
    // Set before anything can fail, so an early return leaves zero semitones and tempo instead of
    // the caller's old values.
    madeWith = { 0.0, 0.0, grooveSettings.swing() };
    try
    {
        if (! isValidLane (lane) || prepared == nullptr || ! prepared->isLoop || prepared->buffer == nullptr)
            return {};

        int laneType = lane, targetRoot = -1;
        double semitones = 0.0;
        bool targetMinor = false;
        {
            // The lock covers only the copying of the tuning; the slow warp below works on these
            // local values.
            const juce::ScopedLock lock (laneStore.laneLock);
            const auto& state = laneStore.lanes[(size_t) lane];
            laneType = state.category < 0 ? lane : state.category;
            semitones = state.semitones;
            targetRoot = state.targetRoot;
            targetMinor = state.targetMinor;
            // Generation resets the tuning of unlocked lanes when it installs a pick.
            if (! state.tuneLocked && (forGeneration || generationProtocol.generationRendering()))
            {
                semitones = 0.0;
                targetRoot = -1;
            }
        }

        const auto& sample = *prepared;
        // This uses the key of the prepared sample, not the one stored in the lane, so the shift
        // fits the audio being rendered. Clearing targetRoot above also switches it off.
        const double automatic = isMelodicLaneType (laneType) && targetRoot >= 0 && sample.keyValid
                                     ? keyShiftWithCents (targetRoot, targetMinor, sample.keyPitchClass, sample.keyMinor,
                                                          sample.keyIsRootNote, sample.keyCents)
                                     : 0.0;
        // The limit applies to the sum: manual tuning and key shift may each be within range and
        // still exceed it together.
        const double semis = std::clamp (semitones + automatic, -loopWarpSettings.maxSemitones, loopWarpSettings.maxSemitones);
        // The host tempo is read once, so the warp, the dump and the log line agree even if it
        // changes meanwhile.
        const double host = hostBpm.load();
        const bool hostKnown = hostTempoKnown.load();
        const auto reading = foldLoopTempo (sample.bpm, sample.bars, host, hostKnown);
        const double target = warpTargetBpm (reading.bpm, host, hostKnown);
        const float runSwing = generationProtocol.prefetchSwing();
        // A negative prefetch swing means none is set, and the current groove setting applies. The
        // value is kept so that madeWith reports the swing really used.
        const float loopSwing = runSwing >= 0.0f ? runSwing : grooveSettings.swing();

        resetWarpStatistics();
        double alignMs = 0.0;
        auto rendered = renderWarpedLoop (*sample.buffer, semis, reading.bpm, target, sample.sampleRate, &alignMs,
                                          loopSwing, isDrumLikeLaneType (laneType));
        // A cancelled render is dropped before it is measured, dumped or logged, and madeWith
        // keeps its zeros.
        if (cancelRequested())
            return {};

        LoopRenderReport report;
        report.lane = lane;
        report.fileName = sample.fileName;
        report.bars = sample.bars;
        report.fileBpm = sample.bpm;
        report.hostBpm = host;
        report.hostTempoKnown = hostKnown;
        report.rendered = rendered != nullptr;
        report.targetBpm = target;
        report.semis = semis;
        report.alignMs = alignMs;
        report.takeWarpStatistics();
        // Without a render the source itself is measured against its own tempo, so the log still
        // says something about its timing.
        report.residual = measureLoopResidual (rendered != nullptr ? *rendered : *sample.buffer, sample.sampleRate,
                                               rendered != nullptr && target > 0.0 ? target : sample.bpm);

        dumpLoopRender (lane, sample, rendered.get(), host);
        logLine (formatLoopLaneLine (report));

        // The facts are filled in only alongside a buffer, so they describe what is returned.
        if (rendered != nullptr)
            madeWith = { semis, target, loopSwing };
        return rendered;
    }
    catch (...)
    {
        madeWith.semitones = madeWith.bpm = 0.0;
        return {};
    }
}
