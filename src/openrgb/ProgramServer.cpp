#include "openrgb/ProgramServer.h"

#include "lighting/LightingModel.h"
#include "lighting/ModeTable.h"
#include "platform/FileIo.h"
#include "platform/RegistryStore.h"
#include "session/KeyboardSession.h"

#include <system_error>

namespace tarvelon::openrgb {

ProgramServer::ProgramServer(Services services)
    : m_services(std::move(services)),
      m_host(m_services.session.Lighting(), [this] { m_services.session.LightingChangedElsewhere(); }),
      m_server(*this)
{
    m_timer.setInterval(m_services.followMs);
    connect(&m_timer, &QTimer::timeout, this, &ProgramServer::Follow);
    m_services.session.SetKeyboardWatch({
        .attached =
            [this] {
                m_host.SetLink(m_services.session.Link());
                m_server.DeviceListChanged();
                Publish();
            },
        .detached =
            [this] {
                m_host.SetLink(nullptr);
                m_server.DeviceListChanged();
                Publish();
            },
        // The user's choice wins over a client's colours: theirs go back first.
        .lightingChosen = [this](bool written) { UserChoseLighting(written); },
    });
}

ProgramServer::~ProgramServer()
{
    Stop();
}

void ProgramServer::Start()
{
    m_stopped = false;
    // Change notices spare the timer a file read per tick; without them it reads.
    m_watch = std::make_unique<platform::FileChangeWatch>();
    m_followed = m_watch->Follow(m_services.registry.File());
    Follow();
    m_timer.start();
}

void ProgramServer::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_timer.stop();
    m_services.session.SetKeyboardWatch({});
    m_host.EndDirect(true);
    m_host.SetLink(nullptr);
    m_server.Close();
    m_followed.reset();
    m_watch.reset();
    if (!m_services.statusFile.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_services.statusFile, ignored);
    }
}

void ProgramServer::Follow()
{
    if (m_stopped)
        return;
    const std::optional<uint64_t> changes = m_followed ? m_followed->Changes() : std::nullopt;
    const bool mayHaveChanged = !m_settingRead || !changes || changes != m_seenChanges;
    m_seenChanges = changes;
    const ServerSetting setting = mayHaveChanged ? ReadServerSetting(m_services.registry) : m_setting;
    m_settingRead = true;
    UseSetting(setting);
}

void ProgramServer::SetServing(bool on)
{
    ServerSetting setting = ReadServerSetting(m_services.registry);
    setting.serve = on;
    WriteServerSetting(m_services.registry, setting);
    UseSetting(setting);
}

uint16_t ProgramServer::ListeningPort() const
{
    return m_server.Listening() ? m_server.Port() : 0;
}

void ProgramServer::UseSetting(const ServerSetting& setting)
{
    const bool changed = setting != m_setting;
    m_setting = setting;
    if (!setting.serve) {
        if (m_server.Listening()) {
            // Clients go; their colours give way to the user's own.
            m_host.EndDirect(true);
            m_server.Close();
        }
    } else if (!m_server.Listening() || m_server.Port() != setting.port) {
        if (m_server.Listening()) {
            m_host.EndDirect(true);
            m_server.Close();
        }
        // A port another server holds is tried again at each tick: it may be let go.
        m_server.Listen(setting.port);
    }
    Publish();
    if (changed && m_changed)
        m_changed();
}

void ProgramServer::UserChoseLighting(bool written)
{
    if (!m_host.Direct())
        return;
    // A choice about to be written gets the mode the slot had: a brightness or
    // a colour alone must not leave the keyboard on Direct's user light mode,
    // and a mode chosen is written after it. A choice another program already
    // wrote keeps its mode, unless the keyboard still shows Direct's.
    bool restoreMode = true;
    if (written) {
        lighting::LightingModel& lighting = m_services.session.Lighting();
        restoreMode = lighting.ReadLighting(lighting.SelectedSlot()) != 0 ||
                      lighting.Vars().modeCode == lighting::kUserLightModeCode;
    }
    m_host.EndDirect(restoreMode);
    Publish();
}

void ProgramServer::Apply(const Action& action)
{
    m_host.Apply(action);
    if (m_host.Direct() != m_status.clientDrives)
        Publish();
}

void ProgramServer::Publish()
{
    ServerStatus status;
    status.pid = m_services.pid;
    status.serving = m_server.Listening();
    status.port = m_setting.port;
    if (m_setting.serve && !status.serving)
        status.error = m_server.ErrorText().toStdString();
    status.clientDrives = m_host.Direct();
    status.clients = m_server.ClientNames();
    if (status == m_status && m_published)
        return;
    m_status = std::move(status);
    m_published = true;
    if (!m_services.statusFile.empty())
        platform::WriteFileAtomically(m_services.statusFile, FormatStatus(m_status), platform::SystemFileIo(),
                                      0600u);
    if (m_changed)
        m_changed();
}

} // namespace tarvelon::openrgb
