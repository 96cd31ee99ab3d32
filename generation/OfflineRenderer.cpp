/*
 * Turns a snapshot of lane settings into a finished stereo buffer, faster or slower than real
 * time, with no playback state carried in. The length is fixed first, from the steps, loop cycles
 * and sample tails. Each audible lane is then placed into a scratch buffer, run through its stages
 * in chunks and added to the output. One trigger cache serves all lanes of a render, so lanes
 * pumped by the same source share one list. Master gain and clipping come last, and only when the
 * render is not raw.
 */
#include "generation/OfflineRenderer.h"

#include "engine/GrooveTiming.h"
#include "engine/LaneStageRunner.h"
#include "engine/PumpState.h"
#include "engine/SidechainPump.h"
#include "engine/TriggerLists.h"
#include "engine/VoiceSource.h"
#include "generation/ExportTempo.h"
#include "library/SampleCategory.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr double maximumBeats = 256.0;
constexpr int chunkLength = 8192;                  // stages run over the render in pieces of this size

int32_t offlineStepCount (const OfflineRenderInput& input) noexcept
{
    return std::clamp (input.stepCount, 16, maxSteps);
}

float offlineSwing (const OfflineRenderInput& input) noexcept
{
    // The finite test has to come first, because std::clamp hands a NaN back unchanged.
    return std::isfinite (input.swing) ? std::clamp (input.swing, 0.0f, 1.0f) : 0.0f;
}

/** The settings of one render, sanitised once. */
struct RenderContext
{
    // Members initialise in declaration order and framesPerBeat divides by bpm, so bpm must stay
    // above it. The constructor leaves beats and frames at their defaults; renderOfflineLanes sets
    // them once the length is known.
    int32_t steps = 32;
    double bpm = 120.0;
    float swing = 0.0f;
    double framesPerBeat = 22050.0;
    double beats = 8.0;
    int32_t frames = 1;

    explicit RenderContext (const OfflineRenderInput& input)
        : steps (offlineStepCount (input)),
          bpm (exportTempo (input.bpm)),
          swing (offlineSwing (input)),
          framesPerBeat (60.0 / bpm * exportSampleRate)
    {
    }

    // Rounds to the nearest frame, halves away from zero: with 22050 frames per beat, beat 0.25 is
    // 5512.5 and becomes frame 5513.
    int64_t frameOf (double beat) const noexcept { return std::llround (beat * framesPerBeat); }
};

/** Calls work (start, count) over [0, total) in chunks. */
template <typename Work>
void forEachChunk (int32_t total, Work&& work)
{
    // The last piece may be short: 20000 frames give 8192, 8192 and 3616.
    for (int32_t start = 0; start < total; start += chunkLength)
        work (start, std::min (chunkLength, total - start));
}

bool isKickLane (const LaneView& v) noexcept
{
    return v.effectiveCategory == Category::kick;
}

/** Places one lane's sample into its cleared stereo buffer. */
class VoiceWriter
{
public:
    VoiceWriter (const VoiceSource& s, float* l, float* r, int32_t frames) : source (s), left (l), right (r), length (frames) {}

    /** A loop following the render's beat: every frame maps into the trimmed region's cycle. */
    void writeLoop (double cycleBeats, double regionBeats, const RenderContext& ctx)
    {
        const double beatsPerFrame = ctx.bpm / (60.0 * exportSampleRate);
        const double span = source.hi - source.lo;
        for (int32_t m = 0; m < length; ++m)
        {
            // The inner fmod restarts the pattern at each cycle, the outer one repeats the region
            // inside it. With a cycle of 8 beats and a region of 3, beat 7 reads region beat 1,
            // and beat 8 starts again at 0 although the third pass was not finished.
            const double b = std::fmod (std::fmod (m * beatsPerFrame, cycleBeats), regionBeats);
            const double q = b / regionBeats * span + source.lo;
            const auto i = (int64_t) std::floor (q);
            if (i >= source.lo && i < source.hi)
                writeFrame (m, q, 1.0f);
        }
    }

    /** One hit from frame e, stepping the source by rate, until the region or [e, limit) ends. */
    void writeSpan (int64_t e, int64_t limit, double rate, float gain)
    {
        // A hit can start before frame 0. Its early frames are skipped but the source position
        // still counts from e, so with e = -10 frame 0 reads ten steps into the sample and the
        // timing holds.
        for (int64_t m = std::max<int64_t> (e, 0); m < std::min<int64_t> (limit, length); ++m)
        {
            const double q = source.lo + (double) (m - e) * rate;
            const double whole = std::floor (q);
            if (whole < 0.0 || whole >= source.hi)
                break;
            writeFrame ((int32_t) m, q, gain);
        }
    }

private:
    void writeFrame (int32_t m, double q, float gain) noexcept
    {
        float l = 0.0f, r = 0.0f;
        source.read (q, l, r);
        const float g = gain * source.regionGain (q, false);
        // Adds rather than assigns, so hits that overlap within a lane sum. This is why the buffer
        // must be cleared beforehand.
        left[m] += l * g;
        right[m] += r * g;
    }

    const VoiceSource& source;
    float* left;
    float* right;
    int32_t length;
};

void placeSample (const VoiceSource& source, const LaneView& v, int laneIndex, const RenderContext& ctx,
                  float* left, float* right, std::vector<double>* hitTimes)
{
    VoiceWriter writer (source, left, right, ctx.frames);
    if (v.isLoop)
    {
        // Loops report no hit times; hitTimes stays as the caller passed it.
        writer.writeLoop (source.cycleBeats, source.regionBeats, ctx);
        return;
    }

    const auto addHit = [hitTimes] (int64_t frame)
    {
        if (hitTimes != nullptr)
            hitTimes->push_back ((double) frame / exportSampleRate);
    };

    if (v.sequencerEnabled)
    {
        const auto grid = expandStepGrid (v, laneIndex);
        for (int k = 0; k < ctx.steps; ++k)
        {
            if (! grid.on[(size_t) k])
                continue;
            const int64_t e = ctx.frameOf (GrooveTiming::stepBeat (k, ctx.swing, grid.delay[(size_t) k]));
            // The limit is the end of the render, not the next step, so a long sample rings on
            // under later hits. A repeat, below, is cut where the next cycle begins.
            writer.writeSpan (e, ctx.frames, source.step, GrooveTiming::stepVelocityGain (grid.velocity[(size_t) k]));
            if (e >= 0 && e < ctx.frames)
                addHit (e);
        }
    }
    else if (v.repeatEnabled)
    {
        // At least one beat and at least one frame, otherwise the loop below would not advance.
        const int64_t cycle = std::max<int64_t> (1, ctx.frameOf ((double) std::max (v.repeatCycleBeats, 1)));
        for (int64_t c = 0; c < ctx.frames; c += cycle)
        {
            writer.writeSpan (c, c + cycle, source.step, 1.0f);
            addHit (c);
        }
    }
    else
    {
        writer.writeSpan (0, ctx.frames, source.step, 1.0f);
        addHit (0);
    }
}

/** The lane's stages over the whole render, on fresh stage objects; raw runs the shaper and EQ only. */
void runStages (const LaneView& v, int m, const RenderContext& ctx, bool raw, PumpTriggerCache& triggers,
                float* left, float* right)
{
    const bool pumping = ! raw && pumpIsActive (v.pump);
    const int key = pumpSourceIndex (clampPumpSettings (v.pump));
    std::vector<float> curve (pumping ? (size_t) chunkLength : 0);
    std::array<const float*, pumpTriggerSources> curves {};
    curves[(size_t) key] = curve.data();
    float pumpGain = 1.0f;

    LaneStageOptions options;
    options.sampleRate = exportSampleRate;
    options.bpm = ctx.bpm;
    options.effects = ! raw;
    options.wholeRender = true;
    options.triggerCurves = pumping ? curves.data() : nullptr;

    // One runner spans all chunks, so what the stages remember carries across chunk borders. A new
    // one per lane keeps the previous lane's state out.
    auto runner = std::make_unique<LaneStageRunner>();
    runner->prepare (exportSampleRate, ! raw && anyFxSlotOn (v.fxSlots));
    forEachChunk (ctx.frames, [&] (int32_t start, int count)
    {
        // The curve is indexed from the start of the chunk, like the offset channel pointers
        // passed below, and must be refilled before each process call.
        if (pumping)
            triggers.fillCurve (key, start, count, curve.data());
        runner->process (v, { m, left + start, right + start, count, true, &pumpGain, nullptr }, options);
    });
}

bool laneSounds (const OfflineRenderInput& input, int m, bool raw)
{
    if (raw)
        return true;
    const auto& v = input.lanes[(size_t) m];
    // Solo is looked up across all lanes, even when one lane is rendered. A lane both soloed and
    // muted therefore silences everything: it is muted itself, and the others are not soloed.
    const bool anySolo = std::any_of (input.lanes.begin(), input.lanes.end(), [] (const LaneView& l) { return l.solo; });
    return ! v.mute && v.playbackEnabled && (v.solo || ! anySolo);
}
} // namespace

OfflineStepGrid expandStepGrid (const LaneView& lane, int laneIndex)
{
    OfflineStepGrid grid;
    // Shorter patterns repeat: with a patternLength of 12, step 13 reads entry 1. Lane 0 always
    // uses 16 entries.
    const int g = laneIndex == 0 ? 16 : std::clamp (lane.patternLength, 8, maxSteps);
    const bool kick = isKickLane (lane);
    for (int i = 0; i < maxSteps; ++i)
    {
        const auto entry = (size_t) (kick ? i % 16 : i % g);
        // A kick ignores its stored on/off steps and plays every fourth one, but still takes
        // velocity and delay from the first 16 entries.
        grid.on[(size_t) i] = kick ? i % 4 == 0 : lane.steps[entry] != 0;
        grid.velocity[(size_t) i] = lane.stepVel[entry];
        grid.delay[(size_t) i] = lane.stepDelay[entry];
    }
    return grid;
}

double offlineRenderBeats (const OfflineRenderInput& input, int lane)
{
    const RenderContext ctx (input);
    const double pass = ctx.steps * 0.25;
    double beats = pass;
    for (int m = 0; m < laneCount; ++m)
    {
        if (lane >= 0 && m != lane)
            continue;
        const auto& v = input.lanes[(size_t) m];
        const auto source = VoiceSource::fromView (v, exportSampleRate, ctx.steps);
        if (! source.hasAudio())
            continue;
        if (v.isLoop)
        {
            // The longest cycle decides, not a common multiple, so shorter loops may end partway
            // through a cycle.
            beats = std::max (beats, source.cycleBeats);
            continue;
        }
        // In a mix, one-shot tails do not lengthen the render; only a single lane is extended to
        // let its last hit ring out.
        if (lane < 0)
            continue;

        double last = 0.0;
        if (v.sequencerEnabled)
        {
            const auto grid = expandStepGrid (v, m);
            for (int k = 0; k < ctx.steps; ++k)
                if (grid.on[(size_t) k])
                    last = GrooveTiming::stepBeat (k, ctx.swing, grid.delay[(size_t) k]);
        }
        else if (v.repeatEnabled)
            last = std::max (0.0, pass - std::max (v.repeatCycleBeats, 1));
        // This value is in seconds: source frames divided by source frames consumed per second.
        // The floor of 1.0 prevents division by zero. Two seconds at 120 bpm add 4 beats, so a
        // last hit at beat 7 gives 11.
        const double soundingFrames = (double) source.frames / std::max (source.step * exportSampleRate, 1.0);
        beats = std::max (beats, last + soundingFrames * ctx.bpm / 60.0);
    }
    // Rounds up to whole beats; the small subtraction keeps 8.0000001 from becoming 9. The cap
    // never cuts below one full pass of the steps.
    return std::max (pass, std::min (maximumBeats, std::ceil (beats - 0.000001)));
}

int32_t offlineRenderFrames (double beats, double bpm) noexcept
{
    return (int32_t) std::max<int64_t> (1, std::llround (beats * 60.0 / exportTempo (bpm) * exportSampleRate));
}

PumpTriggerCache::PumpTriggerCache (const OfflineRenderInput& input, double renderBeats)
    : in (input),
      steps (offlineStepCount (input)),
      swing (offlineSwing (input)),
      framesPerBeat (60.0 / exportTempo (input.bpm) * exportSampleRate),
      beats (renderBeats)
{
}

void PumpTriggerCache::fillCurve (int key, int32_t start, int count, float* curve)
{
    const auto& list = triggers (key);
    // Searching afresh for each call makes the result independent of chunk order. The entry before
    // next is the latest trigger at or before the frame, so a frame on a trigger reads 0.
    auto next = std::upper_bound (list.begin(), list.end(), (int64_t) start);
    for (int i = 0; i < count; ++i)
    {
        const int64_t frame = (int64_t) start + i;
        while (next != list.end() && *next <= frame)
            ++next;
        const double since = next == list.begin() ? framesBeforeFirstTrigger + (double) frame
                                                  : (double) (frame - *(next - 1));
        curve[i] = (float) (since / framesPerBeat);
    }
}

const std::vector<int64_t>& PumpTriggerCache::triggers (int key)
{
    auto& list = lists[(size_t) key];
    // A separate flag is needed because an empty list can be a valid result: a lane with audio but
    // no active step qualifies and gets no triggers.
    if (! filled[(size_t) key])
    {
        filled[(size_t) key] = true;
        bool qualified = false;
        for (int m = 0; m < laneCount; ++m)
        {
            const bool wanted = key < laneCount ? m == key : key == TriggerLists::autoKickList && isKickLane (in.lanes[(size_t) m]);
            if (wanted && collectStepTriggers (m, list))
                qualified = true;
        }
        // Without a qualifying source lane the pump falls back to one trigger per beat: 8 beats
        // give beats 0 to 7.
        if (! qualified)
            for (int64_t i = 0; i < (int64_t) std::floor (beats); ++i)
                list.push_back (std::llround ((double) i * framesPerBeat));
        // Several kick lanes may have been appended one after another, and the binary search in
        // fillCurve needs ascending order.
        std::sort (list.begin(), list.end());
    }
    return list;
}

bool PumpTriggerCache::collectStepTriggers (int m, std::vector<int64_t>& list) const
{
    const auto& v = in.lanes[(size_t) m];
    // Mute and solo are not consulted, so a silenced one-shot lane still drives the pump.
    if (v.isLoop || ! VoiceSource::fromView (v, exportSampleRate, steps).hasAudio())
        return false;
    const auto grid = expandStepGrid (v, m);
    for (int k = 0; k < steps; ++k)
        if (grid.on[(size_t) k])
            list.push_back (std::llround (GrooveTiming::stepBeat (k, swing) * framesPerBeat));
    return true;
}

void renderOfflineLanes (const OfflineRenderInput& input, int lane, bool raw, juce::AudioBuffer<float>& out,
                         std::vector<double>* hitTimes)
{
    // Decaying tails can sink into denormal numbers, which are slow to process; they are flushed
    // to zero while this object lives.
    const juce::ScopedNoDenormals noDenormals;
    RenderContext ctx (input);
    ctx.beats = offlineRenderBeats (input, lane);
    ctx.frames = offlineRenderFrames (ctx.beats, ctx.bpm);

    out.setSize (2, ctx.frames);
    out.clear();
    juce::AudioBuffer<float> laneBuffer;
    PumpTriggerCache triggers (input, ctx.beats);

    for (int m = 0; m < laneCount; ++m)
    {
        if (lane >= 0 && m != lane)
            continue;
        const auto& v = input.lanes[(size_t) m];
        auto source = VoiceSource::fromView (v, exportSampleRate, ctx.steps);
        if (! source.hasAudio() || ! laneSounds (input, m, raw))
            continue;
        // Raw output drops the lane's own left and right gains.
        if (raw)
            source.leftGain = source.rightGain = 1.0f;

        // The last argument lets later lanes reuse the memory, which leaves the previous lane's
        // audio in it until the clear.
        laneBuffer.setSize (2, ctx.frames, false, false, true);
        laneBuffer.clear();
        float* left = laneBuffer.getWritePointer (0);
        float* right = laneBuffer.getWritePointer (1);
        placeSample (source, v, m, ctx, left, right, hitTimes);
        runStages (v, m, ctx, raw, triggers, left, right);

        out.addFrom (0, 0, laneBuffer, 0, 0, ctx.frames);
        out.addFrom (1, 0, laneBuffer, 1, 0, ctx.frames);
    }

    if (raw)
        return;
    const float master = std::isfinite (input.masterGain) ? input.masterGain : 1.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = out.getWritePointer (ch);
        for (int32_t i = 0; i < ctx.frames; ++i)
        {
            const float y = x[i] * master;
            // Non-finite samples are zeroed, since clamp would let a NaN through; 1.3 becomes 1.
            // Raw renders have already returned and may exceed this range.
            x[i] = std::isfinite (y) ? std::clamp (y, -1.0f, 1.0f) : 0.0f;
        }
    }
}
