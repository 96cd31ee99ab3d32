// The message card: its layout at the window's sizes, its modal key and click handling, and OPEN
// LOG, which opens the log's folder through an argument vector and never a shell.
#include "UiTestSupport.h"
#include "engine/LogFile.h"
#include "support/Polling.h"
#include "ui/controls/QuillmothNotice.h"
#include "ui/controls/WindowScale.h"

#include <gtest/gtest.h>

namespace
{
struct ShownNotice
{
    // The defaults are the smallest window, where the design scale is 1 and pixel distances can be
    // checked as they stand.
    explicit ShownNotice (int width = WindowScale::minWidth, int height = WindowScale::minHeight)
    {
        notice.setSize (width, height);
        // The recording launcher goes in before anything can be clicked, so OPEN LOG adds its
        // arguments to the list and starts no program.
        notice.setLauncher (std::make_unique<RecordingLauncher> (launches));
        // The last argument decides whether OPEN LOG is offered.
        notice.showNotice (QuillmothNotice::warning, "Sample could not be loaded", "The file is damaged.", {}, true);
    }
    QuillmothNotice notice;
    std::vector<juce::StringArray> launches;
};
} // namespace

TEST (QuillmothNotice, LayoutAtTheSmallestAndLargestWindows)
{
    ShownNotice smallest;
    const auto& n = smallest.notice;
    EXPECT_FLOAT_EQ (n.getScale(), 1.0f);
    // The card is 460 wide at scale 1 and its text wraps at 352, leaving 108 pixels for what
    // stands beside the text.
    EXPECT_EQ (n.getCardBounds().getWidth(), 460);
    EXPECT_EQ (n.getWrapWidth(), 352);
    EXPECT_EQ (n.getCardBounds().getCentre(), n.getLocalBounds().getCentre());
    EXPECT_TRUE (n.getCardBounds().contains (n.okButton.getBounds()));
    // The buttons are laid out from the card's bottom right corner: OK is 20 pixels in and 16 up,
    // and OPEN LOG ends 10 pixels left of it.
    EXPECT_EQ (n.okButton.getRight(), n.getCardBounds().getRight() - 20);
    EXPECT_EQ (n.okButton.getBottom(), n.getCardBounds().getBottom() - 16);
    EXPECT_EQ (n.openLogButton.getRight(), n.okButton.getX() - 10);
    EXPECT_TRUE (n.openLogButton.isVisible());
    EXPECT_EQ (n.getTitle(), "SAMPLE COULD NOT BE LOADED");

    ShownNotice largest (WindowScale::maxWidth, WindowScale::maxHeight);
    EXPECT_FLOAT_EQ (largest.notice.getScale(), 1.6f);
    // 460 * 1.6 = 736, so the card grows by the same scale as the rest.
    EXPECT_EQ (largest.notice.getCardBounds().getWidth(), 736);
}

TEST (QuillmothNotice, NeverOutgrowsTheWindowWhateverItsTexts)
{
    ShownNotice shown;
    // 25 characters repeated 4000 times make 100,000, far more than any of these windows can show.
    const auto huge = juce::String::repeatedString ("a very long line of text ", 4000);
    for (auto [w, h] : { std::pair<int, int> { 1000, 513 }, { 60, 40 }, { 1, 1 }, { 0, 0 } })
    {
        shown.notice.setSize (w, h);
        shown.notice.showNotice (7, huge, huge + "\n\n" + huge, huge, false);
        // At least 20 pixels of the window stay free in each direction: a height of 40 allows a
        // card of 20, and at 1 or 0 the card must shrink to nothing instead of going negative.
        EXPECT_LE (shown.notice.getCardBounds().getHeight(), juce::jmax (0, h - 20));
        EXPECT_LE (shown.notice.getCardBounds().getWidth(), juce::jmax (0, w - 20));
        // The picture is not examined; painting only has to get through the tiny and empty sizes.
        snapshot (shown.notice);
    }
    EXPECT_EQ (shown.notice.getKind(), 7);
    EXPECT_FALSE (shown.notice.openLogButton.isVisible());
}

TEST (QuillmothNotice, SwallowsEveryKeyAndClosesOnlyOnPlainEscapeReturnOrSpace)
{
    struct Case { juce::KeyPress key; bool closes; };
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::returnKey), true },
        { juce::KeyPress (juce::KeyPress::spaceKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), false },
        { juce::KeyPress ('a'), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription().toStdString());
        // A closing key hides the notice, so each case gets a fresh one.
        ShownNotice shown;
        // The result is true even for keys that do not close the card, which keeps them from
        // travelling on to whatever lies behind it.
        EXPECT_TRUE (shown.notice.keyPressed (c.key));
        EXPECT_EQ (shown.notice.isVisible(), ! c.closes);
    }
}

TEST (QuillmothNotice, ClickOutsideTheCardClosesItAndInsideDoesNot)
{
    ShownNotice shown;
    auto& n = shown.notice;
    const auto card = n.getCardBounds();
    PeerMouse mouse (n);

    mouse.press (card.getCentre().toFloat());
    mouse.release (card.getCentre().toFloat());
    EXPECT_TRUE (n.isVisible());

    // The card is centred, so a point near the window's corner is outside it.
    mouse.press ({ 5.0f, 5.0f });
    mouse.release ({ 5.0f, 5.0f });
    EXPECT_FALSE (n.isVisible());

    n.showNotice (QuillmothNotice::info, "Saved", "Done.", {}, false);
    // Read after showNotice, because new texts and a missing OPEN LOG button lay the card out
    // again.
    const auto ok = n.okButton.getBounds().getCentre().toFloat();
    mouse.press (ok);
    mouse.release (ok);
    EXPECT_FALSE (n.isVisible());
    EXPECT_TRUE (shown.launches.empty());
}

TEST (QuillmothNotice, OpenLogOpensTheLogFolderAndStaysOpen)
{
    const auto log = LogFile::defaultLocation();
    // The first click must meet neither a log nor its folder, so leftovers of earlier runs are
    // cleared away.
    log.deleteFile();
    log.getParentDirectory().deleteRecursively();
    ShownNotice shown;
    const auto click = [&shown]
    {
        PeerMouse mouse (shown.notice);
        const auto p = shown.notice.openLogButton.getBounds().getCentre().toFloat();
        mouse.press (p);
        mouse.release (p);
    };

    click();   // no log yet: the folder opens all the same
    ASSERT_EQ (shown.launches.size(), 1u);
    // The folder's path is a single argument, whatever characters it holds. The size is asserted
    // first, since indexing an empty list would be undefined.
    EXPECT_EQ (shown.launches[0], juce::StringArray (juce::String ("xdg-open"), log.getParentDirectory().getFullPathName()));
    EXPECT_TRUE (shown.notice.isVisible());

    ASSERT_TRUE (log.getParentDirectory().createDirectory());
    ASSERT_TRUE (log.replaceWithText ("12:00:00  PLUGIN LOADED\r\n"));
    click();
    ASSERT_EQ (shown.launches.size(), 2u);
    // An existing log changes nothing: the command still names the folder, not the file.
    EXPECT_EQ (shown.launches[1], shown.launches[0]);
    log.deleteFile();
}

TEST (DesktopOpen, HostilePathsAreHandedOverWholeOrNotAtAll)
{
    struct Case { juce::String path; bool opens; };
    // Quotes, semicolons, backticks and dollar signs are ordinary characters in an argument
    // vector, so those paths open unchanged. Paths with control characters (newline, tab, escape)
    // and the empty path are refused before the launcher is called.
    const Case cases[] = {
        { "/tmp/packs/$(touch /tmp/quillmoth-pwned)", true },
        { "/tmp/packs/\"; rm -rf ~; \"", true },
        { "/tmp/packs/it's `id`", true },
        { "/tmp/packs/line\nbreak", false },
        { "/tmp/packs/tab\there", false },
        { "/tmp/packs/escape\x1b[31m", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.toStdString());
        std::vector<juce::StringArray> launches;
        RecordingLauncher launcher (launches);
        EXPECT_EQ (DesktopOpen::open (juce::File (c.path), launcher), c.opens);
        if (c.opens)
        {
            ASSERT_EQ (launches.size(), 1u);
            EXPECT_EQ (launches[0], juce::StringArray (juce::String ("xdg-open"), c.path));
        }
        else
            EXPECT_TRUE (launches.empty());
    }
}

TEST (DesktopOpen, RealLauncherUsesNoShellAndReapsItsChildren)
{
    const auto marker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quillmoth-launcher-marker");
    // A marker left by an earlier run would make the last check fail.
    marker.deleteFile();
    ChildProcessLauncher launcher;
    // Were the argument ever read by a shell, the marker would appear.
    ASSERT_TRUE (launcher.launch ({ "/bin/echo", "$(touch " + marker.getFullPathName() + ")", "`touch " + marker.getFullPathName() + "`" }));
    // An empty vector names no program, so the launch reports failure.
    EXPECT_FALSE (launcher.launch ({}));
    // The message loop runs between checks, so that work the launcher does on the message thread
    // can go ahead. The wait also has to come before the marker is checked: while a child is still
    // running, a missing marker would prove nothing.
    EXPECT_TRUE (waitUntil ([&launcher]
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return launcher.runningCount() == 0;
    }, 10000));
    EXPECT_FALSE (marker.exists());
}
