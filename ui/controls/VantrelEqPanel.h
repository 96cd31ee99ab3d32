#pragma once

#include "engine/EqBand.h"
#include "ui/controls/ChannelEditGuard.h"
#include "ui/controls/EqPanelModel.h"
#include "ui/controls/EqAnalyser.h"
#include "ui/controls/PanelCard.h"
#include "ui/controls/Presenters.h"
#include "ui/controls/VantrelEqBandColumn.h"
#include "ui/controls/VantrelLooks.h"
#include "ui/controls/VantrelPowerButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class VantrelAudioProcessor;

/**
    The selected channel's eight-band EQ: one of its five band sets as a response graph with
    draggable handles over a live spectrum, dials for the selected band and the output, a column
    per band and the set buttons. Every edit goes straight to the processor; `refresh` (the
    editor's tick and channel selection) pulls its state back. Laid out in units of its 474 x 228
    design (see PanelUnits). Painting is in VantrelEqPanelPainting.cpp.
*/
class VantrelEqPanel : public juce::Component
{
public:
    static constexpr float designWidth = 474.0f, designHeight = 228.0f;

    VantrelEqPanel (VantrelAudioProcessor* processor, std::function<int()> getChannel,
                    std::function<juce::String()> getChannelName);
    ~VantrelEqPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Updates the spectrum and, outside a handle drag, reloads what changed in the processor. */
    void refresh();
    /** Analyses the channel's scope while the panel shows and FFT is on. */
    void updateSpectrum();
    /** Analyses `EqAnalyser::size` samples and repaints the strips of the graph whose outline
        moved, from the higher of the outlines down. */
    void showSpectrum (const float* samples);
    /** The analyser layer's outline in a graph (units). */
    EqPanelModel::SpectrumOutline spectrumOutline (juce::Rectangle<float> graph, double sampleRate) const;

    /** The pixels its card covers opaquely: what lies under them never shows. */
    juce::RectangleList<int> opaquePixels() const { return opaqueCardPixels (getLocalBounds(), unitScale, cardCorner); }

    /** The graph's mapping now (units). */
    EqPanelModel::GraphMapping mapping() const;
    /** A point in the panel's pixels in units. */
    juce::Point<float> toUnits (juce::Point<float> pixels) const noexcept { return pixels / unitScale; }

    /** Draws the analyser layer into the graph (units). */
    void drawSpectrum (juce::Graphics& g, juce::Rectangle<float> graph, double sampleRate) const;

    //==============================================================================
    VantrelAudioProcessor* const processor;
    const std::function<int()> getChannel;
    const std::function<juce::String()> getChannelName;

    EqBandSet bands = defaultEqBandSet();
    int selectedBand = 3;
    int currentSet = 0;
    int lastChannel = -1;
    bool dragging = false;
    bool eqOnShown = false;
    bool updating = false;
    float outputDb = 0.0f;
    bool adaptiveQ = false;
    bool fftOn = true;
    float dragStartY = 0.0f;
    float dragStartQ = 1.0f;
    float scaleDb = 15.0f;
    std::array<bool, eqBandSetCount> setInUse {};

    /** Whether the panel is on screen, so the analyser runs (isShowing by default). */
    std::function<bool()> isOnScreen = [this] { return isShowing(); };

    /** The type popup goes through this; tests replace `show`. */
    MenuPresenter menus;

    VantrelCrispKnobLook knobLook;
    VantrelPowerButton powerButton;
    juce::TextButton resetButton { "RESET" };
    juce::Slider freqDial, gainDial, qDial, outputDial;
    juce::ComboBox slopeBox, scaleBox;
    juce::TextButton adaptiveQButton { "A-Q" }, fftButton { "FFT" };
    std::array<std::unique_ptr<VantrelEqBandColumn>, eqBandsPerSet> columns;
    std::array<juce::TextButton, eqBandSetCount> setButtons;

    EqAnalyser spectrum;

    // Layout results, in units.
    juce::Rectangle<float> graphArea;
    juce::Rectangle<int> readoutArea;
    std::array<juce::Rectangle<int>, 4> captionAreas;
    float unitScale = 1.0f;
    /** What the last analysis repainted (pixels). */
    juce::RectangleList<int> lastSpectrumRepaint;

private:
    static constexpr float cardCorner = 8.0f;   // units

    void setUpControls();
    void setUpColumn (int band);
    void syncControls();
    void bandDialsChanged();
    void outputChanged();
    void writeBand (int band);
    void switchOnIfBypassed();
    void selectSet (int set);
    void changeSlope();
    /** Edits band i as `change` says, switching the EQ on, and writes it. */
    void editBand (int band, const std::function<void (EqBand&)>& change);

    /** The channel the panel's edits go to; -1 once the selection moved away under them. */
    ChannelEditGuard guard;
    std::array<float, 2048> scope {};
    EqPanelModel::SpectrumOutline shownSpectrum;   // empty until a spectrum shows: the whole graph repaints
    PanelBackdrop backdrop;

    /** The response curves drawn from the bands, kept while the bands, the selection and the
        graph stay as they are: the spectrum behind them repaints the graph on every frame. */
    struct ResponseCurves
    {
        EqBandSet bands {};
        int selected = -1;
        double sampleRate = 0.0;
        bool adaptiveQ = false;
        float scaleDb = 0.0f;
        juce::Rectangle<float> graph;
        juce::Path summed, own;
    } curves;
    const ResponseCurves& responseCurves (const EqPanelModel::GraphMapping& m);

    JUCE_DECLARE_NON_COPYABLE (VantrelEqPanel)
};
