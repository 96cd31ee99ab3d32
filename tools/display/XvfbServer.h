#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** One Xvfb process on a chosen display number, started through an argument vector. It cannot
    outlive the thread that started it: the kernel sends it SIGTERM when that thread ends, however
    it ends (a crash, a watchdog's _Exit), and on SIGTERM Xvfb removes its own socket (a server
    that reports its number through -displayfd makes no lock file). */
class XvfbServer
{
public:
    XvfbServer() = default;
    /** Stops the server. */
    ~XvfbServer();

    /** Starts `program` on display :number with one screen of the given geometry (e.g.
        "1920x1080x24"); true once the server takes connections there. False, with nothing left
        running, when the number is taken or the server cannot start. */
    bool start (const juce::File& program, int number, const juce::String& screen);

    /** Ends the server and waits for it; its socket is gone afterwards. */
    void stop();

    bool isRunning() const noexcept { return pid > 0; }
    /** The server's process id while it runs. */
    pid_t processId() const noexcept { return pid; }

private:
    pid_t pid = -1;
    int output = -1;
    int display = -1;

    JUCE_DECLARE_NON_COPYABLE (XvfbServer)
};
