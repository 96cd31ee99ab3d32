// The clipboard and the drag-out against a real X server (a private Xvfb when DISPLAY is unset):
// xclip reads the copied files back, and a bare XDND target window receives a drag from the
// DRAG TO EXPORT pill. Without a display every test skips and says why.
#include "display/VirtualDisplay.h"
#include "library/SyntheticSignals.h"
#include "platform/FileUris.h"
#include "platform/X11Clipboard.h"
#include "support/AudioFixtures.h"
#include "support/ProcessorProbe.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
// The display, started before anything connects to one. The framework installs its X error
// handler only in a real application; a test binary that puts windows on the desktop needs one too.
VirtualDisplay& display()
{
    // Built on the first call, which comes from the initialiser of haveDisplay below, so the
    // server is up before main runs any test.
    static VirtualDisplay d;
    return d;
}
// The error handler goes in before display() can open a connection. The result is computed once,
// and SKIP_WITHOUT_DISPLAY only reads it afterwards.
const bool haveDisplay = [] {
    VirtualDisplay::ignoreXErrors();
    return display().isReady();
}();

#define SKIP_WITHOUT_DISPLAY()                                                                                   \
    if (! haveDisplay)                                                                                           \
        GTEST_SKIP() << "No X display: " << display().problem() << " (install xvfb and xclip)";

/** What xclip reads from the clipboard for a target; empty when it fails or gets nothing. */
juce::String readClipboard (const juce::String& target)
{
    // timeout ends xclip after ten seconds if the clipboard's owner never answers, so a silent
    // owner gives a failed exit code and not a hung test. Only stdout is captured, which keeps
    // xclip's error messages out of the result.
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "timeout", "10", "xclip", "-selection", "clipboard", "-t", target, "-o" }, juce::ChildProcess::wantStdOut))
        return {};
    // Blocks this thread until xclip closes its output. No message loop runs meanwhile, so the
    // clipboard under test has to answer requests without this thread's help.
    const auto out = xclip.readAllProcessOutput();
    return xclip.getExitCode() == 0 ? out : juce::String();
}

void installChord (ProcessorProbe& p, int lane)
{
    // One second of a 220 Hz sine at 44.1 kHz with a peak of 0.3, so there is something audible to
    // render.
    std::vector<float> x (44100, 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (0.3 * std::sin (synth::twoPi * 220.0 * (double) i / 44100.0));
    VantrelAudioProcessor::PreparedSample s;
    s.buffer = std::make_shared<juce::AudioBuffer<float>> (fixtures::bufferOf (x, &x));
    s.fileName = "tone.wav";
    p.installPreparedSampleForTesting (lane, s);
}

/** A bare top-level window that accepts XDND drops of text/uri-list and keeps what it received. */
class DropTarget
{
public:
    // Opens its own connection, separate from the framework's, so the window's events wait there
    // until pump() reads them.
    DropTarget (int x, int y)
    {
        display = XOpenDisplay (nullptr);
        const auto root = DefaultRootWindow (display);
        window = XCreateSimpleWindow (display, root, x, y, 300, 300, 0, 0, 0);
        aware = atom ("XdndAware");
        position = atom ("XdndPosition");
        status = atom ("XdndStatus");
        drop = atom ("XdndDrop");
        finished = atom ("XdndFinished");
        selection = atom ("XdndSelection");
        actionCopy = atom ("XdndActionCopy");
        uriList = atom ("text/uri-list");
        property = atom ("QUILLMOTH_TEST_DROP");
        // Xlib expects format 32 data as an array of long, also where long has 64 bits, so a plain
        // int would be wrong here. The property is set before the window is mapped, so a source
        // never sees the window without it.
        const long version = 5;
        XChangeProperty (display, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
        XMapRaised (display, window);
        // Waits until the server has handled the requests, so the window exists once the
        // constructor returns.
        XSync (display, False);
    }

    ~DropTarget()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    /** Answers the source's messages; true once a drop's data arrived. */
    bool pump()
    {
        // XPending never waits for events, so pump() returns at once when there are none. That
        // matters because the drag source runs on the same thread: the caller has to alternate
        // pump() with pumpMessages() for the two sides to talk.
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == ClientMessage && e.xclient.message_type == position)
                reply (status, (Window) e.xclient.data.l[0], 1);
            else if (e.type == ClientMessage && e.xclient.message_type == drop)
            {
                // The drop message carries no data, only the source window and a timestamp. The
                // conversion is answered later by a SelectionNotify, perhaps in another pump()
                // call, so the source is kept for the final reply.
                source = (Window) e.xclient.data.l[0];
                XConvertSelection (display, selection, uriList, property, window, (Time) e.xclient.data.l[2]);
            }
            else if (e.type == SelectionNotify && e.xselection.property != None)
            {
                Atom type;
                int format;
                unsigned long count, left;
                unsigned char* data = nullptr;
                // The length counts 32-bit units, so 1 << 20 allows up to 4 MiB. True deletes the
                // property once it has been read completely.
                XGetWindowProperty (display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &left, &data);
                received = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
                XFree (data);
                // Sent only after the data has been copied, because it tells the source that it
                // may let go of the selection.
                reply (finished, source, 1);
                done = true;
            }
        }
        return done;
    }

    Display* display;
    Window window;
    juce::String received;

private:
    Atom atom (const char* name) { return XInternAtom (display, name, False); }

    // Fills both answers of the protocol. Status carries the action in l[4] and leaves l[2] and
    // l[3] zero, an empty rectangle, so the source goes on sending positions; finished carries the
    // action in l[2]. Both have the accepted flag in l[1].
    void reply (Atom type, Window to, long accepted)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) window;
        e.xclient.data.l[1] = accepted;
        e.xclient.data.l[4] = (long) actionCopy;
        if (type == finished)
            e.xclient.data.l[2] = (long) actionCopy;
        XSendEvent (display, to, False, NoEventMask, &e);
        XFlush (display);
    }

    Atom aware, position, status, drop, finished, selection, actionCopy, uriList, property;
    Window source = 0;
    // Stays true after the first drop, so each test needs its own target.
    bool done = false;
};

void pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

//==============================================================================
TEST (X11Clipboard, ServesUrisFileListAndTextUntilSomeoneElseCopies)
{
    SKIP_WITHOUT_DISPLAY();
    X11FileClipboard clipboard;
    // Space, # and % must be escaped in a URI, and the accented letter becomes its two UTF-8
    // bytes, %C3%A9. The slashes stay as they are.
    juce::StringArray paths { "/tmp/Drum Loops/#1 100%.wav" };
    paths.add (juce::String (juce::CharPointer_UTF8 ("/tmp/Caf\xc3\xa9.wav")));
    ASSERT_TRUE (clipboard.copyFiles (paths));
    EXPECT_TRUE (clipboard.hasDisplay());

    const auto uris = readClipboard ("text/uri-list");
    // The formats differ in their line ends: here CRLF follows every URI, the last one too, while
    // the file manager's format below starts with the word copy and has a bare LF only between
    // lines. The text target holds the unescaped paths.
    EXPECT_EQ (uris, "file:///tmp/Drum%20Loops/%231%20100%25.wav\r\nfile:///tmp/Caf%C3%A9.wav\r\n");
    EXPECT_EQ (readClipboard ("x-special/gnome-copied-files"), "copy\nfile:///tmp/Drum%20Loops/%231%20100%25.wav\nfile:///tmp/Caf%C3%A9.wav");
    EXPECT_EQ (readClipboard ("UTF8_STRING"), paths.joinIntoString ("\n"));
    const auto targets = juce::StringArray::fromLines (readClipboard ("TARGETS").trim());
    for (const char* t : { "TARGETS", "text/uri-list", "x-special/gnome-copied-files", "UTF8_STRING" })
        EXPECT_TRUE (targets.contains (t)) << t << " in " << targets.joinIntoString (",");
    EXPECT_EQ (readClipboard ("image/png"), "");   // refused, and the owner keeps serving
    EXPECT_FALSE (readClipboard ("text/uri-list").isEmpty());

    // A second copy replaces the first; someone else's copy ends ours.
    ASSERT_TRUE (clipboard.copyFiles ({ "/tmp/b.wav" }));
    EXPECT_EQ (readClipboard ("text/uri-list"), "file:///tmp/b.wav\r\n");
    juce::TemporaryFile text;
    ASSERT_TRUE (text.getFile().replaceWithText ("other"));
    juce::ChildProcess other;   // serves one paste, then quits
    ASSERT_TRUE (other.start (juce::StringArray { "xclip", "-selection", "clipboard", "-l", "1", "-i", text.getFile().getFullPathName() }));
    // xclip moves to the background once it owns the selection, so this wait ends while the text
    // is still on offer.
    other.waitForProcessToFinish (10000);
    EXPECT_EQ (readClipboard ("UTF8_STRING"), "other");
    // The read above used up xclip's single paste. An empty answer now shows that the first
    // clipboard did not go on serving its old files.
    EXPECT_EQ (readClipboard ("text/uri-list"), "");
}

TEST (X11Clipboard, ALostServerIsNoCrashAndTheNextCopyConnectsAgain)
{
    SKIP_WITHOUT_DISPLAY();
    const juce::String display (std::getenv ("DISPLAY"));
    // Gives 300 to 799 depending on the process, for example 645 for process 12345, so that test
    // runs side by side seldom meet on one number.
    const int number = 300 + (int) getpid() % 500;
    const auto own = ":" + juce::String (number);
    const auto startServer = [number] (XvfbServer& server) {
        return server.start (VirtualDisplay::findXvfb(), number, "640x480x24");
    };
    // Tries every 50 ms until a copy succeeds, which with 5000 ms means up to 100 tries.
    const auto copyWithin = [] (X11FileClipboard& clipboard, int ms) {
        for (int waited = 0; waited < ms; waited += 50, juce::Thread::sleep (50))
            if (clipboard.copyFiles ({ "/tmp/a.wav" }))
                return true;
        return false;
    };

    setenv ("DISPLAY", own.toRawUTF8(), 1);
    {
        // Declared before the servers and therefore destroyed after both of them.
        X11FileClipboard clipboard;
        XvfbServer first, second;
        ASSERT_TRUE (startServer (first));
        EXPECT_TRUE (copyWithin (clipboard, 5000));
        first.stop();
        // Xlib by default ends the whole process when its connection breaks, so reaching a plain
        // false here is the point of the test.
        EXPECT_FALSE (clipboard.copyFiles ({ "/tmp/b.wav" }));
        // Takes the same number again, so DISPLAY still fits and the same clipboard object has to
        // make a new connection.
        ASSERT_TRUE (startServer (second));
        EXPECT_TRUE (copyWithin (clipboard, 5000));
    }
    setenv ("DISPLAY", display.toRawUTF8(), 1);
}

TEST (X11Clipboard, DragToExportClickPutsTheRenderedLoopsOnTheClipboard)
{
    SKIP_WITHOUT_DISPLAY();
    ProcessorProbe processor;
    installChord (processor, 5);
    installChord (processor, 0);
    std::unique_ptr<VantrelAudioProcessorEditor> editor (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    // Calls the handler directly, without a mouse or a window on the desktop. The clipboard is
    // read straight afterwards with no message loop in between.
    editor->dragToExportPill.onClick();

    const auto lines = juce::StringArray::fromLines (readClipboard ("text/uri-list").trim());
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    for (const auto& line : lines)
    {
        EXPECT_TRUE (line.startsWith ("file:///")) << line;
        EXPECT_TRUE (line.contains ("/Dragged%20Loops/QM_")) << line;
        EXPECT_TRUE (juce::URL (line).getLocalFile().existsAsFile()) << line;
    }
    EXPECT_TRUE (lines[0].endsWith ("_1_KICK.wav"));
    EXPECT_TRUE (lines[1].endsWith ("_2_BASS.wav"));
    // The framework expects the processor to forget its editor before the unique_ptr deletes it.
    processor.editorBeingDeleted (editor.get());
}

TEST (XdndDrag, DraggingThePillDropsTheSameUrisOnATargetWindow)
{
    SKIP_WITHOUT_DISPLAY();
    ProcessorProbe processor;
    installChord (processor, 2);
    std::unique_ptr<VantrelAudioProcessorEditor> editor (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    juce::StringArray dragged;
    // Wraps the real drag so that the URIs handed to it can be compared with what the target
    // receives.
    const auto realDrag = editor->exporter.startExternalDrag;
    editor->exporter.startExternalDrag = [&] (const juce::StringArray& uris) {
        dragged = uris;
        realDrag (uris);
    };

    // The editor covers x 0 to 1000, and the target starts at x 1100, so neither window hides the
    // other from the pointer.
    editor->setSize (1000, 513);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    DropTarget target (1100, 100);
    pumpMessages (300);

    Display* d = target.display;
    const auto pill = editor->dragToExportPill.getScreenBounds().getCentre();
    // The fake input goes through the target's connection and needs XFlush each time, since
    // pumpMessages() does not send what is buffered there.
    XTestFakeMotionEvent (d, -1, pill.x, pill.y, 0);
    XTestFakeButtonEvent (d, 1, True, 0);
    XFlush (d);
    // Lets the pill handle the press before the pointer moves.
    pumpMessages (100);
    XTestFakeMotionEvent (d, -1, pill.x + 20, pill.y, 0);   // past the pill's drag threshold
    XFlush (d);
    // The drag starts once the pill has seen the move; a loaded machine takes longer.
    for (int waited = 0; waited < 3000 && dragged.isEmpty(); waited += 50)
        pumpMessages (50);
    ASSERT_EQ (dragged.size(), 1) << "the pill did not start a drag";

    for (int step = 0; step < 10; ++step)   // onto the target, a few moves so position and status go back and forth
    {
        XTestFakeMotionEvent (d, -1, 1200 + step, 200, 0);
        XFlush (d);
        pumpMessages (50);
        target.pump();
    }
    XTestFakeButtonEvent (d, 1, False, 0);
    XFlush (d);
    // Checks before it waits, and gives the data about 3 seconds (100 times 30 ms) to arrive after
    // the release.
    for (int i = 0; i < 100 && ! target.pump(); ++i)
        pumpMessages (30);

    const auto lines = juce::StringArray::fromLines (target.received.trim());
    EXPECT_EQ (lines, dragged) << target.received;
    // A single exported file still carries the number 3, so the number is not a running count of
    // the files.
    EXPECT_TRUE (dragged[0].endsWith ("_3_HI_HAT.wav"));
    // Turning the URI into a file and back must give the same text, which catches a difference in
    // escaping.
    EXPECT_EQ (dragged[0], FileUris::uriFor (juce::URL (dragged[0]).getLocalFile()));

    editor->removeFromDesktop();
    processor.editorBeingDeleted (editor.get());
}
