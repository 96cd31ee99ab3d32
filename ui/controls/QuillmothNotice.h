#pragma once

#include "platform/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Opens the folder of the plug-in's log file (the log itself shown in its folder when it exists).
    Reports nothing either way. */
void openLog (ProcessLauncher& launcher);

/** The in-editor message card: a dim layer over the whole editor with a centred card (header,
    info or warning icon, upper-cased title, optional detail, message, OK and optionally OPEN LOG).
    While it shows it takes the keyboard focus and swallows every key and every click outside its
    buttons; a click on the dim layer closes it. The editor adds it hidden and always on top and
    gives it its whole area on every layout. */
class QuillmothNotice : public juce::Component
{
public:
    enum Kind { info = 0, warning = 1 };

    /** A card button with fixed fill, outline and text colours. */
    class Btn : public juce::Button
    {
    public:
        Btn (const juce::String& caption, juce::Colour fill, juce::Colour outline, juce::Colour textInk);

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        juce::Colour fillColour, outlineColour, textColour;
    };

    QuillmothNotice();

    /** Raises the card (replacing any notice that shows). A kind other than 1 draws as info; only a
        sample that failed to load offers OPEN LOG. */
    void showNotice (int kind, const juce::String& title, const juce::String& message,
                     const juce::String& detail, bool offerOpenLog);
    void hideNotice();

    /** Replaces how OPEN LOG starts the desktop's file manager (tests record it). */
    void setLauncher (std::unique_ptr<ProcessLauncher> newLauncher);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The layout scale for an editor width: width / 1000 within 0.7..1.6. */
    static float scaleForWidth (int width) noexcept;

    static constexpr int maxTextLength = 2000;

    Btn okButton;
    Btn openLogButton;

    int getKind() const noexcept { return kind; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    const juce::String& getDetail() const noexcept { return detail; }
    juce::Rectangle<int> getCardBounds() const noexcept { return card; }
    int getWrapWidth() const noexcept { return wrapWidth; }
    float getScale() const noexcept { return scale; }

private:
    void paintHeader (juce::Graphics& g, juce::Rectangle<float> c);
    void paintIcon (juce::Graphics& g, juce::Rectangle<float> c);

    int kind = info;
    juce::String title, message, detail;
    juce::Rectangle<int> card;
    int wrapWidth = 300;
    float scale = 1.0f;
    juce::TextLayout titleLayout, detailLayout, messageLayout;
    std::unique_ptr<ProcessLauncher> launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmothNotice)
};
