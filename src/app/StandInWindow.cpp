#include "app/StandInWindow.h"

#include "app/ProcessState.h"
#include "platform/Prompts.h"
#include "skin/TextLookup.h"
#include "ui/main/WindowMessages.h"

#include <QApplication>
#include <QTimer>

namespace tarvelon::app {

namespace {
// Answers "is the window shown" to tests through the instance socket.
constexpr uint32_t kTestStateMessage = 0x7E57;
constexpr uint32_t kTestStateTag = 0x54455354; // "TEST"
} // namespace

StandInWindow::StandInWindow(Services services) : m_services(std::move(services))
{
    // A tool window has no taskbar button while hidden.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    resize(480, 200);
}

StandInWindow::~StandInWindow() = default;

bool StandInWindow::Publish()
{
    m_server = std::make_unique<platform::InstanceServer>(
        [this](const platform::WindowMessage& message) { return Dispatch(message); });
    return m_server->Listen();
}

int64_t StandInWindow::Dispatch(const platform::WindowMessage& message)
{
    switch (message.message) {
    case ui::UM_OPEN:
        if (message.wParam != ui::TAG_OPEN)
            return 0;
        // Queued, so that the sender gets its answer at once and does not wait
        // for the user to close a message box.
        QTimer::singleShot(0, this, [this] { OpenAction(); });
        return 1;
    case ui::UM_KILL:
        if (message.wParam != ui::TAG_KILL)
            return 0;
        QTimer::singleShot(0, this, [this] { ExitCommand(); });
        return 1;
    case kTestStateMessage:
        if (message.wParam != kTestStateTag)
            return 0;
        return isVisible() ? 1 : 0;
    default:
        return 0;
    }
}

void StandInWindow::OpenAction()
{
    if (m_services.keyboardCount() > 0) {
        setWindowFlag(Qt::Tool, false);
        setWindowFlag(Qt::Window, true);
        showNormal();
        raise();
        activateWindow();
        return;
    }
    m_services.prompt.Show(m_services.texts.Text("MAIN_NO_DEVICE_PROMPT"), "", platform::PromptButtons::Ok);
}

void StandInWindow::ExitCommand()
{
    hide();
    m_server.reset();
    if (m_services.shutdown)
        m_services.shutdown();
    QApplication::quit();
}

} // namespace tarvelon::app
