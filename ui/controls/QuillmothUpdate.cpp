/*
 * Fetches a small release document in the background and offers the download in a banner when its
 * version is newer than the running one. A Checker hands a shared Job to a detached thread, which
 * waits, fetches, parses and publishes; the Banner polls the result from a timer once a second and
 * never blocks on the request. Banners alive at the same time share one Checker, and with it the
 * result and the dismissal. The settings are copied when a Checker is created, so useSettings has
 * to run before the first banner exists to affect the request.
 */
#include "ui/controls/QuillmothUpdate.h"

#include "platform/ModulePinning.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace QuillmothUpdate
{
juce::String currentVersion() { return JucePlugin_VersionString; }

namespace
{
/** One piece of a version as String::getIntValue reads it, kept as digits so no length overflows. */
struct Piece
{
    bool negative = false;
    juce::String digits;   // no leading zeros; empty is 0

    // Reading stops at the first character that is not a digit, so " -012abc" becomes negative
    // with digits "12" and "beta" becomes 0.
    static Piece read (const juce::String& text)
    {
        Piece p;
        auto rest = text.trimStart();
        if (rest.startsWithChar ('-') || rest.startsWithChar ('+'))
        {
            p.negative = rest.startsWithChar ('-');
            rest = rest.substring (1);
        }
        p.digits = rest.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
        // Drops the sign of zero, so that "-0" and "0" compare as equal.
        p.negative = p.negative && p.digits.isNotEmpty();
        return p;
    }

    /** Below zero, zero or above zero as this piece is smaller, equal or larger. */
    int compare (const Piece& other) const
    {
        if (negative != other.negative)
            return negative ? -1 : 1;
        // Without leading zeros the longer run of digits is the larger number, so "10" beats "9";
        // for equal lengths text order and numeric order agree.
        int magnitude = digits.length() != other.digits.length() ? (digits.length() < other.digits.length() ? -1 : 1)
                                                                 : digits.compare (other.digits);
        // Below zero the order turns round: -5 has the larger magnitude than -3 but is the smaller
        // piece.
        return negative ? -magnitude : magnitude;
    }
};

/** Whether the framework's JSON parser reads the document soundly. It recurses once per level of
    nesting, its integers overflow past 18 digits, and a '-' with no digit after it makes it read
    on past the end of the text; strings, in either quote, are skipped as it skips them. */
bool isSafeToParse (const juce::String& document)
{
    int depth = 0, digits = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false, afterMinus = false;
    for (auto p = document.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            // Text inside quotes must not count towards nesting, digits or minus signs, so the
            // rest of the loop is skipped.
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        digits = digit ? digits + 1 : 0;
        // The count is of consecutive digits, so the 19th in a row is refused while a '.' starts a
        // new run. After a minus only a digit or white space may follow; "--5" and "-x" are
        // refused.
        if (digits > 18 || (afterMinus && ! digit && ! juce::CharacterFunctions::isWhitespace (c)))
            return false;
        // White space leaves the minus pending, so "- 5" is accepted once the digit arrives.
        afterMinus = c == '-' || (afterMinus && ! digit);
        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > maxNesting)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }
    // A minus still waiting for its digit at the end of the text is refused here, as no later
    // character could catch it.
    return ! afterMinus;
}

// A number is accepted as well as a string, so a version written as 2 reads as "2". Missing
// properties, booleans, arrays, objects and non-finite numbers give an empty string.
juce::String textOf (const juce::var& value)
{
    if (value.isDouble() && ! std::isfinite ((double) value))
        return {};
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString().trim();
    return {};
}

// Guards settingsInUse; readers get a copy, so the lock is not held while the settings are used.
std::mutex settingsLock;
Settings settingsInUse;
} // namespace

// The first differing piece decides, so "1.10" is newer than "1.9". A missing piece reads as an
// empty string and counts as 0, which makes "1.2" and "1.2.0" equal, and equal is not newer.
bool isNewerVersion (const juce::String& remote, const juce::String& local)
{
    const auto a = juce::StringArray::fromTokens (remote.trim(), ".", {});
    const auto b = juce::StringArray::fromTokens (local.trim(), ".", {});
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (const int order = Piece::read (a[i]).compare (Piece::read (b[i])); order != 0)
            return order > 0;
    return false;
}

Release parseRelease (const juce::String& document)
{
    // Both tests must run before the parser does. Any refusal returns an empty release, which
    // publish ignores because its version is empty.
    if (document.getNumBytesAsUTF8() > maxDocumentBytes || ! isSafeToParse (document))
        return {};
    juce::var parsed;
    if (juce::JSON::parse (document, parsed).failed() || ! parsed.isObject())
        return {};
    return { textOf (parsed.getProperty ("version", {})), textOf (parsed.getProperty ("url", {})) };
}

juce::String documentText (const void* data, size_t size)
{
    // The bytes are validated before decoding because fromUTF8 expects well-formed input; a
    // malformed document is dropped whole rather than repaired.
    if (size > maxDocumentBytes || ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) size))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
}

bool isSafeDownloadUrl (const juce::String& url)
{
    if (url.length() > 2048 || ! url.startsWithIgnoreCase ("https://"))
        return false;
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Spaces, control characters, quotes, '$' and '`' are refused even where a URL parser
        // might accept them.
        if (c <= 0x20 || c == 0x7f || juce::CharacterFunctions::isWhitespace (c) || c == '"' || c == '\'' || c == '$' || c == '`')
            return false;
    }
    return ! url.substring (8).startsWithChar ('/') && juce::URL (url).getDomain().isNotEmpty();
}

Settings publishedSettings()
{
    return { QUILLMOTH_UPDATE_ENDPOINT, QUILLMOTH_DOWNLOAD_PAGE };   // set when the build is configured
}

void useSettings (const Settings& settings)
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    settingsInUse = settings;
}

Settings currentSettings()
{
    const std::lock_guard<std::mutex> lock (settingsLock);
    return settingsInUse;
}

//==============================================================================
/** The request and its result, shared by the checker and the thread that runs it, so the
    checker can go while a request it cancelled winds down. */
struct Checker::Job
{
    /** A request gets this long in all, reading included. */
    static constexpr int deadlineMs = 15000;

    explicit Job (const Settings& s) : settings (s) {}

    void run()
    {
        {
            std::unique_lock<std::mutex> lock (cancelLock);
            // The predicate makes a spurious wake-up continue the wait, while cancel() ends it at
            // once.
            wake.wait_for (lock, std::chrono::milliseconds (settings.initialWaitMs), [this] { return cancelled; });
            if (cancelled)
                return finish();
        }
        // The time in the query keeps every cache from answering.
        juce::WebInputStream stream (juce::URL (settings.endpoint + "?t=" + juce::String (juce::Time::currentTimeMillis())), false);
        // With no redirects followed, a redirect answer keeps its own status, and fetch rejects it
        // for not being 200.
        stream.withConnectionTimeout (5000).withNumRedirectsToFollow (0);
        {
            const std::lock_guard<std::mutex> lock (cancelLock);
            // Testing the flag and storing the pointer under one lock closes the gap between them:
            // either this sees the cancellation, or cancel() sees the stream and stops it.
            if (cancelled)
                return finish();
            running = &stream;
        }
        // Runs without cancelLock held, since fetch takes that lock through isCancelled and
        // cancel() needs it to interrupt the stream.
        const auto body = fetch (stream);
        {
            const std::lock_guard<std::mutex> lock (cancelLock);
            // Must happen before the stream goes out of scope, or cancel() could call into a
            // destroyed object.
            running = nullptr;
        }
        if (body.isNotEmpty())
            publish (parseRelease (body));
        finish();
    }

    /** The body of a 200 answer within the size and time limits, else empty. */
    juce::String fetch (juce::WebInputStream& stream)
    {
        // The clock starts before connecting, so a connection that takes 5 seconds leaves 10 for
        // reading.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;
        if (! stream.connect (nullptr) || stream.getStatusCode() != 200)
            return {};
        juce::MemoryOutputStream body;
        char chunk[1024];
        // The body may pass the limit by up to one chunk before the loop ends. That excess is what
        // lets documentText recognise an oversized document and refuse it, instead of parsing a
        // truncated one.
        while (! stream.isExhausted() && body.getDataSize() <= maxDocumentBytes && ! isCancelled())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return {};
            const int n = stream.read (chunk, (int) sizeof (chunk));
            if (n <= 0)
                break;
            body.write (chunk, (size_t) n);
        }
        // A body cut short by a cancellation or an error is discarded, so a partial document is
        // not parsed.
        if (isCancelled() || stream.isError())
            return {};
        return documentText (body.getData(), body.getDataSize());
    }

    // Leaves the result untouched unless the release is newer than the running version. An address
    // that isSafeDownloadUrl refuses is replaced by the configured download page, and the update
    // is still announced.
    void publish (const Release& release)
    {
        if (release.version.isEmpty() || ! isNewerVersion (release.version, currentVersion()))
            return;
        {
            const std::lock_guard<std::mutex> lock (resultLock);
            latestVersion = release.version;
            downloadUrl = isSafeDownloadUrl (release.url) ? release.url : settings.downloadPage;
        }
        // Set after both strings, so a reader that sees the flag also finds the version and
        // address filled in.
        updateAvailable = true;
    }

    void cancel()
    {
        const std::lock_guard<std::mutex> lock (cancelLock);
        cancelled = true;
        // Interrupts a blocked connect or read; holding the lock keeps run() from clearing the
        // pointer and destroying the stream during the call.
        if (running != nullptr)
            running->cancel();
        wake.notify_all();
    }

    bool isCancelled()
    {
        const std::lock_guard<std::mutex> lock (cancelLock);
        return cancelled;
    }

    // Reached on success, failure and cancellation alike, after any result has been published.
    void finish() { finished = true; }

    const Settings settings;

    // Guards cancelled and running, which the checker's side and the request thread both use.
    std::mutex cancelLock;
    std::condition_variable wake;
    bool cancelled = false;
    // Borrowed from run(), where the stream lives on the stack; null except while the request is
    // in progress.
    juce::WebInputStream* running = nullptr;

    // Guards the two strings below; the atomic flags are read without it.
    mutable std::mutex resultLock;
    juce::String latestVersion, downloadUrl;
    std::atomic<bool> updateAvailable { false }, finished { false };
};

// The conditions are tested in order: without an endpoint nothing is pinned or started, and
// without the pin no thread starts. In these cases the job is marked finished at once with no
// update. The thread's lambda holds its own reference to the job, so the job outlives this object
// if need be.
Checker::Checker (const Settings& settings) : job (std::make_shared<Job> (settings))
{
    // The thread is detached so closing the window never waits for the network; the module stays
    // loaded while it may still run.
    if (settings.endpoint.isEmpty() || ! pinModuleInMemory()
        || ! juce::Thread::launch (juce::Thread::Priority::low, [j = job] { j->run(); }))
        job->finish();
}

// Takes a release that is already known and publishes it in the constructor, without a thread or a
// request. It still has to be newer than the running version to count as an update.
Checker::Checker (const Release& known) : job (std::make_shared<Job> (Settings {}))
{
    job->publish (known);
    job->finish();
}

// Only signals the job and returns; whichever side drops the last reference frees it.
Checker::~Checker() { job->cancel(); }

bool Checker::isUpdateAvailable() const noexcept { return job->updateAvailable; }
bool Checker::hasFinished() const noexcept { return job->finished; }

juce::String Checker::getLatestVersion() const
{
    // Returns a copy made under the lock, as the request thread may be writing the string; it is
    // empty until an update is published.
    const std::lock_guard<std::mutex> lock (job->resultLock);
    return job->latestVersion;
}

juce::String Checker::getDownloadUrl() const
{
    const std::lock_guard<std::mutex> lock (job->resultLock);
    return job->downloadUrl;
}

// The static reference is weak, so the checker lives only as long as its users hold it, and a call
// after the last one has gone starts a new request. The lock keeps two simultaneous callers from
// creating one each.
std::shared_ptr<Checker> sharedUpdateChecker()
{
    static juce::SpinLock lock;
    static std::weak_ptr<Checker> live;
    const juce::SpinLock::ScopedLockType held (lock);
    if (auto existing = live.lock())
        return existing;
    auto created = std::make_shared<Checker> (currentSettings());
    live = created;
    return created;
}

//==============================================================================
Banner::Banner() : checker (sharedUpdateChecker()), launcher (std::make_unique<ChildProcessLauncher>())
{
    setVisible (false);
    setInterceptsMouseClicks (true, false);
    startTimer (1000);
}

Banner::~Banner()
{
    // The timer callback dereferences the checker, so it has to stop before the checker is
    // released.
    stopTimer();
    checker.reset();
}

void Banner::setLauncher (std::unique_ptr<ProcessLauncher> newLauncher) { launcher = std::move (newLauncher); }

// In an area of 1000 by 600 the card is 420 wide and 151 high, placed at 290, 225. Widths of 20 or
// less give an empty card instead of a negative one.
juce::Rectangle<int> Banner::getCardBounds() const noexcept
{
    const auto area = getLocalBounds();
    const int cw = juce::jmax (0, juce::jmin (juce::roundToInt (0.42 * area.getWidth()), area.getWidth() - 20));
    const int ch = juce::roundToInt (0.36 * cw);
    return { area.getX() + area.getWidth() / 2 - cw / 2, area.getY() + area.getHeight() / 2 - ch / 2, cw, ch };
}

// Card measurements are written for a height of 100, so a card 151 high scales them by 1.51.
float Banner::cardScale() const noexcept { return (float) getCardBounds().getHeight() / 100.0f; }

namespace
{
juce::Rectangle<int> centredAt (int x, int y, int w, int h) { return { x - w / 2, y - h / 2, w, h }; }
} // namespace

// Painting, hovering and clicking all use this rectangle, so they cannot drift apart. With the 420
// by 151 card at 290, 225 its centre is at 500 - 88 = 412 across and 225 + 109 = 334 down.
juce::Rectangle<int> Banner::getDownloadBounds() const noexcept
{
    const auto card = getCardBounds();
    const float s = cardScale();
    return centredAt (card.getX() + card.getWidth() / 2 - juce::roundToInt (58.0f * s), card.getY() + juce::roundToInt (72.0f * s),
                      juce::roundToInt (150.0f * s), juce::roundToInt (26.0f * s));
}

juce::Rectangle<int> Banner::getLaterBounds() const noexcept
{
    const auto card = getCardBounds();
    const float s = cardScale();
    return centredAt (card.getX() + card.getWidth() / 2 + juce::roundToInt (78.0f * s), card.getY() + juce::roundToInt (72.0f * s),
                      juce::roundToInt (100.0f * s), juce::roundToInt (26.0f * s));
}

void Banner::timerCallback()
{
    const bool show = checker->isUpdateAvailable() && ! checker->isDismissed();
    // Read once and kept, so paint needs no lock on the job's result.
    if (show && shownVersion.isEmpty())
        shownVersion = checker->getLatestVersion();
    if (show != isVisible())
    {
        setVisible (show);
        if (show)
            toFront (false);
    }
    // The banner covers its whole parent and catches up with a resized parent on the next tick.
    if (isVisible())
        if (auto* parent = getParentComponent(); parent != nullptr && getBounds() != parent->getLocalBounds())
            setBounds (parent->getLocalBounds());
    // Comes after the visibility update, because a dismissal made through another banner sharing
    // the checker must still hide this one before its polling ends.
    if (checker->isDismissed())
        stopTimer();
}

void Banner::mouseMove (const juce::MouseEvent& e)
{
    const bool download = getDownloadBounds().contains (e.getPosition()), later = getLaterBounds().contains (e.getPosition());
    // Moves that stay within the same button, or outside both, cause no repaint.
    if (download != overDownload || later != overLater)
    {
        overDownload = download;
        overLater = later;
        repaint();
    }
    setMouseCursor (download || later ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void Banner::mouseExit (const juce::MouseEvent&)
{
    overDownload = overLater = false;
    repaint();
}

void Banner::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (getDownloadBounds().contains (p))
    {
        // The address came over the network: only a safe https address reaches the browser, as
        // one argument, never through a shell.
        auto url = checker->getDownloadUrl();
        if (! isSafeDownloadUrl (url))
            url = currentSettings().downloadPage;
        if (isSafeDownloadUrl (url))
            launcher->launch ({ "xdg-open", url });
        // The banner closes even when no usable address was found and nothing was launched. A
        // click on the card outside both buttons leaves it open, while one on the dim area counts
        // as LATER.
        dismiss();
    }
    else if (getLaterBounds().contains (p) || ! getCardBounds().contains (p))
        dismiss();
}

void Banner::dismiss()
{
    checker->dismiss();
    // Hides the banner at once; waiting for the timer could take up to a second.
    setVisible (false);
}

void Banner::paint (juce::Graphics& g)
{
    const auto card = getCardBounds().toFloat();
    const float s = cardScale();
    const float corner = 10.0f * s;
    g.fillAll (juce::Colours::black.withAlpha (0.62f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRoundedRectangle (card.translated (0.0f, 4.0f * s), corner);
    g.setColour (juce::Colour (0xffe0241f));
    g.fillRoundedRectangle (card, corner);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawRoundedRectangle (card.reduced (1.5f * s), corner, 2.0f * s);

    // The clamps to zero keep a very small card from producing negative text areas.
    auto inner = juce::Rectangle<float> (card.getX() + 8.0f * s, card.getY() + 6.0f * s, juce::jmax (0.0f, card.getWidth() - 16.0f * s),
                                         juce::jmax (0.0f, card.getHeight() - 12.0f * s));
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (17.0f * s, juce::Font::bold));
    // The text stays on one line and may be squeezed to 60 percent of its width before it is cut
    // short.
    g.drawFittedText ("NEW VERSION AVAILABLE", inner.removeFromTop (juce::jmin (inner.getHeight(), 24.0f * s)).toNearestInt(),
                      juce::Justification::centred, 1, 0.6f);
    g.setFont (juce::Font (12.5f * s, juce::Font::bold));
    g.drawFittedText ("QUILLMOTH " + shownVersion + "  -  NOVA VERSAO DISPONIVEL",
                      inner.removeFromTop (juce::jmin (inner.getHeight(), 18.0f * s)).toNearestInt(), juce::Justification::centred, 1, 0.6f);

    const auto download = getDownloadBounds().toFloat();
    g.setColour (overDownload ? juce::Colours::white : juce::Colour (0xfff4ece6));
    g.fillRoundedRectangle (download, download.getHeight() / 2.0f);
    g.setColour (juce::Colour (0xffb0120e));
    g.setFont (juce::Font (0.46f * download.getHeight(), juce::Font::bold));
    g.drawText ("DOWNLOAD / BAIXAR", download.toNearestInt(), juce::Justification::centred, true);

    const auto later = getLaterBounds().toFloat();
    g.setColour (juce::Colours::white.withAlpha (overLater ? 1.0f : 0.8f));
    g.drawRoundedRectangle (later.reduced (1.0f), later.getHeight() / 2.0f, 1.6f * s);
    g.setFont (juce::Font (0.42f * later.getHeight(), juce::Font::bold));
    g.drawText ("LATER / DEPOIS", later.toNearestInt(), juce::Justification::centred, false);
}
} // namespace QuillmothUpdate
