// The notification-area icon of the main window: its picture follows the
// keyboard's state, a right click shows its menu, a double click opens the
// window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include <QIcon>
#include <QString>

namespace tarvelon::uikit {
class CTrayIcon;
}

namespace tarvelon::ui {

class WindowDialogs;

class TrayView
{
public:
    // command runs the menu item chosen, or the Open action on a double click.
    TrayView(WindowDialogs& dialogs, std::filesystem::path skinFolder, std::function<void(int)> command);
    ~TrayView();

    void Create(const QIcon& windowIcon, const QString& toolTip, int iconId);
    // One of the session's icon ids.
    void SetIcon(int iconId);
    void SetToolTip(const QString& toolTip);
    void Remove();
    // A mouse message of the icon (UM_TRAY): the menu or the Open action.
    void OnMouse(int64_t message);
    // 0 before the icon exists.
    int IconId() const;
    uikit::CTrayIcon* Icon() const { return m_icon.get(); }

private:
    WindowDialogs& m_dialogs;
    std::filesystem::path m_skinFolder;
    std::function<void(int)> m_command;
    std::unique_ptr<uikit::CTrayIcon> m_icon;
};

} // namespace tarvelon::ui
