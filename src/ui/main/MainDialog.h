// The program's only top-level window: the skinned main dialog that spends
// most of its life hidden behind its notification-area icon. It is the view of
// the keyboard session and its models: it builds its controls from the control
// table, routes commands by id to the session, the grid, the lighting panel or
// its dialogs, and draws what the session reports. The application around it
// owns the process: the instance socket, the test queries and the shutdown.
#pragma once

#include "session/KeyboardSession.h"
#include "skin/BaseDialog.h"
#include "ui/main/MainWindowSkin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace tarvelon::platform {
class Prompt;
class QtColorDialogs;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::session {
class SessionModels;
}
namespace tarvelon::skin {
class CPngButton;
class Language;
} // namespace tarvelon::skin
namespace tarvelon::uikit {
class BusyIndicator;
class CTrayIcon;
} // namespace tarvelon::uikit

namespace tarvelon::ui {

class KeyGridView;
class LightingPanelView;
class WindowDialogs;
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
        skin::Language& language;
        platform::Prompt& prompt;
        platform::Shell& shell;
        session::KeyboardSession& session;
        session::SessionModels& models;
    };

    explicit CTarvelonDlg(Services services, QWidget* parent = nullptr);
    ~CTarvelonDlg() override;

    // The one dispatcher for window messages of every source. A message whose
    // tag is not its own does nothing and returns 0.
    int64_t Dispatch(uint32_t message, uint64_t wParam, int64_t lParam);
    void PostWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam);

    // Commands by control or menu id.
    void OnCommand(int id) override;

    // State, for the tests and the application's test queries.
    bool InitDone() const { return m_initDone; }
    int TrayIconId() const;
    bool BusyShown() const;
    // The menus and dialogs besides the key editor; null before the start.
    WindowDialogs* Dialogs() const { return m_dialogs; }
    CTarvelon_DlgComposite* KeyEditor() const;
    bool MarkMode() const;
    uikit::CTrayIcon* Tray() const { return m_tray.get(); }
    // The profile menu as it would be shown now (command 1009).
    std::unique_ptr<QMenu> BuildProfileMenu();

    // Actions.
    void OpenAction();
    void Apply();
    // Asks the application to end the program once no upload runs.
    void ExitCommand();
    // The application's shutdown: the window's dialogs close and its tray
    // icon goes; from then on it handles no message.
    void CloseForShutdown();

signals:
    // The user asked to end the program; the application runs the shutdown.
    void exitRequested();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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
    void LightingChanged() override;

    void DeferredInit();
    void OnTray(int64_t mouseMessage);
    void ShowProfileMenu();
    void RunMenuCommand(int command);
    // Runs now, or once the upload that makes the session busy has ended.
    void WhenIdle(std::function<void()> action);
    void ApplyLanguage();
    skin::CPngButton* Button(int id) const;
    QString LangText(const char* key) const;

    Services m_services;
    session::KeyboardSession& m_session;
    std::unique_ptr<uikit::CTrayIcon> m_tray;
    LightingPanelView* m_lighting = nullptr; // children of the window
    KeyGridView* m_grid = nullptr;
    WindowDialogs* m_dialogs = nullptr;
    // "other" of the colour buttons; made before the controls, which keep a pointer to it.
    std::unique_ptr<platform::QtColorDialogs> m_colorDialogs;
    MainSkinPictures m_pictures;
    uikit::BusyIndicator* m_busy = nullptr; // a child of the busy label
    std::string m_linkAddress;
    std::vector<std::function<void()>> m_afterBusy;

    bool m_initDone = false;
    bool m_shuttingDown = false;
};

} // namespace tarvelon::ui
