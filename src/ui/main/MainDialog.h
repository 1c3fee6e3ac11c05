// The program's only top-level window: the skinned main dialog that spends
// most of its life hidden behind its notification-area icon. It is the view of
// the keyboard session and its models: it builds its controls from the control
// table and its part views (the key grid, the lighting panel, the menus and
// dialogs, the tray icon, what the session reports), and routes messages and
// commands by id to them. The application owns the process around it.
#pragma once

#include "skin/BaseDialog.h"
#include "ui/main/MainWindowSkin.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace tarvelon::openrgb {
class ServerControl;
}
namespace tarvelon::platform {
class ColorDialogs;
class Prompt;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::session {
class KeyboardSession;
class SessionModels;
} // namespace tarvelon::session
namespace tarvelon::language {
class Language;
}
namespace tarvelon::uikit {
class CTrayIcon;
}

namespace tarvelon::ui {

class CTarvelon_DlgComposite;
class KeyGridView;
class LightingPanelView;
class SessionPainter;
class TrayView;
class WindowDialogs;

class CTarvelonDlg : public skin::CBaseDialog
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
        platform::ColorDialogs& colours;
        session::KeyboardSession& session;
        session::SessionModels& models;
        // The OpenRGB server's switch and state; null: not offered.
        openrgb::ServerControl* openRgb = nullptr;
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
    uikit::CTrayIcon* Tray() const;
    bool BusyShown() const;
    bool MarkMode() const;
    WindowDialogs* Dialogs() const { return m_dialogs; } // null before the start
    CTarvelon_DlgComposite* KeyEditor() const;

    void OpenAction();
    // Asks the application to end the program once no upload runs.
    void ExitCommand();
    // The application's shutdown: the dialogs close and the tray icon goes;
    // from then on the window handles no message.
    void CloseForShutdown();

signals:
    // The user asked to end the program; the application runs the shutdown.
    void exitRequested();

protected:
    bool OnInitDialog() override;
    int TabPanel(const QWidget& control) const override;
    void OnOK() override;
    void OnCancel() override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateViews();
    // Runs call once the window, just shown, has painted its first frame; at
    // once when it is not waiting for one. The firmware check after Open may
    // wait for the keyboard, and must not keep a mapped window blank meanwhile.
    void WhenPainted(std::function<void()> call);
    void RunAfterPaint();
    void DeferredInit();
    QString LangText(const char* key) const;

    Services m_services;
    session::KeyboardSession& m_session;
    MainSkinPictures m_pictures;
    // The part views; the QObjects among them are children of the window.
    LightingPanelView* m_lighting = nullptr;
    KeyGridView* m_grid = nullptr;
    WindowDialogs* m_dialogs = nullptr;
    std::unique_ptr<TrayView> m_tray;
    std::unique_ptr<SessionPainter> m_painter;
    bool m_initDone = false;
    bool m_shuttingDown = false;
    bool m_paintedSinceShown = false;
    std::function<void()> m_afterPaint;
};

} // namespace tarvelon::ui
