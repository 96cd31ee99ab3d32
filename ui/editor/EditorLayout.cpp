/*
 * Maps the fixed design canvas to window pixels and holds the tables of where the controls sit on
 * it. Frame::forSize derives one scale and a centring offset from the window size; the other Frame
 * methods apply them with different rounding, and toDesign reverses them. The tables stay in
 * design units, so a caller passes a placement through a Frame to get pixels. Nothing here changes
 * after start-up.
 */
#include "ui/editor/EditorLayout.h"

#include <cmath>
#include <cstring>

namespace EditorLayout
{
// Some entries share a rectangle, and the visible flag decides which one shows: exportAudioPill
// and saveGroovePill both sit at 1284, 8 and just the second is visible.
const Placement topBar[18] = {
    { "addPacksButton", 1615, 8, 125, 44, true },      { "exportAudioPill", 1284, 8, 106, 44, false },
    { "exportMidiPill", 1394, 8, 106, 44, false },     { "packScopeBox", 955, 10, 319, 35, true },
    { "editStepsButton", 1268, 62, 130, 26, false },   { "dragToExportPill", 1504, 8, 106, 44, true },
    { "repeatButton", 1402, 62, 108, 26, false },      { "syncButton", 1268, 102, 130, 28, false },
    { "repeatCycleBox", 1402, 102, 108, 28, false },   { "generateAllButton", 1540, 150, 196, 198, true },
    { "saveGroovePill", 1284, 8, 106, 44, true },      { "loadGroovePill", 1394, 8, 106, 44, true },
    { "mixerButton", 868, 104, 58, 26, true },         { "generateUndoButton", 1546, 78, 90, 34, true },
    { "generateRedoButton", 1646, 78, 90, 34, true },  { "masterDial", 1599, 386, 100, 100, true },
    { "keyModeBox", 940, 104, 92, 26, true },          { "targetKeyBox", 1038, 104, 104, 26, true },
};

const Placement waveToolbar[16] = {
    { "trimButton", 272, 62, 76, 26, false },      { "resetTrimButton", 350, 62, 76, 26, false },
    { "editUndoButton", 428, 62, 76, 26, false },  { "editRedoButton", 506, 62, 76, 26, false },
    { "splitButton", 592, 62, 76, 26, false },     { "copyButton", 670, 62, 76, 26, false },
    { "cutButton", 748, 62, 76, 26, false },       { "pasteButton", 826, 62, 76, 26, false },
    { "duplicateButton", 904, 62, 66, 26, false }, { "gridBox", 980, 62, 100, 26, false },
    { "snapButton", 1086, 62, 84, 26, false },     { "dragModeButton", 1176, 62, 88, 26, false },
    { "fadeInDial", 271, 92, 118, 50, true },      { "fadeOutDial", 411, 92, 118, 50, true },
    { "zoomLabel", 574, 111, 80, 19, true },       { "zoomSlider", 658, 110, 200, 20, true },
};

const Placement panels[4] = {
    { "transientPanel", 220, 655, 400, 228, true }, { "eqPanel", 628, 655, 474, 228, true },
    { "pumpPanel", 1110, 663, 212, 212, true },     { "fxStrip", 1326, 655, 200, 230, true },
};

// The y values need rowTop added before they are design positions. For row 2 the top is 146 + 112
// = 258, so volDial lies at 267.
const Placement rowControls[21] = {
    { "nameLabel", 68, 16, 110, 22, true },      { "categoryButton", 68, 16, 110, 22, true },
    { "holdToggle", 182, 11, 26, 32, true },     { "sampleLabel", 0, 0, 0, 0, false },
    { "loadButton", 18, 4, 46, 46, true },       { "browserButton", 68, 39, 110, 13, true },
    { "volDial", 212, 9, 36, 36, true },         { "panDial", 252, 9, 36, 36, true },
    { "densDial", 0, 0, 1, 1, false },           { "muteToggle", 294, 2, 28, 28, true },
    { "soloToggle", 326, 2, 28, 28, true },      { "loopButton", 212, 13, 63, 28, false },
    { "seqButton", 278, 13, 59, 28, false },     { "generateButton", 1285, 10, 70, 34, true },
    { "midiButton", 1359, 12, 56, 30, true },    { "audioButton", 0, 0, 1, 1, false },
    { "dragButton", 1424, 9, 52, 36, true },     { "onOffButton", 1481, 13, 37, 28, true },
    { "rowFlipButton", 1190, 7, 91, 18, true },  { "rowUndoButton", 1190, 29, 44, 18, true },
    { "rowRedoButton", 1237, 29, 44, 18, true },
};

Frame Frame::forSize (int width, int height) noexcept
{
    Frame f;
    f.scale = WindowScale::forSize (width, height);
    // Half of the space left over on each axis goes in front of the design, which centres it.
    f.offsetX = ((float) width - (float) WindowScale::designWidth * f.scale) / 2.0f;
    f.offsetY = ((float) height - (float) WindowScale::designHeight * f.scale) / 2.0f;
    return f;
}

juce::Rectangle<int> Frame::designRect (float x, float y, float w, float h) const noexcept
{
    // Rounding position and size apart keeps a control's size steady wherever it sits, but its
    // right edge can miss the rounded design edge. At scale 0.7 with no offset, x 2 and w 2 give
    // left 1 and width 1, ending at 2, while design edge 4 rounds to 3.
    return { juce::roundToInt (scale * x + offsetX), juce::roundToInt (scale * y + offsetY),
             juce::roundToInt (scale * w), juce::roundToInt (scale * h) };
}

juce::Rectangle<int> Frame::enclosing (float x, float y, float w, float h) const noexcept
{
    // Rounds outward, so partly covered pixels at the edges are included in a repaint.
    return juce::Rectangle<float> (offsetX + x * scale, offsetY + y * scale, w * scale, h * scale).getSmallestIntegerContainer();
}

juce::Rectangle<int> Frame::truncated (float x, float y, float w, float h) const noexcept
{
    // For positions at or above 0 the casts drop less than one pixel from the position and less
    // than one from the size; the 2 added makes up for both, so the far edge stays covered.
    return { (int) (offsetX + x * scale), (int) (offsetY + y * scale), (int) (w * scale) + 2, (int) (h * scale) + 2 };
}

juce::Point<float> Frame::toDesign (juce::Point<float> pixel) const noexcept
{
    // Undoes the mapping in reverse order, offset first and then scale; the scale must not be 0.
    return { (pixel.x - offsetX) / scale, (pixel.y - offsetY) / scale };
}

juce::Rectangle<int> Frame::scaledArtworkSize() const noexcept
{
    // In a tiny window the rounded size could reach 0, which makes no usable image, so each side
    // is held at 1 or more.
    return { juce::jmax (1, juce::roundToInt ((float) WindowScale::designWidth * scale)),
             juce::jmax (1, juce::roundToInt ((float) WindowScale::designHeight * scale)) };
}

juce::Rectangle<float> laneRect (int row) noexcept { return { 362.0f, rowTop (row) + 3.0f, 824.0f, 48.0f }; }
juce::Rectangle<float> rowStrip (int row) noexcept { return { 12.0f, rowTop (row), 1508.0f, 54.0f }; }

const Placement* find (const char* name) noexcept
{
    // Tables are searched in this order and the first match wins, so a name should appear once
    // across them. A hit in rowControls is still relative to its row, unlike the others. The name
    // must not be null, since strcmp reads it.
    struct Table { const Placement* first; size_t count; };
    const Table tables[] = { { topBar, std::size (topBar) }, { waveToolbar, std::size (waveToolbar) },
                             { panels, std::size (panels) }, { rowControls, std::size (rowControls) },
                             { &mixerArea, 1 }, { &fxPanelArea, 1 } };
    for (const auto& table : tables)
        for (size_t i = 0; i < table.count; ++i)
            if (std::strcmp (table.first[i].name, name) == 0)
                return table.first + i;
    return nullptr;
}
} // namespace EditorLayout
