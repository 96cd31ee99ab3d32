/*
 * Joins the FX strip and the FX panel through callbacks set once here. The strip's open request
 * shows, switches or closes the panel, closing the panel clears the strip's open module, and a
 * toggle writes the module's slot for the selected row's channel before both views refresh.
 */
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include "engine/VantrelAudioProcessor.h"

void VantrelAudioProcessorEditor::setUpFxPanels()
{
    addChildComponent (fxPanel);
    fxPanel.onClose = [this] {
        fxPanel.setVisible (false);
        if (fxStrip.openModule != -1)
        {
            // -1 stands for no open module; it is reset here so that each way of closing through
            // onClose also updates the strip.
            fxStrip.openModule = -1;
            fxStrip.repaint();
        }
    };

    fxStrip.getBackground = [this] { return &dimmedBackground; };
    fxStrip.getDesignOffset = [this] {
        const auto f = frame();
        return juce::Point<int> ((int) f.offsetX, (int) f.offsetY);
    };
    fxStrip.onOpen = [this] (int module) {
        // Opening the module already shown closes the panel.
        if (fxPanel.isVisible() && fxPanel.module == module)
        {
            fxPanel.onClose();
            return;
        }
        fxPanel.setVisible (true);
        fxPanel.showModule (module);
        placeFxPanel();
        fxPanel.toFront (false);
        fxStrip.toFront (false);
        if (fxStrip.openModule != module)
        {
            fxStrip.openModule = module;
            fxStrip.repaint();
        }
    };
    fxStrip.onToggle = [this] (int module) {
        const int channel = rowChannel[(size_t) juce::jlimit (0, 8, selectedRow)];
        auto slot = processor.getLaneFxSlot (channel, module);
        slot.on = ! slot.on;
        processor.setLaneFxSlot (channel, module, slot);
        fxStrip.refresh();
        fxPanel.refresh();
        // Switching a module on also brings up its panel. The visibility test is needed because
        // onOpen closes a module that is already shown.
        if (slot.on && ! (fxPanel.isVisible() && fxPanel.module == module))
            fxStrip.onOpen (module);
    };
    addAndMakeVisible (fxStrip);
    addAndMakeVisible (transientPanel);
}
