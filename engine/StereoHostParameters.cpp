/*
 * Publishes each lane's STEREO effect to the host as JUCE parameters and translates between their
 * normalised 0 to 1 values and the plain units of an FxSlot. The create step fills a table of raw
 * pointers that the other methods index, so it has to run first; until then the entries are null
 * and are skipped. Rows with no suffix keep a null entry for good. A second table of atomic flags
 * lets slot writes join a drag already in progress.
 */
#include "engine/StereoHostParameters.h"

#include <cmath>

namespace
{
const char* const laneParameterNames[laneCount] = {
    "Kick", "Clap", "Hat", "Perc 1", "Perc 2", "Bass", "Synth", "Vocal", "Top Loop"
};

// ID suffix of each STEREO row; rows without one have no host parameter.
const char* const stereoRowSuffixes[fxParamsPerSlot] = {
    "char", nullptr, nullptr, "bassHz", "mix", nullptr, "open", "bassOn"
};

// Finds the exponent that puts skewCentre at the middle of the control. With a range of 20 to 500
// and a centre of 100, the proportion is 80 / 480 = 1/6 and the skew log(0.5) / log(1/6), about
// 0.387, so 1/6 raised to it gives 0.5. A positive centre must lie strictly between the limits, or
// a logarithm degenerates.
float skewForCentre (const FxParamSpec& row)
{
    if (row.skewCentre <= 0.0f)
        return 1.0f;
    return (float) (std::log (0.5) / std::log ((row.skewCentre - row.minValue) / (double) (row.maxValue - row.minValue)));
}

std::unique_ptr<juce::RangedAudioParameter> makeRowParameter (const juce::String& id, const juce::String& name,
                                                              const FxParamSpec& row)
{
    if (row.choices != nullptr)
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name,
                                                             juce::StringArray::fromTokens (row.choices, "|", ""),
                                                             (int) row.defaultValue);

    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name,
        juce::NormalisableRange<float> (row.minValue, row.maxValue, 0.0f, skewForCentre (row)),
        row.defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (juce::String (row.unit).trim()));
}
} // namespace

void StereoHostParameters::create (juce::AudioProcessor& processor)
{
    for (int lane = 0; lane < laneCount; ++lane)
    {
        const auto prefix = "st" + juce::String (lane) + "_";
        const auto namePrefix = juce::String (laneParameterNames[lane]) + " Stereo ";

        auto on = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { prefix + "on", 1 },
                                                              namePrefix + "On", false);
        // The pointer is kept before release hands ownership to the processor.
        parameters[lane][0] = on.get();
        processor.addParameter (on.release());

        for (int r = 0; r < fxParamsPerSlot; ++r)
        {
            if (stereoRowSuffixes[r] == nullptr)
                continue;
            const auto& row = fxParamSpec (fxStereo, r);
            const auto name = namePrefix + juce::String (row.name).toLowerCase().replaceCharacter ('-', ' ');
            auto parameter = makeRowParameter (prefix + stereoRowSuffixes[r], name, row);
            parameters[lane][r + 1] = parameter.get();
            processor.addParameter (parameter.release());
        }
    }
}

juce::RangedAudioParameter* StereoHostParameters::get (int lane, int parameterIndex) const noexcept
{
    // The unsigned cast turns a negative index into a huge one, so one comparison rejects both
    // ends.
    if (! isValidLane (lane) || (unsigned) parameterIndex >= (unsigned) slotsPerLane)
        return nullptr;
    return parameters[lane][parameterIndex];
}

FxSlot StereoHostParameters::readSlot (int lane) const
{
    // Rows without a parameter keep these defaults.
    auto slot = defaultFxSlot (fxStereo);
    if (! isValidLane (lane))
        return slot;

    if (auto* on = parameters[lane][0])
        slot.on = on->getValue() > 0.5f;
    for (int r = 0; r < fxParamsPerSlot; ++r)
        if (auto* p = parameters[lane][r + 1])
            slot.p[(size_t) r] = p->convertFrom0to1 (p->getValue());
    return sanitizeFxSlot (fxStereo, slot);
}

void StereoHostParameters::writeSlot (int lane, const FxSlot& slot, bool notify)
{
    if (! isValidLane (lane))
        return;

    const auto s = sanitizeFxSlot (fxStereo, slot);
    for (int index = 0; index < slotsPerLane; ++index)
    {
        auto* p = parameters[lane][index];
        if (p == nullptr)
            continue;

        // Normalised like getValue, so the comparison below is independent of the row's units.
        const float target = index == 0 ? (s.on ? 1.0f : 0.0f) : p->convertTo0to1 (s.p[(size_t) index - 1]);
        // Unchanged values are skipped, sparing the host empty gestures.
        if (std::abs (p->getValue() - target) < 1.0e-6f)
            continue;

        if (! notify)
            p->setValue (target);
        else if (gestures[(size_t) lane][(size_t) index].load())
            p->setValueNotifyingHost (target);
        else
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (target);
            p->endChangeGesture();
        }
    }
}

void StereoHostParameters::setGesture (int lane, int parameterIndex, bool begin)
{
    auto* p = get (lane, parameterIndex);
    if (p == nullptr)
        return;

    // While this is set, writeSlot sends values without opening a nested gesture.
    gestures[(size_t) lane][(size_t) parameterIndex].exchange (begin);
    if (begin)
        p->beginChangeGesture();
    else
        p->endChangeGesture();
}
