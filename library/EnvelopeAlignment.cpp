/*
 * Finds how far one recording runs behind or ahead of another by comparing loudness curves instead
 * of samples. Both inputs become RMS envelopes of roughly 1 ms frames, the reference envelope is
 * stretched to the candidate's frame count, and successive segments of it are slid over the
 * candidate to find their best correlation. Segments that match give one offset each, from which
 * the median and the largest absolute value are reported.
 */
#include "library/EnvelopeAlignment.h"

#include "library/AnalysisNumerics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using namespace AnalysisNumerics;

const EnvelopeAlignmentSettings envelopeAlignmentSettings {
    8192, 8000.0,   // minSamples, minSampleRate
    0.001, 8,       // frame
    400,            // minFrames
    1500,           // segmentFrames
    1e-9, 1e-12,    // flat limits
    0.5             // minCorrelation
};

namespace
{
/** Stretches an envelope onto another frame count by linear interpolation; the last source frame
    has no right neighbour and gives 0. */
std::vector<float> stretchEnvelope (const std::vector<float>& source, size_t targetFrames)
{
    const size_t sourceFrames = source.size();
    // Source frames per target frame. With 500 source and 400 target frames the step is 1.25, so
    // frame 3 reads position 3.75: a quarter of source[3] plus three quarters of source[4].
    const double step = (double) sourceFrames / (double) targetFrames;
    std::vector<float> out (targetFrames, 0.0f);

    for (size_t i = 0; i < targetFrames; ++i)
    {
        const double pos = (double) i * step;
        const size_t k = (size_t) pos;

        if (k + 1 < sourceFrames)
        {
            const double frac = pos - (double) k;
            out[i] = (float) (source[k] * (1.0 - frac) + source[k + 1] * frac);
        }
    }

    return out;
}

/** Best lag of one segment in frames, or false when the segment matches nowhere well enough. */
bool bestSegmentLag (const std::vector<float>& stretched, const std::vector<float>& cand, int64_t start,
                     int64_t maxLagFrames, int64_t& bestLag)
{
    const auto& cfg = envelopeAlignmentSettings;
    const int64_t length = cfg.segmentFrames;
    const int64_t frames = (int64_t) cand.size();
    const float* s = stretched.data() + start;
    double meanS = 0.0, meanC = 0.0;

    for (int64_t l = 0; l < length; ++l)
    {
        meanS += s[l];
        meanC += cand[(size_t) (start + l)];
    }

    meanS /= (double) length;
    meanC /= (double) length;

    double varS = 0.0;

    for (int64_t l = 0; l < length; ++l)
        varS += (s[l] - meanS) * (s[l] - meanS);

    // The correlation divides by this sum, so a silent or constant segment has to leave here.
    if (varS < cfg.flatVariance)
        return false;

    // Only lags that keep the shifted window inside the candidate are tried, so a huge window
    // costs no more than the valid lags.
    const int64_t firstLag = std::max (-maxLagFrames, -start);
    // The caller's loop keeps start + length within frames, so this is never negative for a
    // non-negative limit. With 3020 frames, start 1500 and a limit of 60, the lags run from -60 to
    // 20.
    const int64_t lastLag = std::min (maxLagFrames, frames - length - start);
    // meanC stays the mean of the unshifted window for every lag. The quotient still lies in
    // -1..1, so -2 loses to the first window that is not skipped.
    double best = -2.0;
    bestLag = 0;

    for (int64_t lag = firstLag; lag <= lastLag; ++lag)
    {
        const float* c = cand.data() + start + lag;
        double cross = 0.0, varC = 0.0;

        for (int64_t l = 0; l < length; ++l)
        {
            const double dc = c[l] - meanC;
            cross += dc * (s[l] - meanS);
            varC += dc * dc;
        }

        if (varC < cfg.flatCandidate)
            continue;

        const double corr = cross / std::sqrt (varC * varS);

        if (corr > best)
        {
            best = corr;
            bestLag = lag;
        }
    }

    // Also false when every window was skipped, as best is then still -2.
    return best > cfg.minCorrelation;
}
} // namespace

bool findAlignmentOffset (const float* reference, int referenceLength,
                          const float* candidate, int candidateLength,
                          double sampleRate, double& medianOffsetMs, double& maxAbsOffsetMs,
                          int maxLagFrames)
{
    const auto& cfg = envelopeAlignmentSettings;
    medianOffsetMs = 0.0;
    maxAbsOffsetMs = 0.0;

    if (reference == nullptr || candidate == nullptr || referenceLength < cfg.minSamples
        || candidateLength < cfg.minSamples || ! isRateAtLeast (sampleRate, cfg.minSampleRate))
        return false;

    // At 44100 Hz a frame is 44 samples, so a lag of 3 frames becomes 3 * 44 * 1000 / 44100, about
    // 2.99 ms.
    const int64_t frameLength = std::max<int64_t> (cfg.minFrameLength, truncToInt64 (sampleRate * cfg.frameSeconds));

    const auto frameRms = [frameLength] (const float* samples, int count)
    {
        std::vector<float> envelope ((size_t) ((int64_t) count / frameLength));

        for (size_t f = 0; f < envelope.size(); ++f)
        {
            const float* frame = samples + (int64_t) f * frameLength;
            double sum = 0.0;

            for (int64_t k = 0; k < frameLength; ++k)
            {
                const double square = (double) frame[k] * (double) frame[k];
                sum += square <= DBL_MAX ? square : 0.0;   // NaN and infinity count as silence
            }

            envelope[f] = (float) std::sqrt (sum / (double) frameLength);
        }

        return envelope;
    };

    const auto refEnv = frameRms (reference, referenceLength);
    const auto cand = frameRms (candidate, candidateLength);
    const int64_t frames = (int64_t) cand.size();

    // The candidate needs one full segment, 1500 frames, while the reference passes with 400.
    if (frames < cfg.minFrames || (int64_t) refEnv.size() < cfg.minFrames || frames < cfg.segmentFrames)
        return false;

    const auto stretched = stretchEnvelope (refEnv, cand.size());
    std::vector<double> offsets;

    // Segments do not overlap and a short tail is ignored: 4000 frames give starts 0 and 1500.
    for (int64_t start = 0; start + cfg.segmentFrames <= frames; start += cfg.segmentFrames)
    {
        int64_t lag = 0;

        if (bestSegmentLag (stretched, cand, start, maxLagFrames, lag))
            offsets.push_back ((double) lag * (double) frameLength * 1000.0 / sampleRate);
    }

    if (offsets.empty())
        return false;

    std::vector<double> sorted = offsets;
    std::sort (sorted.begin(), sorted.end());
    // With an even count this is the upper of the two middle values: offsets 0 and 2 give 2, not
    // 1.
    medianOffsetMs = sorted[sorted.size() / 2];

    for (double offset : offsets)
        maxAbsOffsetMs = std::max (maxAbsOffsetMs, std::abs (offset));

    return true;
}
