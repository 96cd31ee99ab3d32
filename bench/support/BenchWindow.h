#pragma once

#include "support/BenchHome.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

/** A processor in the program's private HOME and its editor, opened once the lanes are filled and
    deleted the way a host deletes it. */
struct BenchWindow
{
    BenchWindow() { BenchHome::get(); }

    ~BenchWindow()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void openEditor() { editor.reset (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor())); }

    juce::ScopedJuceInitialiser_GUI gui;
    VantrelAudioProcessor processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor;
};
