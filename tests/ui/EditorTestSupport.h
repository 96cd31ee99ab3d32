#pragma once

#include "support/ProcessorProbe.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <memory>

/** A processor whose row order the test can set, as a saved state would. */
class EditorProcessor : public ProcessorProbe
{
public:
    void setRowOrderForTest (const std::array<int32_t, laneCount>& order)
    {
        const juce::ScopedLock lock (laneStore.laneLock);
        laneStore.rowOrder = order;
        rowOrderVersion.fetch_add (1);
    }
};

/** A silent sample (a flat overview) of one second, as a loop of the given bars. */
inline VantrelAudioProcessor::PreparedSample silentLoop (int bars)
{
    VantrelAudioProcessor::PreparedSample sample;
    sample.buffer = std::make_shared<juce::AudioBuffer<float>> (2, 44100);
    sample.buffer->clear();
    sample.isLoop = true;
    sample.bars = bars;
    sample.bpm = 124.0;
    sample.fileName = "Silent Loop.wav";
    return sample;
}

/** An editor as a host holds it, deleted the way a host deletes it. */
struct OpenEditor
{
    explicit OpenEditor (VantrelAudioProcessor& p) : processor (p)
    {
        editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (p.createEditor()));
        editor->clockMs = [this] { return nowMs; };
        editor->showingProvider = [this] { return showing; };
    }
    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }
    VantrelAudioProcessorEditor& operator*() { return *editor; }
    VantrelAudioProcessorEditor* operator->() { return editor.get(); }

    VantrelAudioProcessor& processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
    double nowMs = 1000.0;
    bool showing = true;
};
