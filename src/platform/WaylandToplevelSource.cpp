/*
 * Follows the windows of a wlroots-style Wayland compositor and tells which one is in front. Start
 * binds the compositor's toplevel manager and loads the windows already open; afterwards a Qt
 * socket notifier calls ReadEvents, which dispatches the protocol events to the static handlers.
 * Details of a window are gathered as pending and taken over together at "done". Handlers only set
 * m_changed, and ReadEvents sends one notice after the whole batch, so listeners never run in the
 * middle of a dispatch.
 */
#include "platform/WaylandToplevelSource.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wayland-client.h>

#include <QObject>
#include <QSocketNotifier>

namespace tarvelon::platform {

namespace {

// Names come from other programs: only printable bytes, and not too many.
constexpr std::size_t kMaxNameLength = 255;

// Null gives an empty name. Bytes from 0x80 up are kept, so UTF-8 names pass; skipped control
// characters do not count towards the limit.
std::string CleanName(const char* text)
{
    std::string name;
    for (const char* c = text; c != nullptr && *c != '\0' && name.size() < kMaxNameLength; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F)
            name += *c;
    return name;
}

class WlrootsFocusSource final : public FocusSource
{
public:
    // Takes over the display connection; the destructor disconnects it, also when Start failed.
    WlrootsFocusSource(wl_display* display, std::string ownAppId)
        : m_display(display), m_ownAppId(std::move(ownAppId))
    {}

    ~WlrootsFocusSource() override
    {
        // The order matters: the notifier watches the connection's descriptor and must go before
        // it is closed, and the protocol objects belong to the connection, so they are destroyed
        // before the disconnect.
        m_notifier.reset();
        for (const auto& toplevel : m_toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        if (m_manager != nullptr)
            zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        wl_display_disconnect(m_display);
    }

    // Binds the toplevel list and takes the toplevels open now; false when the compositor has none.
    bool Start()
    {
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &kRegistryListener, this);
        // The first round trip brings the globals, during which OnGlobal binds the manager; a null
        // manager means it was not offered. The bind itself is answered only later, hence the
        // second round trip.
        if (wl_display_roundtrip(m_display) < 0 || m_manager == nullptr)
            return false;
        // The toplevels open now, each with its first details.
        if (wl_display_roundtrip(m_display) < 0)
            return false;
        // Made after the round trips, which dispatch by themselves; from here on the Qt event loop
        // drives the reading.
        m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
        m_changed = false; // the first details are the state Current() starts from
        return true;
    }

    // If several toplevels are marked activated, the last in the list wins; with none, a default
    // FocusedWindow comes back.
    FocusedWindow Current() override
    {
        const Toplevel* active = nullptr;
        for (const auto& toplevel : m_toplevels)
            if (toplevel->activated)
                active = toplevel.get();
        return active != nullptr ? Describe(*active) : FocusedWindow{};
    }

    // Leaves out this program's own windows and those whose first "done" has not come, as their
    // app id is not settled yet.
    std::vector<FocusedWindow> OpenWindows() override
    {
        std::vector<FocusedWindow> windows;
        for (const auto& toplevel : m_toplevels) {
            FocusedWindow window = Describe(*toplevel);
            if (window.kind == FocusedWindow::Kind::Application && toplevel->complete)
                windows.push_back(std::move(window));
        }
        return windows;
    }

private:
    // The listener holds this object's address as its data, so it must not move. The list stores
    // unique_ptrs for that reason: growing the vector moves the pointers, not the objects.
    struct Toplevel
    {
        WlrootsFocusSource* source = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId;
        bool activated = false;
        // What the pending events say, taken at "done".
        std::string pendingAppId;
        bool pendingActivated = false;
        bool complete = false; // its first "done" arrived
    };

    FocusedWindow Describe(const Toplevel& toplevel) const
    {
        FocusedWindow window;
        // The check for an empty own id keeps windows that sent no app id from being taken for
        // this program's.
        window.kind = !m_ownAppId.empty() && toplevel.appId == m_ownAppId ? FocusedWindow::Kind::Own
                                                                          : FocusedWindow::Kind::Application;
        window.windowInstance = toplevel.appId;
        window.windowClass = toplevel.appId;
        return window;
    }

    void ReadEvents()
    {
        // After an error the descriptor can stay readable, and the notifier would fire again and
        // again unless it is switched off.
        if (wl_display_dispatch(m_display) < 0) {
            // The compositor went away: nothing more will come.
            m_notifier->setEnabled(false);
            return;
        }
        // Sends the requests the handlers queued, such as the destroy in OnClosed; they would
        // otherwise wait in the client's buffer.
        wl_display_flush(m_display);
        // The flag is cleared before the notice goes out, and several changes in one batch make a
        // single notice.
        if (std::exchange(m_changed, false))
            NotifyChanged();
    }

    // A toplevel's front state or name changed: the window in front may be another one.
    void Changed() { m_changed = true; }

    static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                         uint32_t version)
    {
        auto* self = static_cast<WlrootsFocusSource*>(data);
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
            self->m_manager == nullptr) {
            // Binds the lower of the offered version and 2: an offer of 3 gives 2, an offer of 1
            // gives 1. Asking for more than offered is a protocol error, and events added after
            // version 2 have no handler in kHandleListener.
            self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<uint32_t>(version, 2)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &kManagerListener, self);
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

    // The listener is attached at once, so the details that follow are caught. No change is
    // flagged yet; the first "done" does that.
    static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<WlrootsFocusSource*>(data);
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->source = self;
        toplevel->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, toplevel.get());
        self->m_toplevels.push_back(std::move(toplevel));
    }
    static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        auto* self = static_cast<WlrootsFocusSource*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // Cleared so that the destructor does not destroy the manager a second time. The toplevels
        // already known stay in the list.
        self->m_manager = nullptr;
    }

    // Titles are not kept, so a new title alone causes no notice.
    static void OnTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Toplevel*>(data)->pendingAppId = CleanName(appId);
    }
    static void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        // Each state event carries the full list, so the flag starts from false; a list without
        // the activated entry means the window lost the front.
        toplevel->pendingActivated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            toplevel->pendingActivated =
                toplevel->pendingActivated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    static void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        // Worked out before the old values are overwritten. It is true for a window's first
        // "done", for a change of its front state and for a new app id on the window in front; a
        // background window's new app id is stored without a notice.
        const bool changed = !toplevel->complete || toplevel->activated != toplevel->pendingActivated ||
                             (toplevel->activated && toplevel->appId != toplevel->pendingAppId);
        toplevel->appId = toplevel->pendingAppId;
        toplevel->activated = toplevel->pendingActivated;
        toplevel->complete = true;
        if (changed)
            toplevel->source->Changed();
    }
    static void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* toplevel = static_cast<Toplevel*>(data);
        // Fetched first, because the erase below frees the toplevel that data points to. Closing a
        // window that was not in front causes no notice.
        WlrootsFocusSource* self = toplevel->source;
        if (toplevel->activated)
            self->Changed();
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        std::erase_if(self->m_toplevels, [toplevel](const auto& t) { return t.get() == toplevel; });
    }

    static constexpr wl_registry_listener kRegistryListener{&OnGlobal, &OnGlobalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{&OnToplevel, &OnFinished};
    // Filled by position, so the handlers must keep the protocol's event order. Output enter and
    // leave share one empty handler.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener{
        &OnTitle, &OnAppId, &OnOutput, &OnOutput, &OnState, &OnDone, &OnClosed};

    wl_display* m_display;
    std::string m_ownAppId;
    wl_registry* m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> m_toplevels;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Set by the handlers through Changed, and cleared by Start and ReadEvents.
    bool m_changed = false;
};

} // namespace

std::unique_ptr<FocusSource> MakeWlrootsFocusSource(const std::string& ownAppId)
{
    // A null name makes libwayland take the display from the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return nullptr;
    auto source = std::make_unique<WlrootsFocusSource>(display, ownAppId);
    // On failure the source is destroyed on return, and its destructor closes the connection, so
    // the caller just gets null.
    if (!source->Start())
        return nullptr;
    return source;
}

} // namespace tarvelon::platform
