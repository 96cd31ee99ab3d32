#pragma once

#include "engine/VantrelAudioProcessor.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/** What the headless tools share to get a generated groove: a private HOME, the demo pack, its
    indexing, GENERATE ALL, and a host transport. */

/** A fresh HOME below the temporary folder (TMPDIR, else /tmp), its name starting with `prefix`,
    for the life of the object, so nothing of the user's is read or written. TMPDIR points into it
    meanwhile, so temporary files go with it: the folder is removed with the object, and the
    environment is as it was. */
class TemporaryHome
{
public:
    explicit TemporaryHome (const std::string& prefix = "quillmoth-demo-home");
    ~TemporaryHome();

    /** The folder; an invalid file when none could be made (HOME is then left as it was). */
    const juce::File& folder() const noexcept { return home; }

private:
    juce::File home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

/** Polls until the condition holds; false after the limit. */
template <typename Condition>
bool waitFor (Condition condition, int limitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (limitSeconds);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

/** A host transport at a fixed tempo, from bar 1, moved on after every block. */
class DemoPlayHead : public juce::AudioPlayHead
{
public:
    explicit DemoPlayHead (double rate) : sampleRate (rate) {}

    double bpm = 124.0;
    bool playing = false;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override;
    void advance (int samples) { ppq += samples / sampleRate * bpm / 60.0; }

private:
    double sampleRate;
};

/** Writes the demo pack into the temporary HOME, or into a fresh temporary folder beside the real one. */
juce::File writeDemoPack (double bpm, bool inHome);

/** Adds the pack and waits until the library worker has indexed it. */
bool indexPack (VantrelAudioProcessor& processor, const juce::File& pack);

/** GENERATE ALL, then waits until the worker has installed the groove and gone idle. */
bool generateGroove (VantrelAudioProcessor& processor);
/** Waits (up to a minute) until every generation asked for is done and rendered. */
bool waitForGeneration (VantrelAudioProcessor& processor);
