/*
 * Tells which window is in front and which windows are open by asking an X server over a
 * connection of its own. MakeDesktopFocusSource picks the source: on Wayland it tries KWin, then
 * the wlroots list, and falls back to X11FocusSource where DISPLAY is set. That class blocks on
 * property requests to answer Current and OpenWindows, and a socket notifier runs ReadEvents when
 * the root window's properties change. Replies and events share one socket, so both queries end by
 * draining the events that arrived with their replies.
 */
#include "platform/X11FocusSource.h"

#include "platform/KWinFocusSource.h"
#include "platform/WaylandToplevelSource.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>

namespace tarvelon::platform {

namespace {

// Window properties come from other programs: every read is bounded.
constexpr uint32_t kMaxClassBytes = 512;
// Counted in 32-bit items, the unit Property takes, so 32 atoms are 128 bytes. kMaxClassBytes is
// in bytes and is divided by 4 where it is used.
constexpr uint32_t kMaxWindowTypes = 32;
constexpr uint32_t kMaxClientWindows = 1024;
constexpr std::size_t kMaxNameLength = 255;

// xcb hands out replies and events allocated with malloc, so they must go back through free, not
// delete.
template <typename T>
struct Freed
{
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, Freed<T>>;

// Keeps printable bytes only, at most kMaxNameLength of them.
std::string CleanName(const char* text, std::size_t length)
{
    std::string name;
    for (std::size_t i = 0; i < length && name.size() < kMaxNameLength; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // fail the test, losing the letters of UTF-8 names.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7F)
            name += static_cast<char>(c);
    }
    return name;
}

// The file name of the process's executable; empty when it is not ours to read.
std::string ExecutableName(int pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::array<char, 4096> target{};
    // readlink adds no terminating zero, so the returned length alone marks the end of the path.
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0)
        return {};
    std::string_view path(target.data(), static_cast<std::size_t>(length));
    // A program replaced on disk while it runs still has its name.
    constexpr std::string_view kDeleted = " (deleted)";
    // "/usr/bin/foo (deleted)" loses its last 10 characters and yields "foo". The strict
    // comparison keeps at least one character of path.
    if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
        path.remove_suffix(kDeleted.size());
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return CleanName(file.data(), file.size());
}

std::string HostName()
{
    // The array starts zeroed and gethostname is given one byte less than its size, so even a cut
    // name ends in a zero.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return name.data();
}

// Owns the connection it is given and disconnects it when destroyed. The notifier's handler
// captures this, so the notifier must not outlive the object.
class X11FocusSource final : public FocusSource
{
public:
    X11FocusSource(xcb_connection_t* connection, xcb_window_t root, bool onWayland)
        : m_connection(connection), m_root(root), m_ownPid(static_cast<int>(::getpid())), m_host(HostName()),
          m_onWayland(onWayland)
    {
        // All asked at once, then all answered: one wait for the server, not five.
        const std::array<std::pair<xcb_atom_t*, const char*>, 5> atoms{{
            {&m_activeWindow, "_NET_ACTIVE_WINDOW"},
            {&m_wmPid, "_NET_WM_PID"},
            {&m_windowType, "_NET_WM_WINDOW_TYPE"},
            {&m_typeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
            {&m_clientList, "_NET_CLIENT_LIST"},
        }};
        // Passing 0 for only_if_exists creates an atom nobody has used yet, so its number is
        // already known if a window manager sets the property later.
        std::array<xcb_intern_atom_cookie_t, atoms.size()> cookies{};
        for (std::size_t i = 0; i < atoms.size(); ++i)
            cookies[i] = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(atoms[i].second)),
                                         atoms[i].second);
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            // A failed request leaves XCB_ATOM_NONE in the member.
            XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            *atoms[i].first = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        }
        // Property changes are selected on the root window alone; changes to a program's own
        // window properties raise no event here.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // xcb buffers requests, and without the flush the event selection could stay unsent while
        // the notifier waits for events.
        xcb_flush(m_connection);
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(false); });
    }

    ~X11FocusSource() override
    {
        // The notifier goes first, because disconnecting closes the descriptor it watches. Its end
        // also drops a notification that ReadEvents queued on it.
        m_notifier.reset();
        xcb_disconnect(m_connection);
    }

    FocusedWindow Current() override
    {
        FocusedWindow focused;
        const xcb_window_t window = ActiveWindow();
        // With no active window the result stays a default FocusedWindow.
        if (window != XCB_WINDOW_NONE) {
            focused = Describe(window);
        }
        // Replies read just now may have brought events the socket will not signal again.
        ReadEvents(true);
        return focused;
    }

    std::vector<FocusedWindow> OpenWindows() override
    {
        std::vector<FocusedWindow> windows;
        const auto reply = Property(m_root, m_clientList, XCB_ATOM_WINDOW, kMaxClientWindows);
        if (reply && reply->format == 32) {
            // The length is in bytes and each window id takes four: 12 bytes are 3 windows.
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            const auto* ids = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
            for (int i = 0; i < count; ++i) {
                xcb_window_t window = 0;
                // Copied byte by byte rather than through a cast pointer, so the reply's data
                // needs no particular alignment.
                std::memcpy(&window, ids + 4 * i, sizeof window);
                FocusedWindow described = Describe(window);
                // Leaves out this program's own windows and the desktop, which Describe marks with
                // other kinds.
                if (described.kind == FocusedWindow::Kind::Application)
                    windows.push_back(std::move(described));
            }
        }
        ReadEvents(true);
        return windows;
    }

    bool SeesX11ProgramsOnly() const override { return m_onWayland; }

private:
    // Sends one request and blocks until its answer. longLength counts 32-bit units whatever the
    // property's format. The result is null when the request fails, for example because the window
    // has just been destroyed; a missing property still gives a reply, with format 0.
    XcbPtr<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                              uint32_t longLength)
    {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_connection, 0, window, property, type, 0, longLength);
        return XcbPtr<xcb_get_property_reply_t>(xcb_get_property_reply(m_connection, cookie, nullptr));
    }

    // The first 32-bit value of a property, when it has one of that format.
    std::optional<uint32_t> Cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        const auto reply = Property(window, property, type, 1);
        // A property of another type than the one asked for comes back with its real format but no
        // data, so the length must be checked as well as the format.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            return std::nullopt;
        uint32_t value = 0;
        std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
        return value;
    }

    xcb_window_t ActiveWindow()
    {
        return Cardinal(m_root, m_activeWindow, XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
    }

    bool IsDesktop(xcb_window_t window)
    {
        // The root window itself counts as the desktop, with no need to ask for its type.
        if (window == m_root)
            return true;
        const auto reply = Property(window, m_windowType, XCB_ATOM_ATOM, kMaxWindowTypes);
        if (!reply || reply->format != 32)
            return false;
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        const auto* types = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
        // A window may list several types in order of preference; the desktop type counts at any
        // place in that list.
        for (int i = 0; i < count; ++i) {
            xcb_atom_t type = 0;
            std::memcpy(&type, types + 4 * i, sizeof type);
            if (type == m_typeDesktop)
                return true;
        }
        return false;
    }

    // True when the window's process runs on another machine (an X client over the network):
    // its process id means nothing here.
    bool Remote(xcb_window_t window)
    {
        // 64 units of 32 bits allow a machine name of up to 256 bytes.
        const auto reply = Property(window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 64);
        if (!reply || reply->format != 8)
            return false;
        const int length = xcb_get_property_value_length(reply.get());
        const std::string machine =
            CleanName(static_cast<const char*>(xcb_get_property_value(reply.get())), length > 0 ? length : 0);
        // When either name is unknown the window is taken as local, so its process id is still
        // used.
        return !machine.empty() && !m_host.empty() && machine != m_host;
    }

    FocusedWindow Describe(xcb_window_t window)
    {
        FocusedWindow focused;
        focused.kind = FocusedWindow::Kind::Application;
        // The upper bound, 1073741823, keeps the cast to int positive. Remote comes last so that
        // its extra round trip is made just for a usable id; an id from another machine is
        // dropped, as it could match an unrelated local process.
        if (const auto pid = Cardinal(window, m_wmPid, XCB_ATOM_CARDINAL);
            pid && *pid > 0 && *pid <= 0x3FFFFFFF && !Remote(window))
            focused.pid = static_cast<int>(*pid);
        if (const auto reply = Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kMaxClassBytes / 4);
            reply && reply->format == 8) {
            const int length = xcb_get_property_value_length(reply.get());
            const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
            const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
            // "instance\0class\0"
            const std::size_t split = std::string_view(text, size).find('\0');
            // For "xterm\0XTerm\0", 12 bytes, split is 5: the instance is "xterm" and the class is
            // read from byte 6 for 6 bytes, whose final zero CleanName drops. With no zero at all,
            // split is npos and the whole text becomes the instance.
            focused.windowInstance = CleanName(text, std::min(split, size));
            if (split != std::string_view::npos)
                focused.windowClass = CleanName(text + split + 1, size - split - 1);
        }
        // The own process is tested first, so its windows are Own whatever their type. The
        // executable is looked up just for application windows with a local process id.
        if (focused.pid == m_ownPid)
            focused.kind = FocusedWindow::Kind::Own;
        else if (IsDesktop(window))
            focused.kind = FocusedWindow::Kind::Desktop;
        else if (focused.pid > 0)
            focused.executable = ExecutableName(focused.pid);
        return focused;
    }

    // Takes every event waiting; notifies once when the active window changed.
    // queuedOnly: only those already read from the socket (after a reply).
    void ReadEvents(bool queuedOnly)
    {
        bool changed = false;
        for (;;) {
            // The queued variant never reads the socket; the other one does, which suits the call
            // from the notifier.
            XcbPtr<xcb_generic_event_t> event(queuedOnly ? xcb_poll_for_queued_event(m_connection)
                                                         : xcb_poll_for_event(m_connection));
            if (!event)
                break;
            // The top bit marks an event another client sent with SendEvent; masking it off leaves
            // the event type.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                changed = changed || (notice->window == m_root && notice->atom == m_activeWindow);
            }
        }
        // The poll also returns null on a broken connection, so the two cases are told apart here.
        // A closed socket stays readable, and an enabled notifier would fire again and again.
        if (xcb_connection_has_error(m_connection)) {
            // The X server went away: nothing more will come.
            m_notifier->setEnabled(false);
            return;
        }
        if (!changed)
            return;
        // Calling the listener directly could re-enter the code that is still waiting for Current
        // or OpenWindows to return. The notifier is the context object, so the queued call is
        // dropped if the source is destroyed first.
        if (queuedOnly) {
            // Inside a caller's evaluation: tell of it once that is over.
            QMetaObject::invokeMethod(
                m_notifier.get(), [this] { NotifyChanged(); }, Qt::QueuedConnection);
        } else {
            NotifyChanged();
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    int m_ownPid;
    std::string m_host;
    bool m_onWayland; // XWayland's root: native Wayland windows are not on it
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
    xcb_atom_t m_windowType = XCB_ATOM_NONE;
    xcb_atom_t m_typeDesktop = XCB_ATOM_NONE;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

FocusSourceResult MakeDesktopFocusSource(std::string_view platformName)
{
    FocusSourceResult result;
    // KWin reports activations to a script of ours; a wlroots compositor lists every native
    // window, and XWayland's too.
    if (platformName.starts_with("wayland")) {
        result.source = MakeKWinFocusSource();
        if (!result.source)
            result.source = MakeWlrootsFocusSource(TARVELON_APP_ID);
        if (result.source)
            return result;
    }
    const char* display = std::getenv("DISPLAY");
    // On X11, and on Wayland where XWayland runs: its window manager keeps the
    // X root's active window for the X programs, and clears it when a native
    // Wayland window comes to the front (which then counts as no window).
    const bool x11 = platformName == "xcb" || platformName.starts_with("wayland");
    // An empty DISPLAY is treated like one that is not set.
    if (!x11 || !display || !*display) {
        result.unavailable = "this desktop does not tell other programs which window is in front "
                             "(a Wayland session without X11)";
        return result;
    }
    // xcb_connect fills this in from DISPLAY: ":0.1" gives screen 1, and the loop below then steps
    // once.
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even on failure, and that object must be disconnected too.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        result.unavailable = "the X display could not be reached";
        return result;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        result.unavailable = "the X display has no such screen";
        return result;
    }
    // From here the source owns the connection; the earlier exits have to disconnect it
    // themselves.
    result.source =
        std::make_unique<X11FocusSource>(connection, screens.data->root, platformName.starts_with("wayland"));
    return result;
}

} // namespace tarvelon::platform
