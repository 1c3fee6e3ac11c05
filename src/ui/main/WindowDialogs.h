// The main window's menus and the dialogs it opens besides the key editor:
// the about box, the profile manager, the firmware update and automatic
// switching. Each is opened once at a time and forgotten when it closes; the
// models they show belong to session::SessionModels.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

class QMenu;

namespace tarvelon::openrgb {
class ServerControl;
}
namespace tarvelon::platform {
class Prompt;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::session {
class KeyboardSession;
class SessionModels;
} // namespace tarvelon::session
namespace tarvelon::skin {
class CBaseDialog;
}
namespace tarvelon::language {
class Language;
}

namespace tarvelon::ui {

class CAboutDlg;
class CAutoSwitchDlg;
class CTarvelon_DlgProfile;
class CTarvelon_DlgUpdate;

class WindowDialogs : public QObject
{
public:
    struct Services
    {
        skin::CBaseDialog& window;
        session::KeyboardSession& session;
        session::SessionModels& models;
        language::Language& language;
        platform::Prompt& prompt;
        platform::Shell& shell;
        std::filesystem::path programFolder;
        std::filesystem::path helpFolder;
        std::string link; // the skin's web address, checked
        // The OpenRGB server's switch; null: the menus do not offer it.
        openrgb::ServerControl* openRgb = nullptr;
    };

    explicit WindowDialogs(Services services);

    // A command of the main window that opens a dialog, a menu or a web
    // page; false for the others.
    bool OnCommand(int id);

    // Menus: the command chosen, 0 when none was.
    int TrayMenu();
    int ButtonMenu();
    // The OpenRGB server's on/off item, checked while serving is on.
    void AddOpenRgbItem(QMenu& menu);
    // The profile menu as it would be shown now.
    std::unique_ptr<QMenu> ProfileMenu();

    void ShowAbout();
    void OpenProfileManager();
    void OpenUpdateDialog();
    void ShowAutoSwitch();
    void RunHelp();
    // After the Open action: offers the shipped package to older firmware.
    // True when the user declined it, which ends the program.
    bool FirmwareDeclined();

    // The language changed: the about box follows.
    void Relabel();
    // The keyboard went away: the about box and the profile manager close.
    void OnDetached();
    // Shutdown: every dialog goes, while its model still exists.
    void CloseAll();

    bool AboutOpen() const { return !m_about.isNull(); }
    CTarvelon_DlgProfile* ProfileDialog() const;
    CTarvelon_DlgUpdate* UpdateDialog() const;

private:
    QString Text(const char* key) const;

    Services m_services;
    QPointer<CAboutDlg> m_about;
    QPointer<CTarvelon_DlgProfile> m_profile;
    QPointer<CTarvelon_DlgUpdate> m_update;
    QPointer<CAutoSwitchDlg> m_autoSwitch;
};

} // namespace tarvelon::ui
