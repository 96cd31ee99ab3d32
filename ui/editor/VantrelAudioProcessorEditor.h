#pragma once

#include "engine/LaneWaveform.h"
#include "ui/controls/ChannelAnimation.h"
#include "ui/controls/FolderAndLensButtons.h"
#include "ui/controls/GenerateBounce.h"
#include "ui/controls/Presenters.h"
#include "ui/controls/QuillmothNotice.h"
#include "ui/controls/QuillmothUpdate.h"
#include "ui/controls/VantrelAnimatedButton.h"
#include "ui/controls/VantrelDial.h"
#include "ui/controls/VantrelExportPill.h"
#include "ui/controls/VantrelFxPanel.h"
#include "ui/controls/VantrelFxStrip.h"
#include "ui/controls/VantrelHotspot.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelMixer.h"
#include "ui/controls/VantrelPackScopeBox.h"
#include "ui/controls/VantrelTransientPanel.h"
#include "ui/controls/VantrelEqPanel.h"
#include "ui/controls/VantrelPumpPanel.h"
#include "ui/editor/ChannelRow.h"
#include "ui/editor/EditorArtwork.h"
#include "ui/editor/EditorLayout.h"
#include "ui/editor/EditorMeters.h"
#include "ui/editor/ExportController.h"
#include "ui/editor/LaneEditingController.h"
#include "ui/editor/LaneImageCache.h"
#include "ui/editor/PackPicker.h"
#include "ui/editor/PreparedArtwork.h"
#include "ui/editor/RepaintAreas.h"
#include "ui/editor/ReplaceQuestion.h"
#include "ui/editor/SpriteOutline.h"
#include "ui/editor/StepEditorWindow.h"
#include "ui/editor/WaveformGeometry.h"
#include "ui/editor/SampleFileLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>

class VantrelAudioProcessor;

/**
    The plug-in window. Designed on a 1752 x 898 canvas (the artwork's size), scaled uniformly to
    the size the host gives it and centred. It owns every control and panel as a member, polls the
    processor 30 times a second (it receives no change messages) and repaints only what changed.
*/
class VantrelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer,
                                    private juce::KeyListener
{
    /** Declared first, so every member may use it while it is built. It names the same object as
        the framework's base member of that name, typed, so hiding that one is meant. */
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    VantrelAudioProcessor& processor;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

public:
    static constexpr int openingWidth = 1536, openingHeight = 787;

    explicit VantrelAudioProcessorEditor (VantrelAudioProcessor& processor);
    ~VantrelAudioProcessorEditor() override;

    //==============================================================================
    // Layout
    void resized() override;
    EditorLayout::Frame frame() const noexcept { return EditorLayout::Frame::forSize (getWidth(), getHeight()); }
    float designScale() const noexcept { return frame().scale; }
    juce::Rectangle<int> designRect (float x, float y, float w, float h) const noexcept { return frame().designRect (x, y, w, h); }
    juce::Rectangle<int> mixerBounds() const noexcept { return frame().designRect (EditorLayout::mixerArea); }
    void placeFxPanel();
    /** Resamples the artwork for the current scale, only when the scaled size changed. */
    void rebuildScaledBackground();
    /** Takes artwork scaled elsewhere as the current scale's caches. */
    void adoptScaledArtwork (ScaledArtwork scaled);
    /** The artwork enlarged with bilinear filtering (only for a size above the source's). */
    static juce::Image enlarged (const juce::Image& source, int width, int height);
    /** The artwork behind the FX strip's cells: grey and darkened. */
    static juce::Image dimmedCopy (const juce::Image& source);

    // Painting (EditorPainting.cpp, EditorOverlays.cpp)
    void paint (juce::Graphics& g) override;
    /** Whether a design rectangle (grown by a margin in design units) meets what is being
        repainted: most repaints cover a few areas, and the rest is skipped, not just clipped. */
    static bool needsPainting (juce::Graphics& g, float s, juce::Rectangle<float> design, float margin) noexcept;
    void paintOverChildren (juce::Graphics& g) override;

    //==============================================================================
    /** The providers the panels receive: the channel of the selected row and its display name. */
    std::function<int()> getChannel;
    std::function<juce::String()> getChannelName;

    /** The editor a safe pointer still refers to; null once it is deleted or for another component. */
    static VantrelAudioProcessorEditor* editorFromComponent (const juce::Component::SafePointer<juce::Component>& c);

    /** Raises the message card over the whole window. */
    void showNotice (int kind, const juce::String& title, const juce::String& message, const juce::String& detail,
                     bool offerOpenLog);

    //==============================================================================
    // Refresh (EditorRefresh.cpp): the 30 Hz poll of the processor.
    /** Whether a row's waveform copy found its lane busy: the next tick reads the rows again,
        so a finished generation shows within a tick even while workers hold the lanes. */
    bool waveformsPending = false;
    /** The refresh ticks this window has run. */
    int refreshTicks = 0;
    /** One refresh tick, as the timer runs it. */
    void tick() { timerCallback(); }
    /** The millisecond clock of the animation's dt (the high-resolution counter by default). */
    std::function<double()> clockMs;
    /** Whether the window is on screen (isShowing by default); the animation runs only then. */
    std::function<bool()> showingProvider;
    /** What showingProvider said at the start of the last tick: asking the window system costs
        a round trip to the display, so a tick asks once for all its parts. */
    bool showingAtTick = false;

    /** What a tick repaints of row r, whose play head moves to headPosition, and notes what it
        shows from then on: its glow ring when the ring changes visibly; the selected row's
        waveform strip when its still picture changes; the play head where it was and where it
        goes, when that moves. The row's controls repaint themselves. */
    juce::RectangleList<int> rowRepaintArea (int row, float headPosition);
    /** Each row's ring as the last repaint of it set it; the paint draws these. */
    std::array<EditorMeters::RingGlow, 9> ringShown {};
    /** The selected lane's still picture as the last tick saw it. */
    struct ShownLane
    {
        int row = -1;
        LaneLook look;
        LaneWaveform waveform;
    } shownSelectedLane;
    /** The pixels the eyelids of the two plates can cover in their pose now. */
    juce::RectangleList<int> blinkArea() const;
    /** The pixels the GENERATE bounce changes from the last tick's pose to this one's. */
    juce::RectangleList<int> bounceRepaintArea (bool wasMoving, const std::array<float, 4>& shownPose) const;
    /** The plates' pose: the four springs the paint reads. */
    std::array<float, 4> bouncePose() const noexcept;
    /** The pixels the glow ring of row r can cover at any pulse. */
    juce::RectangleList<int> glowRingArea (int row) const;
    /** The pixels inside row r's strip that none of its outlines (the glow ring, the selection's)
        reaches: a repaint within them draws none. */
    juce::Rectangle<int> rowFrameHollow (int row) const noexcept;
    /** The pixels the play head of an unselected row r covers at a position (none when negative). */
    juce::Rectangle<int> playHeadArea (int row, float position) const noexcept;
    /** Where each row's play head shows: each tick reads them, and repaints where the heads were
        and where they go. The selected row's comes with its waveform copy. */
    std::array<float, 9> rowHeadPosition { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    /** The rows' areas the last tick repainted. */
    juce::RectangleList<int> lastRowRepaint;
    /** What a tick repaints, sent to the window together at its end. */
    RepaintAreas tickRepaints;
    /** Moves the window's own animated drawing (the logo's beat swell and the sprites) to the
        clock and the beat of this tick, and returns what that changes: the logo when its swell
        changes by a pixel, each moving sprite where it was and where it goes. */
    juce::RectangleList<int> advanceSprites();
    /** The component pixels sprite k covers at an animation time and beat. */
    juce::Rectangle<int> spritePixelArea (size_t k, double seconds, float beat) const;
    /** The pixels sprite k's image drawn through a transform can change. */
    juce::Rectangle<int> spriteArea (size_t k, const juce::Image& image, const juce::AffineTransform& transform) const;
    /** The logo's swell on a beat phase: whole pixels added to its width. */
    int logoSwell (float beat) const noexcept;
    /** Where the logo at a swell goes (window pixels), and the part of the window the logo covers
        opaquely in the paint now: the artwork under it is not drawn. */
    juce::Rectangle<int> logoFrameBounds (int swell) const noexcept;
    juce::Rectangle<int> logoCover() const noexcept;
    /** The window pixels its children cover opaquely (the panels' cards, the LOAD tiles): the
        artwork under them is not drawn. */
    juce::RectangleList<int> childCover() const;
    /** The beat a paint shows: the last tick's, or the live one before the first tick. */
    float paintedBeat() const noexcept;
    /** Whether sprite k is drawn: not under the logo or the open FX panel, nor without artwork. */
    bool spriteShows (size_t k) const noexcept;

    /** A peak readout's text for a linear peak: dB with one decimal, "-inf" at or below -99 dB. */
    static juce::String peakText (float linear);
    /** What each of the master ring's segments shows (dim, lit or the peak mark, and the clip
        light), what the master bars show (lit segments, peak marks, clip lights, peak text) and
        what row r's peak readout shows: a tick repaints each only when this changes. */
    using RingSegments = std::array<juce::uint8, 36>;
    enum RingSegmentLook : juce::uint8 { ringDim = 0, ringLit = 1, ringPeak = 2, ringClip = 4 };
    RingSegments masterRingSegments() const noexcept;
    juce::String masterBarsKey() const;
    juce::String peakReadoutKey (int row) const;
    /** The pixels of the ring's segments that look different in `now` than in `shown`. */
    juce::RectangleList<int> masterRingRepaintArea (const RingSegments& shown, const RingSegments& now) const;
    RingSegments masterRingShown {};
    juce::String masterBarsShown;
    /** The design areas of the whole master meter, of its ring and of its bars with the peak text. */
    static const juce::Rectangle<float> masterMeterArea, masterRingArea, masterBarsArea;
    std::array<juce::String, 9> peakReadoutShown;

    /** Re-reads the row order, the rows' names and their waveforms. */
    void refreshAllRows();
    /** Re-reads every row's waveform copy. */
    void refreshSampleLabels();
    /** Hands the clock-animated controls' repaints to the tick, so a frame paints once. */
    void setUpControlAnimation();
    std::vector<ClockAnimation*> controlAnimations;

    //==============================================================================
    // Channel rows (ChannelRows.cpp). A row is a screen position; the channel it shows is looked
    // up in rowChannel at the moment of every action.
    int channelForRow (int row) const noexcept;        // rows outside 0..8 count as the nearest
    juce::String rowLabelText (int row) const;
    juce::String fileNamePart (int row) const;          // the row name for file names
    void generateAll();
    void generateRow (int row);
    void dragRow (int row, const juce::MouseEvent& e, bool isMouseUp);
    void moveRow (int fromRow, int toRow);
    void showCategoryMenu (int row);
    void categoryChosen (int row, int menuId);
    void chooseSampleFile (int row);
    void sampleFileChosen (int row, const juce::File& file);
    void soloClicked (int row);
    void volumeChanged (int row);
    /** The rows' VOL, PAN, HOLD, MUTE, SOLO and SEQ follow the processor (one refresh step). */
    void refreshRowControls();

    // Top bar (TopBar.cpp).
    void refreshKeyControls();
    void updateStatusLine();
    void updateSyncCaption();

    /** Makes row r the selected one (nothing for a row outside 0..8): its waveform goes into the
        editor, its zoom comes back, and the panels and the selected-clip controls reload. */
    void selectChannel (int row);
    /** Reloads the panels from the selected channel. */
    void refreshPanels();
    /** Shows the mixer page over the rows, or hides it (MIX and TAB). */
    void toggleMixer();

    /** Menus and file dialogs go through these, so tests can answer them without a display. */
    MenuPresenter menus;
    VantrelMenuLook menuLook;   // the lane menu's
    FileDialogPresenter fileDialogs;

    //==============================================================================
    // Export, drag-out and clipboard: exporter's (ExportController.cpp), wired in ExportAndDrag.cpp.
    /** Wires row r's AUDIO, MIDI and DRAG buttons to the channel the row shows at the time. */
    void wireRowDragButtons (int row);

    // Pack browser (PackBrowser.cpp): the scope box, the pack picker, PREVIOUS / NEXT PACK, ADD PACKS.
    /** Rebuilds the pack order and the scope box's text and tooltip. */
    void updateLibraryStatus();
    void updatePackScopeText();
    void selectPacks (const std::vector<int>& packs);
    void stepPack (int direction);
    void openPackPicker();
    void showPackMenu();
    void deletePack (int packIndex);
    void addPackFolders();
    void packFoldersChosen (const juce::Array<juce::File>& chosen);
    /** The live packs in name order. */
    std::vector<int> packOrder;
    juce::StringArray packOrderNames;   // the names packOrder was sorted from
    /** The picker follows the window above its design size, never below it. */
    float pickerScale() const noexcept { return juce::jmax (1.0f, designScale()); }
    PackPicker::Look packPickerLook;
    CallOutPresenter callOuts;

    // Groove files (GrooveFileDialogs.cpp); an empty File stands for a cancelled dialog.
    void saveGroove();
    void grooveSaveChosen (const juce::File& chosen);
    void loadGroove();
    void grooveLoadChosen (const juce::File& chosen);
    ReplaceQuestion::Presenter replaceQuestions;

    // Step editors (StepEditorWindow.cpp): OPEN SEQUENCER opens a further one each time.
    void openStepEditor() { stepEditors.open (processor, *this); }
    StepEditorWindows stepEditors;

    //==============================================================================
    // Waveform editing (WaveformEditing.cpp): the mouse on the window, zoom and fades; the gestures
    // on the selected lane and the clip commands are laneEditing's.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** The lane's menu at a pointer position (component pixels), through `menus`. */
    void showWaveformMenu (juce::Point<float> pointer);

    // Keyboard (EditorKeyboard.cpp): the editor listens to its own and its children's keys; the
    // clip and lane keys go on to laneEditing.
    /** True when the key was a command; keys typed into text fields never are. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;


    //==============================================================================
    // Members, in declaration order: built in this order and destroyed in reverse. Each row's
    // clip UNDO, REDO and FLIP buttons and its move listener are members of its ChannelRow.
    VantrelFolderButton addPacksButton { "ADD PACKS" };
    VantrelAnimatedButton generateUndoButton { "UNDO" }, generateRedoButton { "REDO" };
    VantrelExportPill saveGroovePill { "SAVE GROOVE", VantrelExportPill::saveGroove, juce::Colour (0xffec328f), "SAVE", "GROOVE" };
    VantrelExportPill loadGroovePill { "LOAD GROOVE", VantrelExportPill::loadGroove, juce::Colour (0xff3fd9f0), "LOAD", "GROOVE" };
    VantrelAnimatedButton mixerButton { "MIX" };
    VantrelHotspot previousPackButton { "PREVIOUS PACK" }, nextPackButton { "NEXT PACK" };
    /** The top bar's pack and key boxes: the panel combo look, its text following the window's
        scale and the box's height, so it fits at the smallest window and grows at the largest. */
    struct KeyBoxLook : VantrelCrispKnobLook
    {
        juce::Font getComboBoxFont (juce::ComboBox& box) override;
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    };
    KeyBoxLook keyBoxLook;
    VantrelPackScopeBox packScopeBox;

    // The artwork and its caches at the current scale, the channel figures and the GENERATE bounce.
    juce::Image backgroundImage, scaledBackground, dimmedBackground;
    ChannelAnimation channelAnimation;
    GenerateBounce generateBounce;
    juce::Image logoImage, scaledLogo;
    std::array<juce::Image, EditorArtwork::spriteSlots> spriteImages;
    // The sprites at the window's scale, and the logo at each whole-pixel swell it has shown:
    // a frame only turns and nudges the sprites, and copies the logo.
    std::array<juce::Image, EditorArtwork::spriteSlots> scaledSprites;
    std::array<SpriteOutline, EditorArtwork::spriteSlots> spriteOutlines;   // of the scaled sprites
    std::map<int, juce::Image> logoFrames;
    // The clock and beat the last showing tick moved the sprites and logo to; painted at these so
    // a paint shows what the tick repainted (a negative time: no tick yet, the clock is read).
    double spriteSeconds = -1.0;
    float spriteBeat = -1.0f;
    int logoSwellShown = -1;
    std::array<juce::Rectangle<int>, EditorArtwork::spriteSlots> spriteAreaShown;
    std::array<juce::Image, EditorArtwork::plateCount> plateImages;
    LaneImageCache laneImages;

    // The waveform view and the meters.
    float waveZoom = 1.0f, zoomCentre = 0.5f;
    std::array<float, 9> rowZoom { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    std::array<float, 9> rowZoomCentre { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    EditorMeters::Master master;
    EditorMeters::RowActivity rowActivity;
    float glowPhase = 0.0f;

    juce::ComboBox grooveStyleBox;
    juce::Slider zoomSlider;
    juce::Label zoomLabel;
    VantrelAnimatedButton repeatButton { "REPEAT OFF" };
    juce::ComboBox repeatCycleBox;
    VantrelZoomLook zoomLook;
    int layoutWidth = 0, layoutHeight = 0;
    juce::Label hostStatusLabel;
    VantrelHotspot generateAllButton { "GENERATE ALL" };
    VantrelExportPill exportAudioPill { "EXPORT AUDIO", VantrelExportPill::exportAudio, juce::Colour (0xffec328f), "EXPORT", "AUDIO" };
    VantrelExportPill exportMidiPill { "EXPORT MIDI", VantrelExportPill::exportMidi, juce::Colour (0xff3fd9f0), "EXPORT", "MIDI" };
    VantrelExportPill dragToExportPill { "DRAG TO EXPORT", VantrelExportPill::dragToExport, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT" };
    ExportController exporter { processor, *this, exportAudioPill, menus, fileDialogs, replaceQuestions };
    VantrelAnimatedButton editStepsButton { "EDIT STEPS" }, syncButton { "SYNC" };

    int selectedRow = 0;
    std::array<bool, 9> rowSelected {};
    std::array<double, 9> lastVolumePosition { -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    bool volumeGroupGuard = false;
    LaneWaveform selectedWaveform;
    std::array<LaneWaveform, 9> rowWaveforms;

    VantrelFadeKnobLook fadeKnobLook;
    juce::Slider fadeInDial, fadeOutDial;
    juce::Label statusLabel;
    VantrelAnimatedButton trimButton { "TRIM" }, resetTrimButton { "RESET" }, editUndoButton { "UNDO" },
        editRedoButton { "REDO" }, splitButton { "SPLIT" }, copyButton { "COPY" }, cutButton { "CUT" },
        pasteButton { "PASTE" }, duplicateButton { "DUP" }, snapButton { "SNAP" };
    juce::ComboBox gridBox;

    // The selection, the gestures on the selected lane, the clip commands and the lane message.
    LaneEditingController laneEditing { processor, selectedWaveform, { fadeInDial, fadeOutDial, snapButton, gridBox } };

    VantrelAnimatedButton dragModeButton { "SELECT" };
    /** Added to the window last of all its controls, hidden until MIX or TAB. */
    VantrelMixer mixer;
    VantrelDial masterDial;
    juce::Label libraryStatusLabel;
    juce::ComboBox keyModeBox, targetKeyBox;
    /** Gives the channel panels their clicks and callbacks and adds them to the window
        (ChannelPanels.cpp, FxPanelWiring.cpp). */
    void setUpChannelPanels();
    VantrelEqPanel eqPanel { &processor, [this] { return getChannel(); }, [this] { return getChannelName(); } };
    VantrelTransientPanel transientPanel { &processor, [this] { return getChannel(); }, [this] { return getChannelName(); } };
    VantrelFxPanel fxPanel { &processor, [this] { return getChannel(); }, [this] { return getChannelName(); } };
    VantrelFxStrip fxStrip { &processor, [this] { return getChannel(); } };
    VantrelPumpPanel pumpPanel { &processor, [this] { return getChannel(); }, [this] { return getChannelName(); } };

    std::array<int, 9> rowChannel { 0, 5, 2, 1, 3, 4, 6, 7, 8 };
    int rowOrderVersion = 0;
    int draggedRow = -1, dropRow = -1;
    juce::Point<float> rowDragMouse;
    std::array<ChannelRow, EditorLayout::rowCount> rows;
    SampleFileLoader sampleLoader;
    QuillmothNotice notice;
    QuillmothUpdate::Banner updateBanner;

    // What the refresh remembers between ticks.
    double lastTickMs = 0.0;
    int animLogTicks = 0;
    std::array<bool, 9> rowFigureMoving {};
    int grooveLoadCountdown = 0;
    int lastGenerationsCompleted = 0;
    int lastLibraryVersion = 0;
    int scopeCheckTicks = 0;
    bool lastIndexing = false;
    juce::String infoBoxKey;
    /** A one-pixel child at the pointer: the lane menu opens there. */
    juce::Component waveMenuAnchor;
    /** Shows the controls' tooltips; one window serves every editor of the process. */
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

    static constexpr int animLogInterval = 150;
    static const std::array<juce::Colour, 9> rowPaintColours;
    /** The master meter's colour for a segment whose top lies at q (0..1) of the scale. */
    static juce::Colour meterColour (float q) noexcept;

private:
    void timerCallback() override;
    using juce::Component::keyPressed;

    // Construction steps, in the order the constructor runs them.
    void setUpTopBar();
    void setUpFxPanels();
    void setUpHistoryAndGrooves();
    void buildRows();
    /** The purple look of the pack scope box and the key boxes. */
    static void styleBox (juce::ComboBox& box);
    void setUpWaveToolbar();
    void setUpFileControls();
    void setUpWaveformEditing();
    void storeFades();
    void applyZoom (WaveformGeometry::View view);
    void setUpExportAndDrag();
    void setUpRows();
    void setUpGlobalControls();
    void setUpMixer();
    void placeTopBarAndToolbar (const EditorLayout::Frame& f);
    juce::Component* componentNamed (const juce::String& name);

    // Refresh steps.
    void refreshCaptions();
    void refreshGenerationHistory();
    void advanceAnimation (bool playing);
    void writeAnimationLog (bool playing, const std::array<ChannelFigureInput, 9>& inputs);
    void refreshInfoBox();

    // Painting steps.
    void paintBouncePlates (juce::Graphics& g);
    void paintRowFrames (juce::Graphics& g, float s);
    /** Whether a repaint reaches row r's outlines, in a context translated to the design's origin:
        stroking one the length of the window costs as much as a small repaint itself. */
    bool reachesRowFrame (juce::Graphics& g, int row) const;
    /** Everything row's lane shows but its play head, as painting finds it now. */
    LaneLook laneLook (int row, float s);
    /** Each lane's loop bars as last read: a lane lock busy at a paint keeps them, as a lane's
        picture may stay for many frames. */
    std::array<int, 9> laneBars { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    void paintLane (juce::Graphics& g, const EditorLayout::Frame& f, int row);
    void paintInfoBox (juce::Graphics& g, float s);
    void paintSprites (juce::Graphics& g, float s, float beat);
    void paintLogo (juce::Graphics& g, const EditorLayout::Frame& f, int swell);
    void paintPeakReadouts (juce::Graphics& g, float s);
    void paintMasterRing (juce::Graphics& g, float s);
    void paintMasterBars (juce::Graphics& g, float s);
    void paintDragOverlays (juce::Graphics& g, float s, juce::Point<float> offset);

    juce::Rectangle<int> scaledBackgroundFor;   // the scaled size the caches were built for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrelAudioProcessorEditor)
};
