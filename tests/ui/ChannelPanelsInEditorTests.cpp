// The EQ and pump panels inside the editor: they follow the selected row and the refresh tick, and
// take real clicks at the window's scale.
#include "UiTestSupport.h"
#include "engine/VantrelAudioProcessor.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

TEST (ChannelPanelsInEditor, FollowTheSelectedRowAndTheTickAndTakeClicksAtTheWindowScale)
{
    VantrelAudioProcessor processor;
    std::unique_ptr<VantrelAudioProcessorEditor> editor (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    editor->showingProvider = [] { return false; };

    processor.setLanePump (5, PumpSettings { true, 0.3f, 0.6f, 4, 2 });
    editor->selectChannel (1);   // the BASS row
    EXPECT_EQ (editor->eqPanel.lastChannel, 5);
    EXPECT_EQ (editor->pumpPanel.lastChannel, 5);
    EXPECT_EQ (editor->pumpPanel.settings.shape, 4);

    auto band = processor.getLaneEqBandSet (5, 0)[6];
    band.gainDb = -7.5f;
    processor.setLaneEqBand (5, 6, band, 0);
    editor->tick();
    EXPECT_EQ (editor->eqPanel.bands[6].gainDb, -7.5f);

    // The GATE cell of the pump panel, clicked through the window at its opening scale.
    auto& pump = editor->pumpPanel;
    const auto gate = pump.shapeCells[6].getCentre().toFloat() * pump.unitScale + pump.getPosition().toFloat();
    {
        PeerMouse mouse (*editor);
        mouse.press (gate);
        mouse.release (gate);
    }
    EXPECT_EQ (processor.getLanePump (5).shape, 6);
    EXPECT_TRUE (processor.getLanePump (5).on);

    processor.editorBeingDeleted (editor.get());
}
