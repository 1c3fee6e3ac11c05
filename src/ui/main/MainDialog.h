// The program's only top-level window: the skinned main dialog that spends
// most of its life hidden behind its notification-area icon. It is the view of
// the keyboard session: it builds its controls from the control table, routes
// commands by id to the session or to its dialogs, and draws what the session
// reports.
#pragma once

#include "session/KeyboardSession.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "skin/SkinSurfaces.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPixmap>
#include <QPointer>

class QMenu;

namespace tarvelon::platform {
class AppProfile;
class FileDialogs;
class InstanceServer;
class RegistryStore;
class NamedEventSet;
class Prompt;
class QtColorDialogs;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::session {
class AutoSwitch;
}
namespace tarvelon::skin {
class CPngButton;
} // namespace tarvelon::skin
namespace tarvelon::language {
class Language;
} // namespace tarvelon::language
namespace tarvelon::uikit {
class CTrayIcon;
}
namespace tarvelon::session {
class CompositeEditor;
class MacroEditor;
class ProfileManagerModel;
class UpdateModel;
struct GridTarget;
} // namespace tarvelon::session
namespace tarvelon::platform {
class ManualClock;
}

namespace tarvelon::ui {

class CAboutDlg;
class LightingPanelView;
class CTarvelon_DlgProfile;
class CTarvelon_DlgUpdate;
class CAutoSwitchDlg;
class CTarvelon_DlgComposite;

class CTarvelonDlg : public skin::CBaseDialog, private session::SessionView
{
    Q_OBJECT
public:
    struct Services
    {
        std::filesystem::path programFolder;
        std::filesystem::path helpFolder;
        std::filesystem::path skinFile; // Skins/Main.ini
        language::Language& language;
        platform::Prompt& prompt;
        platform::Shell& shell;
        session::KeyboardSession& session;
        std::function<void()> closeMutex; // the instance mutex, closed at shutdown
        // Null: the desktop's file dialogs, the profile section of the default registry file.
        platform::FileDialogs* fileDialogs = nullptr;
        platform::AppProfile* appProfile = nullptr;
        session::AutoSwitch* autoSwitch = nullptr; // its dialog's model; null: no menu entry
    };

    explicit CTarvelonDlg(Services services, QWidget* parent = nullptr);
    ~CTarvelonDlg() override;

    // The one dispatcher for window messages of every source. A message whose
    // tag is not its own does nothing and returns 0.
    int64_t Dispatch(uint32_t message, uint64_t wParam, int64_t lParam);
    // From any thread: handled on the window's thread; a sender waits for the result.
    int64_t SendWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    void PostWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // Commands by control or menu id.
    void OnCommand(int id) override;

    // State, for the tests and the instance socket's test queries.
    bool InitDone() const { return m_initDone; }
    int TrayIconId() const;
    bool AboutOpen() const;
    bool BusyShown() const;
    CTarvelon_DlgProfile* ProfileDialog() const;
    CTarvelon_DlgUpdate* UpdateDialog() const;
    CTarvelon_DlgComposite* KeyEditor() const;
    bool MarkMode() const { return m_markMode; }
    uikit::CTrayIcon* Tray() const { return m_tray.get(); }
    // The profile menu as it would be shown now (command 1009).
    std::unique_ptr<QMenu> BuildProfileMenu();

    // Actions.
    void OpenAction();
    void Apply();
    void ExitCommand();
    void RunHelp();
    void ShowAbout();
    void OpenProfileManager();
    void OpenUpdateDialog();
    void ShowAutoSwitch();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // session::SessionView
    void GridChanged() override;
    void ApplyEnabledChanged(bool enabled) override;
    void ProfileMenuChanged() override;
    void SelectedSlotChanged(int slot) override;
    void BankChanged(int bank) override;
    void TrayIconChanged(int iconId) override;
    void OpenRequested() override;
    void HideRequested() override;
    void Detached() override;
    void BusyChanged(bool busy) override;
    void ReportRateFacesReset() override;

    // Answers the test builds' state queries over the instance socket.
    int64_t TestQuery(int64_t what);
    // 0 without an open message box, 1 for an OK box, 2 for a Yes/No box.
    int64_t OpenMessageBoxKind() const;
    // The window that takes input now: a modal window, else the main window when it is
    // shown; null under a popup menu.
    QWidget* FrontWindow() const;
    // The controls of the window that takes input now, with their ids (see kQueryFrontControlCount).
    std::vector<std::pair<int, QWidget*>> FrontControls() const;
    [[noreturn]] void EndStart(const std::string& why);
    void CreateControls();
    void SkinControls();
    void DeferredInit();
    void OnTray(int64_t mouseMessage);
    // Changes another program made reach the session once the window is free
    // (not during an Apply); several notices in a row make one re-read.
    void FollowOutsideChanges(unsigned changes);
    void ShowTrayMenu();
    void ShowProfileMenu();
    void ShowButtonMenu();
    // The profile manager and the update flow, created with the window (MainDialogChildren.cpp).
    void CreateChildModels();
    // After the Open action of UM_OPEN: offers the shipped package to older firmware.
    void CheckFirmwareVersion();
    void RunButtonMenuCommand(int command);
    // Closes the profile manager and the update dialog while their models exist.
    void CloseChildDialogs();
    void ShutdownSequence();
    // The key grid (MainDialogGrid.cpp).
    void RefreshGrid();
    void SetupGridCaptions();
    // Handles a click of a grid button; false for other ids.
    bool RouteGridCommand(int id);
    void OnGridButton(int id);
    void ToggleMarkMode();
    // The key-group flip from the settings: which keys the grid offers, the arrows' direction.
    void ApplyFlip();
    void ToggleFlipSetting();
    void OpenKeyEditor(const session::GridTarget& target);
    void ApplyLanguage();
    void OpenWeb(int id);
    skin::CPngButton* Button(int id) const;
    QString LangText(const char* key) const;

    Services m_services;
    session::KeyboardSession& m_session;
    std::unique_ptr<uikit::CTrayIcon> m_tray;
    std::unique_ptr<platform::InstanceServer> m_instanceServer;
    std::unique_ptr<platform::NamedEventSet> m_namedEvents;
    QPointer<CAboutDlg> m_about;
    LightingPanelView* m_lighting = nullptr; // a child of the window
    // "other" of the colour buttons; made before the controls, which keep a pointer to it.
    std::unique_ptr<platform::QtColorDialogs> m_colorDialogs;
    std::unique_ptr<platform::FileDialogs> m_ownFileDialogs;
    platform::FileDialogs* m_fileDialogs = nullptr; // the services' or our own
    std::unique_ptr<platform::RegistryStore> m_ownRegistry;
    std::unique_ptr<platform::AppProfile> m_ownAppProfile;
    platform::AppProfile* m_appProfile = nullptr; // the services' or our own
    std::unique_ptr<session::ProfileManagerModel> m_profileManager;
    std::unique_ptr<session::UpdateModel> m_update;
    QPointer<CTarvelon_DlgProfile> m_profileDlg;
    QPointer<CTarvelon_DlgUpdate> m_updateDlg;
    QPointer<CAutoSwitchDlg> m_autoSwitchDlg;
    // The key editor's models live as long as the window; the dialog only while it runs.
    std::unique_ptr<platform::ManualClock> m_inputClock;
    std::unique_ptr<session::MacroEditor> m_macroEditor;
    std::unique_ptr<session::CompositeEditor> m_compositeModel;
    QPointer<CTarvelon_DlgComposite> m_compositeDlg;
    bool m_markMode = false;
    int m_editedButton = 0; // the grid button the editor is open for

    skin::FaceSurfaces m_faces;
    skin::Surface m_arrowSprite;
    skin::Surface m_colour0;
    skin::Surface m_colour1;
    std::future<void> m_facesDrawn; // waited for when the window goes
    std::vector<QPixmap> m_busyFrames;
    int m_busyFrame = 0;
    int m_busyTimer = 0;
    std::string m_linkAddress;

    bool m_initDone = false;
    bool m_shuttingDown = false;
    unsigned m_outsideChanges = 0;
    bool m_outsideQueued = false;
};

} // namespace tarvelon::ui
