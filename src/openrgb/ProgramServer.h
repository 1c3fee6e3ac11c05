// The OpenRGB server as the running program keeps it: it follows the per-user
// setting (from the window, or tarvelonctl in another process) within half a
// second, serves the keyboard while one is attached, lets the user's lighting
// choices end a client's Direct colours, and publishes its state for
// `tarvelonctl openrgb status` in the runtime folder.
#pragma once

#include "openrgb/KeyboardHost.h"
#include "openrgb/ServerControl.h"
#include "platform/FileChangeWatch.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

namespace tarvelon::platform {
class RegistryStore;
}
namespace tarvelon::session {
class KeyboardSession;
}

namespace tarvelon::openrgb {

class ProgramServer final : public QObject, public ServerControl, private ServerHost
{
public:
    struct Services
    {
        session::KeyboardSession& session;
        platform::RegistryStore& registry;
        // Where the state is published; empty: nowhere (tests).
        std::filesystem::path statusFile;
        uint32_t pid = 0;
        int followMs = 500;
    };

    explicit ProgramServer(Services services);
    ~ProgramServer() override;

    // Reads the setting and follows it from now on.
    void Start();
    // The user's own lighting goes back on the keyboard, every client goes and
    // the published state with it. Before the session stops its link.
    void Stop();

    ServerSetting Setting() const override { return m_setting; }
    void SetServing(bool on) override;
    ServerStatus Status() const override { return m_status; }
    void SetChanged(std::function<void()> changed) override { m_changed = std::move(changed); }

    // Reads the setting now and follows it (the timer's work).
    void Follow();
    uint16_t ListeningPort() const;

private:
    // ServerHost, forwarded to the keyboard's host; the state is published after each.
    std::vector<Controller> Controllers() override { return m_host.Controllers(); }
    void Apply(const Action& action) override;
    void ClientsChanged() override { Publish(); }

    void UseSetting(const ServerSetting& setting);
    // Ends Direct for the user's choice; `written`: another program already made it.
    void UserChoseLighting(bool written);
    void Publish();

    Services m_services;
    KeyboardHost m_host;
    Server m_server;
    QTimer m_timer;
    std::unique_ptr<platform::FileChangeWatch> m_watch;
    std::shared_ptr<const platform::FileChangeWatch::Followed> m_followed;
    std::optional<uint64_t> m_seenChanges;
    ServerSetting m_setting;
    bool m_settingRead = false;
    ServerStatus m_status;
    std::function<void()> m_changed;
    bool m_stopped = false;
    bool m_published = false;
};

} // namespace tarvelon::openrgb
