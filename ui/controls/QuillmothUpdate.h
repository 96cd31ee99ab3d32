#pragma once

#include "platform/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** The quiet check for a newer published version, and the card that announces it in the editor.
    One checker serves every open editor of the process; each editor owns a banner. */
namespace QuillmothUpdate
{
/** This build's version. */
juce::String currentVersion();

/** Compares dotted versions piece by piece as whole numbers (a missing piece is 0, a piece reads
    like String::getIntValue, of any length): true when remote is the higher. */
bool isNewerVersion (const juce::String& remote, const juce::String& local);

/** What the update document announces; both empty when it announces nothing usable. */
struct Release
{
    juce::String version, url;
};

/** The largest update document read; a longer one is refused. */
constexpr size_t maxDocumentBytes = 16 * 1024;
/** The deepest nesting of arrays and objects accepted; deeper documents are refused unparsed. */
constexpr int maxNesting = 8;

/** The text of an answer's body; empty when it is longer than maxDocumentBytes or not valid UTF-8
    (the framework's text functions read past the end of malformed UTF-8). */
juce::String documentText (const void* data, size_t size);

/** Reads the update document: a JSON object whose "version" and "url" become trimmed strings
    (a number as its text, an infinite one as missing). Anything else (too long, nested too deeply,
    an integer of more than 18 digits, not JSON, not an object) gives an empty Release.
    A pure function of the text, safe for any input. */
Release parseRelease (const juce::String& document);

/** Whether an address may be handed to the desktop's browser: https, a host, at most 2048
    characters, and no blanks, quotes, '$', backticks or control characters. */
bool isSafeDownloadUrl (const juce::String& url);

/** Where the check asks, where DOWNLOAD goes when the document names no usable address, and how
    long a new checker waits before it asks. */
struct Settings
{
    juce::String endpoint, downloadPage;
    int initialWaitMs = 4000;
};
/** The published addresses and the usual wait, which only the plug-in's entry point switches on. */
Settings publishedSettings();
/** What new checkers use. Until set the endpoint is empty and no check contacts anyone, so
    programs built from the same code (tests, tools) never reach the published address. */
void useSettings (const Settings& settings);
Settings currentSettings();

/** Waits a while, asks the endpoint once (no redirects, a connection timeout and an overall
    deadline) and keeps a newer version when one is published. The request runs on a detached,
    low-priority thread, so closing never waits for the network: the destructor cancels it. */
class Checker
{
public:
    explicit Checker (const Settings& settings);
    /** A checker that already knows a newer release (pictures of the card, tests). */
    explicit Checker (const Release& known);
    ~Checker();

    bool isUpdateAvailable() const noexcept;
    juce::String getLatestVersion() const;
    juce::String getDownloadUrl() const;
    /** Whether the request is over, with or without a result. */
    bool hasFinished() const noexcept;

    /** The user closed the card in some window: every banner hides. */
    void dismiss() noexcept { dismissed = true; }
    bool isDismissed() const noexcept { return dismissed; }

private:
    struct Job;
    std::shared_ptr<Job> job;
    std::atomic<bool> dismissed { false };

    JUCE_DECLARE_NON_COPYABLE (Checker)
};

/** The process's checker: the live one while any banner holds it, else a new one (which checks
    again, with nothing dismissed). */
std::shared_ptr<Checker> sharedUpdateChecker();

/** The new-version card: a dimmed layer over the whole editor with DOWNLOAD and LATER. Hidden
    until the checker knows a newer version that nobody dismissed; polls it once a second. */
class Banner : public juce::Component, private juce::Timer
{
public:
    Banner();
    ~Banner() override;

    /** One poll of the checker, as the timer runs it. */
    void poll() { timerCallback(); }
    /** Replaces how DOWNLOAD starts the browser (tests record it). */
    void setLauncher (std::unique_ptr<ProcessLauncher> newLauncher);
    /** Follows another checker than the process's own (pictures of the card, tests). */
    void useChecker (std::shared_ptr<Checker> other) { checker = std::move (other); }

    juce::Rectangle<int> getCardBounds() const noexcept;
    juce::Rectangle<int> getDownloadBounds() const noexcept;
    juce::Rectangle<int> getLaterBounds() const noexcept;
    const juce::String& getShownVersion() const noexcept { return shownVersion; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override { mouseMove (e); }
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void dismiss();
    float cardScale() const noexcept;

    std::shared_ptr<Checker> checker;
    std::unique_ptr<ProcessLauncher> launcher;
    juce::String shownVersion;
    bool overDownload = false, overLater = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Banner)
};
} // namespace QuillmothUpdate
