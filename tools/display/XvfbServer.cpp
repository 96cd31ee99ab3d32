#include "display/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** The line Xvfb writes to its -displayfd once it takes connections; empty when it ends first or
    says nothing within the limit. */
std::string readReportedNumber (int fd, int limitMs)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
    while (line.size() < 8)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now()).count();
        pollfd p { fd, POLLIN, 0 };
        char c = 0;
        if (left <= 0 || ::poll (&p, 1, (int) left) <= 0 || ::read (fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

/** Waits up to the limit for the child to end; true once it has been reaped. */
bool reap (pid_t child, int limitMs)
{
    for (int waited = 0;; waited += 5)
    {
        if (::waitpid (child, nullptr, WNOHANG) != 0)
            return true;
        if (waited >= limitMs)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start (const juce::File& program, int number, const juce::String& screen)
{
    stop();
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> args { program.getFullPathName().toStdString(), ":" + std::to_string (number), "-displayfd", "1",
                                    "-screen", "0", screen.toStdString(), "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit (127);
        const int quiet = ::open ("/dev/null", O_RDWR);
        ::dup2 (quiet, 0);
        ::dup2 (fds[1], 1);
        ::dup2 (quiet, 2);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
    ::close (fds[1]);
    if (child < 0)
    {
        ::close (fds[0]);
        return false;
    }
    pid = child;
    output = fds[0];
    // The server reports the number once it takes connections; a server that finds the number
    // taken ends without a word.
    if (readReportedNumber (output, 10000) != std::to_string (number))
    {
        stop();
        return false;
    }
    display = number;
    return true;
}

void XvfbServer::stop()
{
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        if (! reap (pid, 5000))
        {
            // Killed, it cannot remove its lock and socket. Only a server that held the display
            // made them: another server's are not ours to remove.
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            if (display >= 0)
                for (const auto& path : { "/tmp/.X11-unix/X" + std::to_string (display), "/tmp/.X" + std::to_string (display) + "-lock" })
                    ::unlink (path.c_str());
        }
    }
    if (output >= 0)
        ::close (output);
    pid = -1;
    output = -1;
    display = -1;
}
