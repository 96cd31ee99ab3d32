// The private X servers of the tools and tests: each ends and leaves no socket or lock behind, also
// when the process that started it dies without stopping it.
#include "display/VirtualDisplay.h"
#include "display/XvfbServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
juce::File lockOf (int n) { return juce::File ("/tmp/.X" + juce::String (n) + "-lock"); }
juce::File socketOf (int n) { return juce::File ("/tmp/.X11-unix/X" + juce::String (n)); }

/** A display number no server holds now. */
int freeNumber()
{
    for (int n = 600 + (int) (getpid() % 300);; ++n)
        if (! lockOf (n).exists() && ! socketOf (n).exists())
            return n;
}

/** Whether the process has ended (a zombie that nobody reaps yet counts as ended). */
bool ended (pid_t pid)
{
    if (::kill (pid, 0) != 0)
        return true;
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("Z");
}

bool gone (int n)
{
    return ! lockOf (n).exists() && ! socketOf (n).exists();
}

bool becomesTrue (const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 5000; waited += 20)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

#define SKIP_WITHOUT_XVFB()                                                                                      \
    if (! VirtualDisplay::findXvfb().existsAsFile())                                                             \
        GTEST_SKIP() << "no Xvfb (install the xvfb package)";
} // namespace

TEST (XvfbServer, StopsWithoutLeavingItsSocketAndLeavesAnotherServersDisplayAlone)
{
    SKIP_WITHOUT_XVFB();
    const auto xvfb = VirtualDisplay::findXvfb();
    const int n = freeNumber();
    XvfbServer server, rival;
    ASSERT_TRUE (server.start (xvfb, n, "320x240x24"));
    EXPECT_TRUE (socketOf (n).exists());
    const pid_t pid = server.processId();

    // A second server on a number in use is refused and does not remove the first one's socket.
    EXPECT_FALSE (rival.start (xvfb, n, "320x240x24"));
    EXPECT_FALSE (rival.isRunning());
    EXPECT_TRUE (socketOf (n).exists());
    EXPECT_FALSE (ended (pid));

    server.stop();
    EXPECT_FALSE (server.isRunning());
    EXPECT_TRUE (gone (n));
    EXPECT_TRUE (ended (pid));
}

TEST (XvfbServer, EndsWithTheProcessThatStartedItEvenWhenThatDiesWithoutStoppingIt)
{
    SKIP_WITHOUT_XVFB();
    const auto xvfb = VirtualDisplay::findXvfb();
    const int n = freeNumber();
    int started[2], release[2];
    ASSERT_EQ (::pipe (started), 0);
    ASSERT_EQ (::pipe (release), 0);
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Starts a server, reports, and dies as a crashed or timed-out tool would: no clean-up.
        XvfbServer server;
        const pid_t serverPid = server.start (xvfb, n, "320x240x24") ? server.processId() : 0;
        char c = 0;
        if (::write (started[1], &serverPid, sizeof (serverPid)) == sizeof (serverPid) && serverPid > 0)
            (void) ::read (release[0], &c, 1);
        ::_exit (0);
    }
    pid_t pid = 0;
    ASSERT_EQ (::read (started[0], &pid, sizeof (pid)), (ssize_t) sizeof (pid));
    ASSERT_GT (pid, 0);
    EXPECT_TRUE (socketOf (n).exists());

    const char go = 1;
    EXPECT_EQ (::write (release[1], &go, 1), 1);
    ::waitpid (child, nullptr, 0);
    EXPECT_TRUE (becomesTrue ([n] { return gone (n); }));
    EXPECT_TRUE (becomesTrue ([pid] { return ended (pid); }));
    for (const int fd : { started[0], started[1], release[0], release[1] })
        ::close (fd);
}
