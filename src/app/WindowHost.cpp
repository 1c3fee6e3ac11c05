#include "app/WindowHost.h"

#include "app/TestQueries.h"
#include "session/KeyboardSession.h"
#include "session/ScreenLighting.h"
#include "ui/main/MainDialog.h"
#include "ui/main/WindowMessages.h"

#include <QApplication>

namespace tarvelon::app {

namespace {

constexpr int kNamedEventCount = 208;
constexpr const char* kNamedEventPrefix = "Tarvelon_Event_Main_";

// What other processes may ask of the window, each with its tag: open it (a second
// start), end the program (/Kill), and read the keyboard again after tarvelonctl
// changed it (its lights requests go to the session instead, see Receive). The window's own messages (attach
// and removal, sliders, the deferred start, the tray) never come from outside: they would act past the
// keyboard events held back during an upload or under an open box.
bool FromOutsideAllowed(const platform::WindowMessage& m)
{
    return (m.message == ui::UM_OPEN && m.wParam == ui::TAG_OPEN) ||
           (m.message == ui::UM_KILL && m.wParam == ui::TAG_KILL) ||
           (m.message == ui::UM_KEYBOARD_CHANGED && m.wParam == ui::TAG_CHNG);
}

} // namespace

WindowHost::WindowHost(Services services) : m_services(std::move(services))
{
    connect(&m_services.window, &ui::CTarvelonDlg::exitRequested, this, [this] {
        Shutdown();
        QApplication::quit();
    });
}

WindowHost::~WindowHost()
{
    Shutdown();
}

void WindowHost::Listen()
{
    m_server = std::make_unique<platform::InstanceServer>(
        [this](const platform::WindowMessage& message) { return Receive(message); });
    m_server->Listen();
    // Two hundred system objects take a few milliseconds the window's first
    // paint need not wait for; nobody signals them before they exist anyway.
    m_namedEventsMade =
        std::async(std::launch::async, [this] { m_namedEvents.Create(kNamedEventPrefix, kNamedEventCount); });
}

int64_t WindowHost::Receive(const platform::WindowMessage& m)
{
    if (m.message == kTestQueryMessage) {
        // Still answered during the shutdown: the tests watch it happen.
        return m.wParam == kTestQueryTag ? AnswerTestQuery(m_services.window, m_services.session, m.lParam)
                                         : 0;
    }
    if (m_shutDown)
        return 0;
    // tarvelonctl's lights requests go to the session, which checks the value.
    if (m.message == session::UM_LIGHTS && m.wParam == session::TAG_LITE)
        return m_services.session.OnLightsRequest(m.lParam);
    if (!FromOutsideAllowed(m))
        return 0;
    return m_services.window.Dispatch(m.message, m.wParam, m.lParam);
}

void WindowHost::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Open dialogs go first, while everything they use still exists.
    m_services.window.CloseForShutdown();
    // From here a new start is a first instance again.
    if (m_services.closeMutex)
        m_services.closeMutex();
    if (m_namedEventsMade.valid())
        m_namedEventsMade.wait();
    m_namedEvents.Close();
    m_services.session.SetChangesPending(false);
    if (m_server)
        m_server->Close();
    // A client's colours give way to the user's own while the keyboard is still there.
    if (m_services.stopFaces)
        m_services.stopFaces();
    // No connection run or keyboard event may touch the stores once they are released.
    m_services.session.Stop();
    m_services.session.ReleaseStores();
}

} // namespace tarvelon::app
