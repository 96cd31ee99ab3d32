#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

/** What the clipboard offers for a list of files, one text per target it serves. */
struct FileClipboardPayload
{
    juce::String uriList;            // text/uri-list: one URI per line, each ended by CRLF
    juce::String gnomeCopiedFiles;   // x-special/gnome-copied-files: "copy", then one URI per line
    juce::String text;               // UTF8_STRING: the plain paths, one per line

    static FileClipboardPayload forPaths (const juce::StringArray& paths);
};

/**
    Puts a file list on the X11 CLIPBOARD, which the framework's clipboard (text only) cannot do.
    It keeps a connection of its own to the X server and a thread that answers paste requests
    (TARGETS, text/uri-list, x-special/gnome-copied-files, UTF8_STRING) for as long as it owns the
    selection, so pastes work whichever thread pumps the window's events. The connection uses XCB:
    an error from a vanished requestor is an event here, never the process-wide Xlib handler.
    Shared by every plug-in instance of the process; nothing connects before the first copy.
*/
class X11FileClipboard
{
public:
    X11FileClipboard();
    ~X11FileClipboard();

    /** Takes the clipboard with these files (from the message thread). False with no X server,
        when the server gave the selection to someone else, or for a list too large for one
        request. After a lost server the next copy connects again. */
    bool copyFiles (const juce::StringArray& paths);

    /** Whether an X server answered the last attempt to connect. */
    bool hasDisplay() const noexcept { return connected.load(); }

private:
    struct Connection;

    bool connect();
    void dropLostConnection();
    void serve();

    std::mutex mutex;                        // guards payload, owning and the connection's setup
    FileClipboardPayload payload;
    bool owning = false;
    std::unique_ptr<Connection> connection;
    std::thread server;
    std::atomic<bool> connected { false };

    JUCE_DECLARE_NON_COPYABLE (X11FileClipboard)
};
