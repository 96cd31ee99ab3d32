#pragma once

#include <juce_events/juce_events.h>

/** Starts a program from an argument vector. The seam through which the editor opens folders and
    files with the desktop, so tests can record what would run instead of running it. */
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    /** True when the program started. Never goes through a shell. */
    virtual bool launch (const juce::StringArray& arguments) = 0;
};

/** The real launcher: juce::ChildProcess (fork and execvp, output to /dev/null), and a message-thread
    timer that reaps each child once it has ended, so none is left a zombie. */
class ChildProcessLauncher : public ProcessLauncher, private juce::Timer
{
public:
    ChildProcessLauncher() = default;
    ~ChildProcessLauncher() override;

    bool launch (const juce::StringArray& arguments) override;

    /** Children started and not yet reaped. */
    int runningCount() const noexcept { return running.size(); }

private:
    void timerCallback() override;
    void reapFinished();

    juce::OwnedArray<juce::ChildProcess> running;
};

/** Opening files and folders with the desktop's default application (xdg-open). */
namespace DesktopOpen
{
/** The argument vector that opens the path, or nothing for a path no desktop tool should be handed:
    empty, not absolute, or holding control characters. */
juce::StringArray commandFor (const juce::File& target);

/** Opens a file or folder; false when the path is refused or the launch fails. */
bool open (const juce::File& target, ProcessLauncher& launcher);

/** Shows a file to the user. Linux desktops have no portable way to select one file in a file
    manager, so this opens the folder that holds it. */
bool reveal (const juce::File& file, ProcessLauncher& launcher);
} // namespace DesktopOpen
