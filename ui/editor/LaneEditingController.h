#pragma once

#include "engine/LaneWaveform.h"
#include "platform/DesktopLauncher.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/WaveformGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VantrelAudioProcessor;

/**
    The gestures and commands on the selected row's waveform lane: selection, trim and fade
    handles, slip and move drags, lane drops onto other rows, the clip commands, the lane menu's
    answers and the keyboard. It owns the gesture state and talks to the processor; what it needs of
    the window is the small `Window` record, so it runs without one. Pointers are in the window's
    component pixels.
*/
class LaneEditingController
{
public:
    enum EditCommand { editSplit = 0, editCopy = 1, editCut = 2, editPaste = 3, editDuplicate = 4,
                       editDelete = 6, editReverse = 7, editNormalize = 8 };
    /** The toolbar buttons the menu and the keyboard click, so the click shows on the button. */
    enum class ToolbarButton { trim, resetTrim, undo, redo };
    /** What hitHandle finds under a pointer. */
    enum Handle { noHandle = 0, fadeInHandle = 1, fadeOutHandle = 2, trimStartHandle = 3, trimEndHandle = 4, regionHandle = 5 };

    /** The window around the lanes, as far as the gestures need it. */
    struct Window
    {
        std::function<EditorLayout::Frame()> frame;
        std::function<WaveformGeometry::View()> view;
        std::function<int()> selectedRow;
        std::function<int (int row)> channelOfRow;
        std::function<void (int row)> selectRow;
        /** Row contents changed: the window reads the rows' waveforms again. */
        std::function<void()> rowsChanged;
        /** A dropped lane brought its detected key along. */
        std::function<void()> keysChanged;
        std::function<void()> repaint;
        std::function<void (juce::MouseCursor::StandardCursorType)> setCursor;
        std::function<void()> grabFocus;
        std::function<void (ToolbarButton)> clickToolbar;
    };

    /** The window's controls whose values the gestures read or drag. */
    struct Controls
    {
        juce::Slider& fadeIn;
        juce::Slider& fadeOut;
        juce::Button& snap;
        juce::ComboBox& grid;
    };

    LaneEditingController (VantrelAudioProcessor& processor, LaneWaveform& selectedWaveform, Controls controls);

    Window window;

    //==============================================================================
    // Lane arithmetic (LaneGestures.cpp).
    /** Design y of row r's lane top. */
    static float laneTop (int row) noexcept { return EditorLayout::rowTop (row) + 3.0f; }
    /** The row whose band (design y 145 + 56 r to 201 + 56 r, x 12 to 1520) holds a design point, or -1. */
    static int rowAtDesign (juce::Point<float> design) noexcept;
    /** The selected row's lane in design units. */
    juce::Rectangle<float> laneBounds() const noexcept;
    bool inSelectedLane (juce::Point<float> pointer) const noexcept;
    double pixelsPerBeat (int row) const;
    int gridSubdivisions (int row) const;
    double gridCellsInClip (int row) const;
    /** Clip position to pixels from the design origin, and component pixels back to a clip position. */
    float lanePositionToPixel (float p) const noexcept;
    float pixelToLanePosition (float x) const noexcept;
    WaveformGeometry::Snap snapToGrid (float p) const;
    float snapToGridAndMark (float p);
    Handle hitHandle (juce::Point<float> pointer) const;
    /** The snap marker a paint shows, negative while no gesture shows it. */
    float snapMarker() const noexcept;
    int draggedHandle() const noexcept { return waveDragMode; }

    //==============================================================================
    // Mouse gestures on the selected lane (LaneGestures.cpp).
    void press (juce::Point<float> pointer, juce::ModifierKeys mods);
    void drag (juce::Point<float> pointer);
    void release (juce::Point<float> pointer);
    void doubleClick (juce::Point<float> pointer, juce::ModifierKeys mods);
    /** Sets the cursor for a pointer hovering at a position. */
    void hover (juce::Point<float> pointer, juce::ModifierKeys mods);
    /** A lane drag's update, or its drop onto the row under the pointer. */
    void commitLaneDrag (int row, juce::Point<float> pointer, bool commit);
    /** Trims the selected clip with a history step. */
    void setTrim (float start, float end);
    void refreshSelectedWaveform();

    //==============================================================================
    // Clip commands (ClipCommands.cpp).
    void editSelection (int op);
    void changeSelectionGain (float dB);
    /** Trims the played region to bar n (0 = the whole loop). */
    void cropToBar (int bar);
    /** Slides the whole clip by n sixteenth notes. */
    void nudgeSelection (int sixteenths);
    /** Undoes or redoes the newest clip edit or trim of the row's channel, whichever came last. */
    void undoRedoEdit (int row, bool redo);
    void flipRow (int row);
    /** Puts the edit cursor where the lane menu opens and keeps the selection only when the click
        falls inside it; returns the clip position the menu's answer acts on. */
    float placeMenuCursor (juce::Point<float> pointer);
    /** The lane menu for the selection as it stands. */
    juce::PopupMenu laneMenu();
    void waveformMenuChosen (int id, float position);

    /** The clip and lane keys (LaneKeyboard.cpp); true when the key was a command. */
    bool keyPressed (const juce::KeyPress& key);

    //==============================================================================
    // What the paint and the window read.
    float selectionStart = -1.0f, selectionEnd = -1.0f, pressPosition = -1.0f;
    float editCursor = 0.0f;
    /** MOVE (true) or SELECT: which drag a plain press in the lower lane makes. */
    bool moveMode = false;
    int laneDragSource = -1, laneDragTarget = -1;
    juce::Point<float> laneDragMouse;
    bool laneDragMix = false;
    juce::String laneMessage;
    juce::uint32 laneMessageUntil = 0;
    /** Each row's trim undo and redo lists. */
    std::array<WaveformGeometry::TrimHistory, 9> trimHistory;
    /** Opens folders for "Show in Explorer"; tests put a recording one here. */
    std::unique_ptr<ProcessLauncher> launcher { std::make_unique<ChildProcessLauncher>() };

private:
    int selectedRow() const { return window.selectedRow(); }
    int channel() const { return window.channelOfRow (selectedRow()); }
    void dragHandle (float position);
    void dragMove (juce::Point<float> pointer);
    void dragSlide (juce::Point<float> pointer);

    VantrelAudioProcessor& processor;
    LaneWaveform& selectedWaveform;
    Controls controls;

    bool selectingDrag = false, moveDrag = false;
    int waveDragMode = noHandle;
    bool moveArmed = false, slideDrag = false, slideStarted = false;
    juce::Point<float> pressMouse;
    float downPosition = 0.0f, downTrimStart = 0.0f, downTrimEnd = 1.0f, slipAtPress = 0.0f;
    float moveRangeStart = 0.0f, moveRangeEnd = 0.0f;
    float laneDragRangeStart = 0.0f, laneDragRangeEnd = 1.0f;
    float laneGainTotal = 0.0f;
    /** The offset a move or slide last handed the processor: each hand-over renders the whole clip
        again, so drag events that land on the same grid position send nothing. */
    float sentGestureOffset = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (LaneEditingController)
};
