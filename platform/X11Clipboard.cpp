/*
 * Claims the X11 CLIPBOARD for a window of its own and answers other programs' paste requests from
 * stored texts. copyFiles runs on the caller's thread: it drops a dead connection, connects if
 * needed, claims the selection and stores the payload. The serve thread waits for events and hands
 * that payload out. Both sides reach payload and owning only under the mutex. The thread ends on a
 * stop message or when the connection breaks, and it must be joined before the Connection is
 * destroyed.
 */
#include "platform/X11Clipboard.h"

#include "platform/FileUris.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

FileClipboardPayload FileClipboardPayload::forPaths (const juce::StringArray& paths)
{
    const auto uris = FileUris::urisFor (paths);
    FileClipboardPayload p;
    for (const auto& uri : uris)
        p.uriList << uri << "\r\n";
    p.gnomeCopiedFiles = "copy\n" + uris.joinIntoString ("\n");
    p.text = paths.joinIntoString ("\n");
    return p;
}

namespace
{
xcb_atom_t internAtom (xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if it doesn't exist yet. A failed request gives a
    // null reply, which becomes XCB_ATOM_NONE.
    auto* reply = xcb_intern_atom_reply (c, xcb_intern_atom (c, 0, (uint16_t) std::strlen (name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : (xcb_atom_t) XCB_ATOM_NONE;
    std::free (reply);
    return atom;
}
} // namespace

struct X11FileClipboard::Connection
{
    xcb_connection_t* xcb = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, uriList = 0, gnomeFiles = 0, utf8 = 0, stop = 0;
    size_t maxRequestBytes = 0;

    ~Connection()
    {
        // xcb_connect returns an object even when it fails, and that must be disconnected too, so
        // connect() can simply return early.
        if (xcb != nullptr)
            xcb_disconnect (xcb);
    }

    void sendStop()
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = stop;
        // With an empty event mask the server delivers the message to the client that created the
        // window. That is this connection, so the blocked wait in serve() wakes up.
        xcb_send_event (xcb, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&message));
        xcb_flush (xcb);
    }
};

X11FileClipboard::X11FileClipboard() = default;

X11FileClipboard::~X11FileClipboard()
{
    // The thread is joinable only after connect() has succeeded, so connection is not null here.
    if (server.joinable())
    {
        connection->sendStop();
        server.join();
    }
}

bool X11FileClipboard::connect()
{
    if (connection != nullptr)
        return true;

    auto c = std::make_unique<Connection>();
    int screenNumber = 0;
    c->xcb = xcb_connect (nullptr, &screenNumber);
    if (xcb_connection_has_error (c->xcb) != 0)
        return false;

    auto screens = xcb_setup_roots_iterator (xcb_get_setup (c->xcb));
    // Steps to the display's chosen screen: for ":0.1" screenNumber is 1 and the iterator moves
    // once.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next (&screens);
    if (screens.data == nullptr)
        return false;

    // Never mapped, so never visible: the window only owns the selection and receives the events.
    c->window = xcb_generate_id (c->xcb);
    xcb_create_window (c->xcb, XCB_COPY_FROM_PARENT, c->window, screens.data->root, 0, 0, 1, 1, 0,
                       XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    c->clipboard = internAtom (c->xcb, "CLIPBOARD");
    c->targets = internAtom (c->xcb, "TARGETS");
    c->uriList = internAtom (c->xcb, "text/uri-list");
    c->gnomeFiles = internAtom (c->xcb, "x-special/gnome-copied-files");
    c->utf8 = internAtom (c->xcb, "UTF8_STRING");
    c->stop = internAtom (c->xcb, "QUILLMOTH_CLIPBOARD_STOP");
    // The length comes in units of four bytes: 65535 units are 262140 bytes.
    c->maxRequestBytes = (size_t) xcb_get_maximum_request_length (c->xcb) * 4;
    if (c->clipboard == XCB_ATOM_NONE || c->stop == XCB_ATOM_NONE || xcb_connection_has_error (c->xcb) != 0)
        return false;

    // Stored before the thread starts, because serve() reads the pointer without the mutex. Every
    // failure above leaves connection null, so the next copy tries again from the start.
    connection = std::move (c);
    server = std::thread ([this] { serve(); });
    return true;
}

void X11FileClipboard::dropLostConnection()
{
    if (connection == nullptr || xcb_connection_has_error (connection->xcb) == 0)
        return;
    // A lost server ends the serving thread (its wait returns nothing), which may still want the
    // mutex for the events it had queued: join it before taking the mutex.
    if (server.joinable())
        server.join();
    const std::lock_guard<std::mutex> lock (mutex);
    connection.reset();
    owning = false;
    payload = {};
}

bool X11FileClipboard::copyFiles (const juce::StringArray& paths)
{
    // Must come before the lock: it joins the serving thread and takes the same mutex itself.
    dropLostConnection();
    const std::lock_guard<std::mutex> lock (mutex);
    connected = connect();
    if (! connected || paths.isEmpty())
        return false;

    auto next = FileClipboardPayload::forPaths (paths);
    const size_t largest = juce::jmax (next.uriList.getNumBytesAsUTF8(), next.gnomeCopiedFiles.getNumBytesAsUTF8(),
                                       next.text.getNumBytesAsUTF8());
    // Each text goes out in a single property request; the 64 bytes leave room for its header.
    // Refusing here, before the claim, keeps an earlier copy on offer.
    if (largest + 64 > connection->maxRequestBytes)
        return false;

    auto* c = connection.get();
    // Claiming has no reply, so the owner is asked for afterwards. The mutex is held until the
    // payload is stored, so a paste request arriving in between waits for the new texts.
    xcb_set_selection_owner (c->xcb, c->window, c->clipboard, XCB_CURRENT_TIME);
    auto* reply = xcb_get_selection_owner_reply (c->xcb, xcb_get_selection_owner (c->xcb, c->clipboard), nullptr);
    owning = reply != nullptr && reply->owner == c->window;
    std::free (reply);
    if (owning)
        payload = std::move (next);
    return owning;
}

void X11FileClipboard::serve()
{
    auto* c = connection.get();
    // The wait returns null once the connection is broken, which ends the thread without a stop
    // message.
    while (auto* event = xcb_wait_for_event (c->xcb))
    {
        // Events made by xcb_send_event carry the top bit: a client message, 33, arrives as 161,
        // and the mask turns it back into 33.
        const auto type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<xcb_client_message_event_t*> (event)->type == c->stop)
        {
            std::free (event);
            return;
        }

        if (type == XCB_SELECTION_CLEAR)
        {
            // A clear queued before a newer copy of ours must not drop that copy: ask who owns now.
            const std::lock_guard<std::mutex> lock (mutex);
            auto* reply = xcb_get_selection_owner_reply (c->xcb, xcb_get_selection_owner (c->xcb, c->clipboard), nullptr);
            if (reply == nullptr || reply->owner != c->window)
            {
                owning = false;
                payload = {};
            }
            std::free (reply);
        }
        else if (type == XCB_SELECTION_REQUEST)
        {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*> (event);
            // Clients older than ICCCM 2 name no property: the target is used instead.
            const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
            bool answered = false;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                // After ownership is lost, a request still in the queue is refused instead of
                // getting an old list.
                if (owning && request.selection == c->clipboard)
                {
                    // A target not on offer leaves this null, so the request ends in a refusal.
                    const juce::String* data = request.target == c->uriList    ? &payload.uriList
                                             : request.target == c->gnomeFiles ? &payload.gnomeCopiedFiles
                                             : request.target == c->utf8       ? &payload.text
                                                                               : nullptr;
                    if (request.target == c->targets)
                    {
                        const xcb_atom_t offered[] = { c->targets, c->uriList, c->gnomeFiles, c->utf8 };
                        xcb_change_property (c->xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                             (uint32_t) std::size (offered), offered);
                        answered = true;
                    }
                    else if (data != nullptr)
                    {
                        // Format 8 means the length counts bytes; the terminating zero is not
                        // sent.
                        xcb_change_property (c->xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                             (uint32_t) data->getNumBytesAsUTF8(), data->toRawUTF8());
                        answered = true;
                    }
                }
            }

            // Sent after the property is written, since the requestor reads the property once
            // notified. XCB_ATOM_NONE as the property tells it the request was refused.
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = answered ? property : (xcb_atom_t) XCB_ATOM_NONE;
            xcb_send_event (c->xcb, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*> (&notify));
            // XCB buffers requests, so without the flush the answer could sit here while the loop
            // waits for the next event.
            xcb_flush (c->xcb);
        }
        std::free (event);
    }
}
