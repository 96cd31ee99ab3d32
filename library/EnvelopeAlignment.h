#pragma once

/** Sizes and thresholds of the envelope alignment measurement. */
struct EnvelopeAlignmentSettings
{
    int minSamples;
    double minSampleRate;
    double frameSeconds;     // one envelope frame, about 1 ms
    int minFrameLength;      // samples
    int minFrames;           // of either envelope
    int segmentFrames;       // about 1.5 s
    double flatVariance;     // a reference segment below it has no shape to match
    double flatCandidate;    // a shifted candidate window below it is skipped
    double minCorrelation;   // exclusive
};

extern const EnvelopeAlignmentSettings envelopeAlignmentSettings;

/** The lag window that the loop warp engine passes, in envelope frames. */
constexpr int warpAlignmentMaxLagFrames = 60;

/** Measures how far the candidate's loudness course lies after (positive) or before the
    reference's, once the reference is stretched onto the candidate's length. True when at least
    one segment matched; the outputs are 0 otherwise. */
bool findAlignmentOffset (const float* reference, int referenceLength,
                          const float* candidate, int candidateLength,
                          double sampleRate, double& medianOffsetMs, double& maxAbsOffsetMs,
                          int maxLagFrames);
