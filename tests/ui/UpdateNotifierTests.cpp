// The update notifier: version comparison, the update document and the download address as pure
// functions, and the checker against a small HTTP server on 127.0.0.1 started by the test (a test
// build never reaches the published address), then the card in the window.
#include "UiTestSupport.h"
#include "support/Polling.h"
#include "ui/controls/QuillmothUpdate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace QuillmothUpdate;

namespace
{
/** Answers every request on 127.0.0.1 with one canned reply, or holds the connection open and
    says nothing (a stalled server). Counts the requests it saw. */
class LocalServer
{
public:
    // The thread starts in the body, once the listener is bound, because serve() waits on that
    // socket from its first step and settings() needs the port.
    explicit LocalServer (juce::String replyToSend, bool stall = false) : reply (std::move (replyToSend)), stalling (stall)
    {
        // Port 0 lets the system pick a free port, so two test runs on one machine do not collide;
        // settings() reads back the port that was chosen.
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this] { serve(); });
    }

    // Stops the loop, wakes it and waits for it, in that order.
    ~LocalServer()
    {
        // Set before the socket closes, so a loop that comes round after the close ends at its
        // condition, while a wait that returns null ends at the break.
        stopping = true;
        listener.close();
        // The thread uses this object's members, so it must end before they are destroyed;
        // destroying a std::thread that is still joinable would also terminate the program.
        thread.join();
    }

    // Builds a complete HTTP reply around the body. The length is counted in UTF-8 bytes, not
    // characters, because that is what goes over the socket: {"version":"9"} gives 15.
    static juce::String answer (int status, const juce::String& body)
    {
        return "HTTP/1.1 " + juce::String (status) + (status == 200 ? " OK" : " Other") + "\r\nContent-Type: application/json\r\n"
               + "Content-Length: " + juce::String ((int) body.getNumBytesAsUTF8()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // The settings that point a checker at this server. The second address is the one announced
    // when the document's own url is missing or refused, and waitMs is the delay before the
    // request.
    Settings settings (int waitMs = 0) const
    {
        return { "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/versao.json", "https://quillmoth.test/download", waitMs };
    }

    // Atomic because the server thread counts while the test thread polls.
    std::atomic<int> requests { 0 };

private:
    // Runs on the server thread and handles one connection at a time until the listener closes.
    void serve()
    {
        // Keeps stalled connections open until the loop ends. Without it the client socket would
        // close at the end of its round, and the checker would see a closed connection instead of
        // silence.
        std::vector<std::unique_ptr<juce::StreamingSocket>> held;
        while (! stopping)
        {
            // Blocks until a client connects; null means the listener was closed or failed, and
            // there is nothing more to serve.
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                break;
            juce::MemoryBlock request;
            char c = 0;
            // Reads byte by byte up to the blank line that ends the request headers. The end is
            // tested first, so a complete request does not wait for one more byte; two seconds of
            // silence or a failed read also end it.
            while (! request.toString().endsWith ("\r\n\r\n") && client->waitUntilReady (true, 2000) == 1 && client->read (&c, 1, false) == 1)
                request.append (&c, 1);
            // Counted before the reply is written, so a checker that has its answer is already in
            // the count when the test reads it.
            ++requests;
            if (stalling)
                held.push_back (std::move (client));
            else
                client->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    juce::StreamingSocket listener;
    juce::String reply;
    bool stalling;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** A checker that asks the server at once and has finished. */
std::unique_ptr<Checker> checkedAgainst (const LocalServer& server)
{
    // There is no separate start call: constructing the checker begins the check, here with no
    // delay.
    auto checker = std::make_unique<Checker> (server.settings());
    // EXPECT and not ASSERT, since ASSERT needs a function returning void. On a timeout the
    // failure is recorded and the checker still goes back to the caller.
    EXPECT_TRUE (waitUntil ([&] { return checker->hasFinished(); }, 20000));
    return checker;
}
} // namespace

TEST (UpdateVersions, NewerOnlyWhenAPieceIsLarger)
{
    struct Case { const char* remote; bool newer; };
    const Case cases[] = { { "0.9.22", false }, { "0.9.3", false }, { "0.9.23", true }, { "0.10", true }, { "1", true },
                           { "0.9.22.1", true }, { "  0.9.23 \n", true }, { "0.9.22.0", false }, { "", false },
                           { "garbage", false }, { "99999999999", true }, { "0.9.99999999999999999999999999", true },
                           { "-1", false }, { "0.9.-23", false }, { "0.9.23beta", true }, { "0..22", false } };
    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.remote, "0.9.22"), c.newer) << c.remote;
    // The other tests take 0.9.23 as newer and 0.9.21 as older, so their cases have to move
    // together with this number.
    EXPECT_EQ (currentVersion(), "0.9.22");
}

TEST (UpdateDocument, ReadsTheObjectAndRefusesEverythingElse)
{
    struct Case { juce::String document, version, url; };
    // Numbers are taken over as text, while arrays, objects and null give an empty field. Brackets
    // inside a quoted string do not count as nesting, whichever quote is used; a double quote
    // within single quotes must not open a string, or the real brackets after it would go
    // uncounted. Eighteen nines fit a 64-bit integer, nineteen do not.
    const Case cases[] = {
        { R"({"version":" 0.9.23 ","url":"https://a.example/dl"})", "0.9.23", "https://a.example/dl" },
        { R"({"version":"1.0"})", "1.0", "" },
        { R"({"version":1,"url":7})", "1", "7" },
        { R"({"version":["0.9.23"],"url":{"x":1}})", "", "" },
        { R"({"version":null})", "", "" },
        { R"(["0.9.23"])", "", "" },
        { "not json at all", "", "" },
        { "", "", "" },
        { R"({"version":"0.9.23","note":"[[[[[[[[[[[[ in a string"})", "0.9.23", "" },
        { R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{}}}}}}},"version":"2"})", "2", "" },     // eight levels
        { R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{}}}}}}}},"version":"2"})", "", "" },  // nine
        { R"({"q":'"',"a":[[[[[[[[[]]]]]]]]],"version":"2"})", "", "" },  // nine behind a single-quoted string
        { R"({"q":'[[[[[[[[[',"version":"2"})", "2", "" },
        { R"({"version":999999999999999999,"url":-5})", "999999999999999999", "-5" },
        { R"({"version":9999999999999999999})", "", "" },   // would overflow the parser's integers
        { R"({"version":"2","n":[-)", "", "" },
        { R"({"version":1e999})", "", "" },
    };
    for (const auto& c : cases)
    {
        // There is no separate error result: a refused document shows as an empty version and url.
        const auto release = parseRelease (c.document);
        EXPECT_EQ (release.version, c.version) << c.document;
        EXPECT_EQ (release.url, c.url) << c.document;
    }
    // Deep nesting that would overflow a recursive parser's stack, and a body past the cap.
    EXPECT_TRUE (parseRelease (juce::String::repeatedString ("[", 65536)).version.isEmpty());
    // The padding alone is as long as the limit, so the whole is over it whatever its value. The
    // valid version comes first, so reading only a prefix would be noticed.
    const auto padded = R"({"version":"0.9.23","pad":")" + juce::String::repeatedString ("x", (int) maxDocumentBytes) + "\"}";
    EXPECT_TRUE (parseRelease (padded).version.isEmpty());
}

TEST (UpdateDocument, ABodyIsTextOnlyWhenItIsUtf8WithinTheLimit)
{
    // Passes the size explicitly, as the block carries no terminating zero.
    const auto textOf = [] (const juce::MemoryBlock& body) { return documentText (body.getData(), body.getSize()); };
    const auto bytes = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    const char* const accented = "{\"version\":\"d\xc3\xa9\"}";
    EXPECT_EQ (textOf (bytes (accented)), juce::String (juce::CharPointer_UTF8 (accented)));
    // A four-byte sequence cut off after its first byte, three lead bytes with no continuation
    // bytes, and a block one byte over the limit.
    for (const auto& refused : { bytes ("{\"version\":\"1\",\"u\":\"\xf0"), bytes ("\xe9\xe9\xe9"), juce::MemoryBlock (maxDocumentBytes + 1, true) })
        EXPECT_TRUE (textOf (refused).isEmpty());

    // The fuzzer's body: a version of malformed UTF-8 that the text functions read past the end of.
    juce::MemoryBlock finding;
    // Without this ASSERT a missing file would leave the block empty, and the check below would
    // say nothing about malformed text.
    ASSERT_TRUE (juce::File (QUILLMOTH_FUZZ_FINDINGS).getChildFile ("update_document-malformed-utf8").loadFileAsData (finding));
    EXPECT_TRUE (textOf (finding).isEmpty());
}

TEST (UpdateDownloadUrl, OnlyPlainHttpsAddressesReachTheBrowser)
{
    struct Case { juce::String url; bool safe; };
    // The scheme matches in either case and a host is required. Quotes, blanks, line breaks and
    // shell characters are refused, and so is the long address of 18 + 2048 = 2066 characters. A
    // leading dash could be taken for an option by the program that receives the address.
    const Case cases[] = {
        { "https://quillmoth.example/download?v=0.9.23", true }, { "HTTPS://QUILLMOTH.EXAMPLE/DL", true },
        { "http://quillmoth.example/dl", false },                { "https://", false },
        { "https:///path", false },                               { "ftp://quillmoth.example", false },
        { "https://a.example/$(touch x)", false },                { "https://a.example/`id`", false },
        { "https://a.example/x\"y", false },                      { "https://a.example/x'y", false },
        { "https://a.example/a b", false },                       { "https://a.example/a\nb", false },
        { "https://a.example/a\tb", false },                      { "https://a.example/" + juce::String::repeatedString ("a", 2048), false },
        { "", false },                                            { "-https://a.example", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSafeDownloadUrl (c.url), c.safe) << c.url;
}

TEST (UpdateChecker, AnnouncesANewerVersionFromTheServerAndNothingElse)
{
    struct Case { juce::String reply; bool announced; juce::String url; };
    // Shared by the 200, 404 and 301 rows, so the status alone decides between them.
    const juce::String newer = R"({"version":"0.9.23","url":"https://a.example/dl"})";
    // A refused url does not silence the news: the version is announced with the address from the
    // settings. Without an announcement the address is empty. The row with the json delimiter
    // needs it because its text contains a bracket followed by a quote, which would end a plain
    // raw string.
    const Case cases[] = {
        { LocalServer::answer (200, newer), true, "https://a.example/dl" },
        { LocalServer::answer (200, R"({"version":"0.10","url":"HTTPS://A.EXAMPLE/DL"})"), true, "HTTPS://A.EXAMPLE/DL" },
        { LocalServer::answer (200, R"({"version":"1","url":"http://a.example/dl"})"), true, "https://quillmoth.test/download" },
        { LocalServer::answer (200, R"json({"version":"1","url":"https://a.example/$(touch x)"})json"), true, "https://quillmoth.test/download" },
        { LocalServer::answer (404, newer), false, "" },
        { LocalServer::answer (301, newer), false, "" },
        { LocalServer::answer (200, "<html>not json</html>"), false, "" },
        { LocalServer::answer (200, R"({"url":"https://a.example/dl"})"), false, "" },
        { LocalServer::answer (200, R"({"version":"0.9.21"})"), false, "" },
        { LocalServer::answer (200, R"({"version":"0.9.23","pad":")" + juce::String::repeatedString ("x", 20000) + "\"}"), false, "" },
    };
    for (const auto& c : cases)
    {
        // A new server for each row starts its count at zero. It is declared before the checker,
        // so the checker goes first.
        LocalServer server (c.reply);
        const auto checker = checkedAgainst (server);
        // Exactly one request, also for the failing replies: there is no retry.
        EXPECT_EQ (server.requests.load(), 1);
        // Only the start of the reply is printed, as one row carries 20000 characters of padding.
        EXPECT_EQ (checker->isUpdateAvailable(), c.announced) << c.reply.substring (0, 60);
        EXPECT_EQ (checker->getDownloadUrl(), c.url);
    }
}

TEST (UpdateChecker, ClosingEndsTheCheckAtOnceAndBeforeTheWaitMakesNoRequest)
{
    {
        LocalServer server (LocalServer::answer (200, R"({"version":"9"})"));
        // A wait of four seconds, so the checker is destroyed long before its request is due.
        auto checker = std::make_unique<Checker> (server.settings (4000));
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        checker.reset();
        // Gives a request sent on the way out time to reach the server thread and be counted.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_EQ (server.requests.load(), 0);
    }
    LocalServer stalled ({}, true);
    auto checker = std::make_unique<Checker> (stalled.settings());
    // Once the request is counted the checker is waiting for an answer that will not come, which
    // is the state the timing below is about.
    ASSERT_TRUE (waitUntil ([&] { return stalled.requests.load() == 1; }, 10000));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    // Destruction must interrupt the pending read; waiting for a network timeout would take far
    // longer than 100 ms.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 100.0);
}

TEST (UpdateBanner, LaterInOneWindowHidesTheOtherAndDownloadOpensTheAddress)
{
    LocalServer server (LocalServer::answer (200, R"({"version":"0.9.23","url":"https://a.example/dl"})"));
    // The settings are shared by all banners, so the old ones are kept and put back at the end for
    // the tests that follow.
    const auto settingsBefore = currentSettings();
    useSettings (server.settings());
    {
        // Declared before the banners, because the launcher inside a banner holds a reference to
        // this list.
        std::vector<juce::StringArray> launches;
        juce::Component first, second;
        Banner a, b;
        a.setLauncher (std::make_unique<RecordingLauncher> (launches));
        for (auto [window, banner] : { std::pair { &first, &a }, std::pair { &second, &b } })
        {
            window->setSize (1536, 787);
            // Added without being shown: the banner turns visible by itself when poll() finds an
            // update.
            window->addChildComponent (*banner);
        }
        ASSERT_TRUE (waitUntil ([&] { a.poll(); return a.isVisible(); }, 20000));
        // A single poll is enough here, as the shared check has already finished.
        b.poll();
        EXPECT_TRUE (b.isVisible());
        EXPECT_EQ (a.getBounds(), first.getLocalBounds());
        EXPECT_EQ (a.getShownVersion(), "0.9.23");
        EXPECT_EQ (server.requests.load(), 1);   // one check serves every window

        // Geometry at 1536 x 787: a card of 645 x 232 in the middle.
        EXPECT_EQ (a.getCardBounds(), juce::Rectangle<int> (446, 277, 645, 232));
        // The button's centre lies 58 units of 2.32 pixels left of the card's middle: 134.56
        // rounds to 135, so x is 446 + 322 - 135 = 633.
        EXPECT_EQ (a.getDownloadBounds().getCentre().x, 446 + 322 - juce::roundToInt (58 * 2.32f));

        PeerMouse mouse (first);
        const auto card = a.getCardBounds();
        const auto between = juce::Point<float> ((float) card.getCentreX() + 10.0f, (float) card.getY() + 20.0f);
        mouse.press (between);
        mouse.release (between);
        EXPECT_TRUE (a.isVisible());   // inside the card, on neither button

        // The banner covers the whole window, so its own coordinates serve as window coordinates
        // for the mouse.
        const auto later = a.getLaterBounds().getCentre().toFloat();
        mouse.press (later);
        mouse.release (later);
        EXPECT_FALSE (a.isVisible());
        // The other banner learns of the dismissal at its next poll, not at the click.
        b.poll();
        EXPECT_FALSE (b.isVisible());
        EXPECT_TRUE (launches.empty());
    }
    {
        // A new check after every window closed; DOWNLOAD hands the address over as one argument.
        std::vector<juce::StringArray> launches;
        juce::Component window;
        window.setSize (1000, 513);
        Banner banner;
        banner.setLauncher (std::make_unique<RecordingLauncher> (launches));
        window.addChildComponent (banner);
        ASSERT_TRUE (waitUntil ([&] { banner.poll(); return banner.isVisible(); }, 20000));
        PeerMouse mouse (window);
        const auto download = banner.getDownloadBounds().getCentre().toFloat();
        mouse.press (download);
        mouse.release (download);
        // Guards the index below: with no launch recorded, launches[0] would read past the end.
        ASSERT_EQ (launches.size(), 1u);
        EXPECT_EQ (launches[0], juce::StringArray ({ "xdg-open", "https://a.example/dl" }));
        // DOWNLOAD dismisses the card as LATER does.
        EXPECT_FALSE (banner.isVisible());
    }
    useSettings (settingsBefore);
}
