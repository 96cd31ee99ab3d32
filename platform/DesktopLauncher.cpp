#include "platform/DesktopLauncher.h"

ChildProcessLauncher::~ChildProcessLauncher()
{
    stopTimer();
    reapFinished();
}

bool ChildProcessLauncher::launch (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (arguments, 0))
        return false;
    running.add (child.release());
    startTimer (250);
    return true;
}

void ChildProcessLauncher::reapFinished()
{
    // isRunning() collects the exit status of a child that has ended.
    for (int i = running.size(); --i >= 0;)
        if (! running.getUnchecked (i)->isRunning())
            running.remove (i);
}

void ChildProcessLauncher::timerCallback()
{
    reapFinished();
    if (running.isEmpty())
        stopTimer();
}

namespace DesktopOpen
{
juce::StringArray commandFor (const juce::File& target)
{
    const auto path = target.getFullPathName();
    if (! juce::File::isAbsolutePath (path))
        return {};
    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return {};
    // An absolute path starts with '/', so the tool can never read it as an option.
    return { "xdg-open", path };
}

bool open (const juce::File& target, ProcessLauncher& launcher)
{
    const auto command = commandFor (target);
    return command.isEmpty() ? false : launcher.launch (command);
}

bool reveal (const juce::File& file, ProcessLauncher& launcher)
{
    return open (file.getParentDirectory(), launcher);
}
} // namespace DesktopOpen
