// What the application keeps around its main window for the whole run: the
// instance socket through which a second start and tarvelonctl reach the
// window, the named events, the test builds' state queries, and the ordered
// shutdown that ends the event loop. No window ends the process itself.
#pragma once

#include "platform/InstanceChannel.h"
#include "platform/NamedEvents.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include <QObject>

namespace tarvelon::session {
class KeyboardSession;
}
namespace tarvelon::ui {
class CTarvelonDlg;
}

namespace tarvelon::app {

class WindowHost : public QObject
{
public:
    struct Services
    {
        ui::CTarvelonDlg& window;
        session::KeyboardSession& session;
        std::function<void()> closeMutex; // the instance mutex, closed at shutdown
        // The faces beside the window (the OpenRGB server) end before the keyboard stops.
        std::function<void()> stopFaces{};
    };

    explicit WindowHost(Services services);
    ~WindowHost() override;

    // After the window's start: the window becomes reachable from outside.
    void Listen();
    // The ordered end: dialogs, the instance's named objects, the tray icon,
    // the socket, the keyboard and the stores; then the event loop ends.
    void Shutdown();

private:
    int64_t Receive(const platform::WindowMessage& message);

    Services m_services;
    std::unique_ptr<platform::InstanceServer> m_server;
    platform::NamedEventSet m_namedEvents;
    std::future<void> m_namedEventsMade; // they are made on another thread
    bool m_shutDown = false;
};

// The answer to a test query (test builds only; 0 otherwise).
int64_t AnswerTestQuery(ui::CTarvelonDlg& window, session::KeyboardSession& session, int64_t what);

} // namespace tarvelon::app
