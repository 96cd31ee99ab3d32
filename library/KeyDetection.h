#pragma once

#include <array>
#include <cstdint>
#include <vector>

/** Key or root note of a sample; the all-zero value means no estimate. */
struct KeyEstimate
{
    bool valid = false;
    bool isRootNote = false;    // pitch of a single note; only then is cents meaningful
    int32_t pitchClass = 0;     // 0 = C .. 11 = B
    bool minor = false;
    double cents = 0.0;         // -50..+50 from the nearest equal-tempered note
    double confidence = 0.0;    // root note: 1 - aperiodicity; chroma: the winning correlation
};

using PitchClassProfile = std::array<double, 12>;

/** Probe-tone ratings of the major and minor keys, index 0 = tonic. */
extern const PitchClassProfile majorKeyProfile;
extern const PitchClassProfile minorKeyProfile;

struct KeyDetectionSettings
{
    int minSamples;
    double minSampleRate;
    double maxSeconds;   // only the start of a long sample is analysed
};

struct ChromaSettings
{
    int frameSize, hop;
    int minSamples;               // shorter signals are not analysed; longer ones are zero-padded
    double lowHz, highHz;         // analysis band
    int lowestBin, highestBin;
    double frameEnergyFloor;
    double peakFraction;          // of the frame's largest magnitude
    double logFloor;
    double highWeightAboveHz, highWeight;
    double chromaSumFloor;
    double minCorrelation;        // below it the estimate is not valid
};

struct RootNoteSettings
{
    double longWindowAboveHz;     // sample rates above this use the long window
    int longWindow, shortWindow;
    int windowMargin;
    float minPeak;
    float attackFraction;         // of the peak
    std::array<double, 7> measureAfterAttackSec;
    double maxAperiodicity;
    double lowestHz, highestHz;   // exclusive
    int minAgreeing;
    double agreementSemitones;
};

struct YinSettings
{
    double lowestHz, highestHz;
    int64_t minLagFloor;
    double threshold;
};

extern const KeyDetectionSettings keyDetectionSettings;
extern const ChromaSettings chromaSettings;
extern const RootNoteSettings rootNoteSettings;
extern const YinSettings yinSettings;

/** Key of the first seconds of a sample: the pitch of a single note when preferRootNote and that
    succeeds, else a key from the chroma profile. */
KeyEstimate detectKey (const float* const* channels, int numChannels, int numSamples,
                       double sampleRate, bool preferRootNote);

/** Writes estimate only when a chroma could be formed; returns its validity. */
bool detectKeyByChroma (const std::vector<float>& mono, double sampleRate, KeyEstimate& estimate);

/** Writes estimate only on success. */
bool detectRootNote (const std::vector<float>& mono, double sampleRate, KeyEstimate& estimate);

/** One YIN pitch measurement; the outputs are written only on success. */
bool yinPitchAt (const std::vector<float>& mono, int start, int windowLength, double sampleRate,
                 double& frequency, double& aperiodicity);

/** Pearson correlation of a chroma vector with a profile rotated to the tonic, -1..1. */
double keyProfileCorrelation (const PitchClassProfile& chroma, const PitchClassProfile& profile, int tonic);

/** Forward complex FFT in place, no scaling; does nothing unless both arrays have the same
    power-of-two length. */
void fftRadix2 (std::vector<double>& real, std::vector<double>& imag);
