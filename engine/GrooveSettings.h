#pragma once

#include <atomic>
#include <cstdint>

/**
    The groove settings the editor, a state restore and the generator change, read by the audio
    thread, the offline render and the workers. Each setter sanitises once (a non-finite number is
    ignored, everything else clamped to what the sequencer plays), so every reader sees the same
    valid value and none has to clean it again.
*/
class GrooveSettings
{
public:
    static constexpr float maximumMasterGain = 4.0f;
    static constexpr int32_t quantizeChoices = 4;   // 1/16, 1 beat, 1 bar, now
    static constexpr int32_t styleCount = 4;

    /** Steps the sequencer counts before its pattern wraps: 1..32. */
    void setStepCount (int32_t count) noexcept;
    int32_t stepCount() const noexcept { return steps.load(); }

    /** Swing of the second sixteenth: 0..1. */
    void setSwing (float amount) noexcept;
    float swing() const noexcept { return swingAmount.load(); }

    /** The user chose the swing: a new groove style then keeps it. */
    void setSwingUser (bool chosen) noexcept { swingChosen.store (chosen); }
    bool swingUser() const noexcept { return swingChosen.load(); }

    /** Linear gain of the mix: 0..4. */
    void setMasterGain (float gain) noexcept;
    float masterGain() const noexcept { return master.load(); }

    /** When a new generation starts playing (SYNC): 0..3. */
    void setGenerateQuantize (int32_t choice) noexcept;
    int32_t generateQuantize() const noexcept { return quantize.load(); }
    void cycleGenerateQuantize() noexcept;

    /** The style patterns are drawn in: 0..3. */
    void setGrooveStyle (int32_t style) noexcept;
    int32_t grooveStyle() const noexcept { return styleIndex.load(); }

    void setGrooveFills (bool on) noexcept { fills.store (on); }
    bool grooveFills() const noexcept { return fills.load(); }

private:
    std::atomic<int32_t> steps { 32 };
    std::atomic<float> swingAmount { 0.0f };
    std::atomic<bool> swingChosen { false };
    std::atomic<float> master { 1.0f };
    std::atomic<int32_t> quantize { 3 };
    std::atomic<int32_t> styleIndex { 0 };
    std::atomic<bool> fills { false };
};
