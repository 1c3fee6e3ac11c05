/*
 * Keeps the notification-area icon and turns its mouse actions into commands for the window.
 * Create() has to come first; until then the other calls on the icon do nothing and IconId() gives
 * 0. A right click asks WindowDialogs for the menu and hands on the chosen command, a double click
 * hands on the Open command.
 */
#include "ui/main/TrayView.h"

#include "session/ConnectionMonitor.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowDialogs.h"
#include "uikit/TrayIcon.h"

namespace tarvelon::ui {

TrayView::TrayView(WindowDialogs& dialogs, std::filesystem::path skinFolder, std::function<void(int)> command)
    : m_dialogs(dialogs), m_skinFolder(std::move(skinFolder)), m_command(std::move(command))
{}

// Defined here because the header only declares CTrayIcon, and unique_ptr needs the whole type to
// delete it.
TrayView::~TrayView() = default;

void TrayView::Create(const QIcon& windowIcon, const QString& toolTip, int iconId)
{
    // Open is the default item of its menu.
    m_icon = std::make_unique<uikit::CTrayIcon>();
    m_icon->Create(main_dialog::kTrayIconId, windowIcon, toolTip);
    SetIcon(iconId);
    m_icon->SetMenuCallback([this] { OnMouse(main_dialog::kTrayRightButtonUp); });
    m_icon->SetDoubleClickCallback([this] { OnMouse(main_dialog::kTrayLeftButtonDoubleClick); });
}

void TrayView::OnMouse(int64_t message)
{
    if (message == main_dialog::kTrayRightButtonUp) {
        // 0 means the menu closed without a choice, so no command is run.
        if (const int command = m_dialogs.TrayMenu())
            m_command(command);
    } else if (message == main_dialog::kTrayLeftButtonDoubleClick) {
        m_command(ID_TRAY_OPEN);
    }
}

void TrayView::SetIcon(int iconId)
{
    if (!m_icon)
        return;
    // Every id other than these two gets icon128.png.
    const char* file = iconId == session::kIconConnected   ? "icon141.png"
                       : iconId == session::kIconIndicator ? "icon142.png"
                                                           : "icon128.png";
    m_icon->SetIcon(iconId, QIcon(QString::fromStdString((m_skinFolder / file).string())));
}

void TrayView::SetToolTip(const QString& toolTip)
{
    if (m_icon)
        m_icon->SetToolTip(toolTip);
}

void TrayView::Remove()
{
    if (m_icon)
        m_icon->Remove();
}

int TrayView::IconId() const
{
    return m_icon ? m_icon->IconId() : 0;
}

} // namespace tarvelon::ui
