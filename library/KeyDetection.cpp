/*
 * Estimates the musical key of a sample, or the pitch of a single note, from raw audio. detectKey
 * mixes the channels to mono and, when asked, first tries detectRootNote, which takes YIN
 * measurements at several distances after the attack and needs them to agree. Otherwise
 * detectKeyByChroma folds the spectral peaks of overlapping frames into twelve pitch classes and
 * correlates them with the major and minor profiles on each tonic. The steps share constant
 * settings only, and results travel through the KeyEstimate passed along.
 */
#include "library/KeyDetection.h"

#include "library/AnalysisNumerics.h"
#include "library/Fft.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace AnalysisNumerics;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
}

// Krumhansl and Kessler's probe-tone ratings.
const PitchClassProfile majorKeyProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
const PitchClassProfile minorKeyProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

const KeyDetectionSettings keyDetectionSettings { 4096, 8000.0, 30.0 };

// The bin limits protect the peak search, which reads both neighbours of a bin: a 16384-sample
// frame yields bins 0 to 8191, so 8190 is the last one with a right neighbour. A larger limit or a
// smaller frame would read past the spectrum.
const ChromaSettings chromaSettings {
    16384, 8192,    // frame size, hop
    4096,           // minSamples
    30.0, 5000.0,   // band
    2, 8190,        // bin limits
    1e-6,           // frame energy floor
    0.03,           // peak fraction
    1e-12,          // log floor
    2000.0, 0.5,    // high bins weigh half
    1e-6,           // chroma sum floor
    0.5             // minCorrelation
};

// Each window must hold at least twice the longest YIN lag or yinPitchAt refuses it. At 44100 Hz
// that lag is 1470 samples, so the 4096-sample window leaves 2626 samples to compare.
const RootNoteSettings rootNoteSettings {
    50000.0,
    8192, 4096,
    64,
    0.0001f,
    0.1f,
    { 0.03, 0.06, 0.1, 0.15, 0.25, 0.4, 0.6 },
    0.2,
    28.0, 1200.0,
    2,
    0.5
};

const YinSettings yinSettings { 30.0, 1000.0, 2, 0.15 };


void fftRadix2 (std::vector<double>& real, std::vector<double>& imag)
{
    if (real.size() == imag.size())
        fftRadix2InPlace (real.data(), imag.data(), 1, real.size());
}

// Index k counts semitones above the tonic, so the chroma is read rotated while the profile stays
// put. With tonic 7, profile entry 0 meets chroma entry 7 and profile entry 5 meets chroma entry
// 0.
double keyProfileCorrelation (const PitchClassProfile& chroma, const PitchClassProfile& profile, int tonic)
{
    const int root = pitchClassOf (tonic);
    double profileMean = 0.0, chromaMean = 0.0;

    for (int k = 0; k < 12; ++k)
    {
        profileMean += profile[(size_t) k];
        chromaMean += chroma[(size_t) k];
    }

    profileMean /= 12.0;
    chromaMean /= 12.0;

    double cross = 0.0, profileSquares = 0.0, chromaSquares = 0.0;

    for (int k = 0; k < 12; ++k)
    {
        const double p = profile[(size_t) k] - profileMean;
        const double c = chroma[(size_t) ((root + k) % 12)] - chromaMean;
        cross += p * c;
        profileSquares += p * p;
        chromaSquares += c * c;
    }

    // The small constant keeps a flat chroma, whose variance is zero, from dividing by zero; its
    // correlation comes out as 0.
    return cross / std::sqrt (profileSquares * chromaSquares + 1e-12);
}

//==============================================================================
namespace
{
/** Magnitude spectrum of Hann-windowed frames. The real frame is transformed as a complex frame
    of half the length (even samples real, odd samples imaginary) and split into the spectrum of
    the full frame afterwards: the same bins as a full-length transform with a zero imaginary
    part, to rounding, at half the cost. */
class WindowedFrameSpectrum
{
public:
    explicit WindowedFrameSpectrum (size_t frameSize)
        : size (frameSize), window (frameSize), re (frameSize / 2), im (frameSize / 2),
          splitCos (frameSize / 2), splitSin (frameSize / 2)
    {
        for (size_t i = 0; i < size; ++i)
            window[i] = 0.5 * (1.0 - std::cos (twoPi * (double) i / (double) size));

        for (size_t k = 0; k < size / 2; ++k)
        {
            // These are the real and imaginary parts of exp(-2*pi*i*k/size), which analyse uses to
            // join the even and odd halves of the spectrum.
            splitCos[k] = std::cos (twoPi * (double) k / (double) size);
            splitSin[k] = -std::sin (twoPi * (double) k / (double) size);
        }
    }

    /** Bins 0 .. size / 2 - 1 of the frame; samples past the available ones count as 0. Returns
        the frame's energy (sum of squares before windowing). */
    double analyse (const float* samples, size_t available, std::vector<double>& magnitude)
    {
        const size_t half = size / 2;
        double energy = 0.0;

        for (size_t m = 0; m < half; ++m)
        {
            const size_t even = 2 * m, odd = even + 1;
            const double x0 = even < available ? finiteOrZero (samples[even]) : 0.0;
            const double x1 = odd < available ? finiteOrZero (samples[odd]) : 0.0;
            energy += x0 * x0 + x1 * x1;
            re[m] = x0 * window[even];
            im[m] = x1 * window[odd];
        }

        // A quiet frame returns before the transform and leaves magnitude as the previous frame
        // filled it. The caller must therefore compare the returned energy with the same floor
        // before using the spectrum.
        if (energy < chromaSettings.frameEnergyFloor)
            return energy;

        fftRadix2 (re, im);
        magnitude.resize (half);

        for (size_t k = 0; k < half; ++k)
        {
            // The modulo maps bin 0 onto itself instead of index half, which would be out of
            // range. With half = 8192, bin 1 pairs with 8191.
            const size_t mirror = (half - k) % half;
            // Even part E = (Z[k] + conj Z[-k]) / 2, odd part O = (Z[k] - conj Z[-k]) / 2i.
            const double eRe = 0.5 * (re[k] + re[mirror]);
            const double eIm = 0.5 * (im[k] - im[mirror]);
            const double oRe = 0.5 * (im[k] + im[mirror]);
            const double oIm = -0.5 * (re[k] - re[mirror]);
            // The full-length bin is E + W * O, written out as a complex product with W from the
            // split tables.
            const double xRe = eRe + splitCos[k] * oRe - splitSin[k] * oIm;
            const double xIm = eIm + splitCos[k] * oIm + splitSin[k] * oRe;
            magnitude[k] = std::sqrt (xRe * xRe + xIm * xIm);
        }

        return energy;
    }

private:
    size_t size;
    std::vector<double> window, re, im, splitCos, splitSin;
};

/** Adds the spectral peaks of one frame to the chroma. */
void addPeaksToChroma (const std::vector<double>& magnitude, int64_t lowBin, int64_t highBin, double sampleRate,
                       double frameSize, PitchClassProfile& chroma)
{
    const auto& cfg = chromaSettings;
    double largest = 0.0;

    for (double value : magnitude)
        largest = std::max (largest, value);

    // A silent frame has no peaks and would make the ratio to the largest magnitude meaningless;
    // an infinite magnitude would do the same, so both add nothing.
    if (! (largest > 0.0) || ! std::isfinite (largest))
        return;

    const double* m = magnitude.data();
    const double floorLevel = cfg.peakFraction * largest;

    for (int64_t b = lowBin; b <= highBin; ++b)
    {
        // The comparison is strict on the right side only, so two equal neighbouring bins count as
        // one peak, at the right-hand bin, instead of two or none.
        if (! (m[b] >= floorLevel && m[b] >= m[b - 1] && m[b] > m[b + 1]))
            continue;

        // A parabola through the three log magnitudes places the peak between bins. At 44100 Hz
        // bins lie 2.69 Hz apart, which is coarse next to the 3.9 Hz semitone step near 65 Hz. The
        // log floor avoids the logarithm of zero, and the clamp keeps the peak within half a bin.
        const double a = std::log (m[b - 1] + cfg.logFloor);
        const double c = std::log (m[b] + cfg.logFloor);
        const double d = std::log (m[b + 1] + cfg.logFloor);
        const double den = a - 2.0 * c + d;
        const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (a - d) / den, -0.5, 0.5) : 0.0;
        const double frequency = ((double) b + offset) * sampleRate / frameSize;
        // Note numbers put 440 Hz at 69, so 261.63 Hz rounds to 60 and falls in pitch class 0, a
        // C.
        const double note = roundHalfAway (12.0 * std::log2 (frequency / 440.0) + 69.0);
        const double weight = frequency > cfg.highWeightAboveHz ? cfg.highWeight : 1.0;
        // Weights are relative to the frame's own maximum, so loud frames do not outvote soft
        // ones. The square root lifts weaker partials: a peak at a quarter of the maximum adds
        // 0.5, or 0.25 when it lies above the high-frequency limit.
        chroma[(size_t) pitchClassOf (truncToInt64 (note))] += weight * std::sqrt (m[b] / largest);
    }
}
} // namespace

bool detectKeyByChroma (const std::vector<float>& mono, double sampleRate, KeyEstimate& estimate)
{
    const auto& cfg = chromaSettings;
    const int64_t n = (int64_t) mono.size();

    if (n < cfg.minSamples || ! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return false;

    const int64_t size = cfg.frameSize;
    // A signal shorter than one frame still gets a single frame, padded with zeros. For longer
    // ones only full frames count: 40000 samples give (40000 - 16384) / 8192 + 1 = 3 frames.
    const int64_t frames = std::max<int64_t> (1, (n - size) / cfg.hop + 1);
    // Rounding up here and down below keeps both ends inside the band. At 44100 Hz, 30 to 5000 Hz
    // becomes bins 12 to 1857.
    const int64_t lowBin = std::max<int64_t> (cfg.lowestBin, truncToInt64 (std::ceil (cfg.lowHz * (double) size / sampleRate)));
    const int64_t highBin = std::min<int64_t> (cfg.highestBin, truncToInt64 (cfg.highHz * (double) size / sampleRate));

    WindowedFrameSpectrum spectrum ((size_t) size);
    std::vector<double> magnitude;
    PitchClassProfile chroma {};

    for (int64_t frame = 0; frame < frames; ++frame)
    {
        const int64_t first = frame * cfg.hop;
        const int64_t available = std::clamp<int64_t> (n - first, 0, size);

        if (spectrum.analyse (mono.data() + first, (size_t) available, magnitude) >= cfg.frameEnergyFloor)
            addPeaksToChroma (magnitude, lowBin, highBin, sampleRate, (double) size, chroma);
    }

    double sum = 0.0;

    for (double value : chroma)
        sum += value;

    if (sum < cfg.chromaSumFloor)
        return false;

    // The start value lies below any correlation, so the first candidate is taken. Later ones must
    // be strictly better, so a tie keeps the lower tonic, and major before minor.
    double best = -2.0;
    int bestTonic = 0;
    bool bestMinor = false;

    for (int tonic = 0; tonic < 12; ++tonic)
    {
        const double major = keyProfileCorrelation (chroma, majorKeyProfile, tonic);
        const double minor = keyProfileCorrelation (chroma, minorKeyProfile, tonic);

        if (major > best)
        {
            best = major;
            bestTonic = tonic;
            bestMinor = false;
        }

        if (minor > best)
        {
            best = minor;
            bestTonic = tonic;
            bestMinor = true;
        }
    }

    // From here the estimate is overwritten even if the correlation is too low; then valid is
    // false but the best candidate and its confidence can still be read.
    estimate = KeyEstimate();
    estimate.valid = best >= cfg.minCorrelation;
    estimate.pitchClass = bestTonic;
    estimate.minor = bestMinor;
    estimate.confidence = best;
    return estimate.valid;
}

//==============================================================================
bool yinPitchAt (const std::vector<float>& mono, int start, int windowLength, double sampleRate,
                 double& frequency, double& aperiodicity)
{
    const auto& cfg = yinSettings;

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0) || start < 0 || windowLength <= 0)
        return false;

    // Lags are periods in samples, so the lowest frequency sets the longest lag. At 44100 Hz the
    // search runs from lag 44 to lag 1470.
    const int64_t maxLag = truncToInt64 (sampleRate / cfg.lowestHz);
    const int64_t minLag = std::max (cfg.minLagFloor, truncToInt64 (sampleRate / cfg.highestHz));
    const int64_t length = (int64_t) windowLength - maxLag;

    // Every lag compares the same number of samples, and the furthest read is x[windowLength - 1],
    // so the whole window must lie inside the signal.
    if (length < maxLag || (int64_t) start + windowLength > (int64_t) mono.size())
        return false;

    if (minLag >= maxLag)
        return false;

    const float* x = mono.data() + start;
    std::vector<double> diff ((size_t) maxLag + 1, 0.0), normalised ((size_t) maxLag + 1, 1.0);

    for (int64_t tau = 1; tau <= maxLag; ++tau)
    {
        double sum = 0.0;

        for (int64_t j = 0; j < length; ++j)
        {
            const double delta = (double) x[j] - (double) x[j + tau];
            sum += delta * delta;
        }

        diff[(size_t) tau] = sum;
    }

    // Each difference is divided by the mean of all differences up to its lag. The value is 1 at
    // lag 1 and drops towards 0 at a true period, so very short lags, whose raw difference is
    // small anyway, do not win. A constant signal stays at 1.
    double running = 0.0;

    for (int64_t tau = 1; tau <= maxLag; ++tau)
    {
        running += diff[(size_t) tau];
        normalised[(size_t) tau] = running > 1e-12 ? diff[(size_t) tau] * (double) tau / running : 1.0;
    }

    int64_t tau = -1;

    // The first dip under the threshold wins, not the deepest. A tone with a period of 100 samples
    // also dips at 200 and 300, and choosing one of those would report it an octave or more too
    // low.
    for (int64_t lag = minLag; lag < maxLag; ++lag)
    {
        if (normalised[(size_t) lag] < cfg.threshold && normalised[(size_t) lag + 1] >= normalised[(size_t) lag])
        {
            tau = lag;
            break;
        }
    }

    if (tau < 0)
    {
        // Without a clear dip the lowest value is used, and its high aperiodicity lets the caller
        // decide whether to accept it.
        tau = minLag;

        for (int64_t lag = minLag + 1; lag < maxLag; ++lag)
            if (normalised[(size_t) lag] < normalised[(size_t) tau])
                tau = lag;
    }

    // A minimum at the shortest lag may be the slope of a dip outside the range, so it is not
    // taken as a period.
    if (! (tau >= minLag + 1 && tau < maxLag))
        return false;

    const double before = diff[(size_t) tau - 1], here = diff[(size_t) tau], after = diff[(size_t) tau + 1];
    const double den = before - 2.0 * here + after;
    // A parabola refines the lag between samples. Differences of 4, 1 and 2 around lag 100 give an
    // offset of 0.5 * 2 / 4 = 0.25, so at 44100 Hz the result is 44100 / 100.25 = 439.9 Hz.
    const double offset = std::abs (den) > 1e-12 ? std::clamp (0.5 * (before - after) / den, -1.0, 1.0) : 0.0;
    const double measured = sampleRate / ((double) tau + offset);
    const double periodicity = normalised[(size_t) tau];

    // Non-finite input leaves NaN in the difference function: no measurement.
    if (! std::isfinite (measured) || ! std::isfinite (periodicity))
        return false;

    frequency = measured;
    aperiodicity = periodicity;
    return true;
}

bool detectRootNote (const std::vector<float>& mono, double sampleRate, KeyEstimate& estimate)
{
    const auto& cfg = rootNoteSettings;

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return false;

    const int64_t n = (int64_t) mono.size();
    const int64_t window = sampleRate > cfg.longWindowAboveHz ? cfg.longWindow : cfg.shortWindow;

    if (n < window + cfg.windowMargin)
        return false;

    float peak = 0.0f;

    for (float x : mono)
        if (std::isfinite (x))
            peak = std::max (peak, std::abs (x));

    if (peak < cfg.minPeak)
        return false;

    int64_t attack = 0;

    // The negated test also steps over NaN samples. The loop stops inside the signal because the
    // peak sample itself passes.
    while (attack < n && ! (std::abs (mono[(size_t) attack]) >= cfg.attackFraction * peak))
        ++attack;

    std::vector<double> accepted;
    double smallestAperiodicity = 1.0;

    for (double seconds : cfg.measureAfterAttackSec)
    {
        // The first offset already skips the noisy start of the note. At 44100 Hz the 0.25 s point
        // lies 11025 samples after the attack.
        const int64_t position = attack + truncToInt64 (sampleRate * seconds);
        double frequency = 0.0, aperiodicity = 0.0;

        if (position + window > n || position + window > std::numeric_limits<int>::max())
            continue;

        if (yinPitchAt (mono, (int) position, (int) window, sampleRate, frequency, aperiodicity)
            && aperiodicity < cfg.maxAperiodicity && frequency > cfg.lowestHz && frequency < cfg.highestHz)
        {
            accepted.push_back (frequency);
            smallestAperiodicity = std::min (smallestAperiodicity, aperiodicity);
        }
    }

    if ((int) accepted.size() < cfg.minAgreeing)
        return false;

    std::sort (accepted.begin(), accepted.end());
    // The median resists octave errors. For 110, 110.5 and 220 Hz it is 110.5; 220 lies about 11.9
    // semitones away and is dropped, and the two remaining values are enough.
    const double median = accepted[accepted.size() / 2];
    std::vector<double> agreeing;

    for (double f : accepted)
        if (std::abs (12.0 * std::log2 (f / median)) < cfg.agreementSemitones)
            agreeing.push_back (f);

    if ((int) agreeing.size() < cfg.minAgreeing)
        return false;

    const double frequency = agreeing[agreeing.size() / 2];
    const double note = 12.0 * std::log2 (frequency / 440.0) + 69.0;
    const double nearest = roundHalfAway (note);

    estimate = KeyEstimate();
    estimate.valid = true;
    estimate.isRootNote = true;
    estimate.pitchClass = pitchClassOf (truncToInt64 (nearest));
    // The detuning is what rounding removed: 110.5 Hz is note 45.079, so pitch class 9 and about
    // +7.9 cents.
    estimate.cents = (note - nearest) * 100.0;
    estimate.confidence = 1.0 - smallestAperiodicity;
    return true;
}

//==============================================================================
KeyEstimate detectKey (const float* const* channels, int numChannels, int numSamples,
                       double sampleRate, bool preferRootNote)
{
    const auto& cfg = keyDetectionSettings;
    KeyEstimate estimate;

    if (channels == nullptr || numChannels < 1 || numSamples < cfg.minSamples
        || ! isRateAtLeast (sampleRate, cfg.minSampleRate))
        return estimate;

    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return estimate;

    const int64_t n = std::min<int64_t> (numSamples, truncToInt64 (sampleRate * cfg.maxSeconds));
    std::vector<float> mono ((size_t) n, 0.0f);

    // Non-finite samples become 0 before the sum, since a single NaN would spoil the mix at that
    // position for all channels.
    for (int c = 0; c < numChannels; ++c)
        for (int64_t i = 0; i < n; ++i)
            mono[(size_t) i] += (float) finiteOrZero (channels[c][i]);

    const float scale = 1.0f / (float) numChannels;

    // Finite channels can still overflow when added; such a sample is set to 0.
    for (auto& x : mono)
        x = std::isfinite (x * scale) ? x * scale : 0.0f;

    if (preferRootNote && detectRootNote (mono, sampleRate, estimate))
        return estimate;

    estimate = KeyEstimate();
    // The return value can be ignored because the estimate carries its own valid flag.
    detectKeyByChroma (mono, sampleRate, estimate);
    return estimate;
}
