// The program's only top-level window: the skinned main dialog that spends
// most of its life hidden behind its notification-area icon. It starts the
// device link, routes every window message of the program and performs the
// ordered shutdown.
#pragma once

#include "device/DeviceLink.h"
#include "device/LinkEvents.h"
#include "platform/InstanceChannel.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "skin/SkinSurfaces.h"
#include "ui/main/ConnectionMonitor.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QPointer>

class QLabel;
class QTimer;

namespace tarvelon::platform {
class NamedEventSet;
class Prompt;
class Shell;
} // namespace tarvelon::platform
namespace tarvelon::skin {
class CPngButton;
class Language;
} // namespace tarvelon::skin
namespace tarvelon::uikit {
class CTrayIcon;
}

namespace tarvelon::ui {

class CAboutDlg;
class MainDataPort;

class CTarvelonDlg : public skin::CBaseDialog, public device::LinkEvents, public ConnectionMonitor::Window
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
        MainDataPort& data;               // the profile store as this window needs it
        std::function<void()> closeMutex; // the instance mutex, closed at shutdown
        std::atomic<bool>& startHidden;
        // The keyboard changed its settings by itself: the lighting panel re-reads them.
        std::function<void()> deviceSettingsChanged;
        // Binds the transport; empty: libUsbBridge.so from the program folder.
        std::function<device::BindResult()> bindTransport;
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
    bool ChangesPending() const { return m_changesPending; }
    bool InitDone() const;
    int TrayIconId() const;
    bool AboutOpen() const;
    bool BusyShown() const;
    device::DeviceLink* Link() const { return m_link.get(); }
    ConnectionMonitor* Monitor() const { return m_monitor.get(); }
    uikit::CTrayIcon* Tray() const { return m_tray.get(); }

    // Unapplied edits exist: always the enabled state of the Apply button.
    void SetChangesPending(bool pending);

    // Actions.
    void OpenAction();
    void Apply();
    void ExitCommand();
    void RunHelp();
    void ShowAbout();

    // device::LinkEvents (on the transport's thread).
    void OnBankToggle() override;
    void OnSettingsChanged() override;
    void OnIndicator(bool on) override;
    void OnKeyboardCountChanged(int count) override;

    // ConnectionMonitor::Window (on the monitor's thread).
    void SendDetached() override;
    void SendProfile() override;
    void PostOpen() override;
    void HideWindow() override;
    void SetConnectionIcon(int iconId) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
#ifdef TARVELON_TEST_HOOKS
    void paintEvent(QPaintEvent* event) override;
#endif

private:
    void EndStart(const std::string& why);
    void CreateControls();
    void SkinControls();
    void DeferredInit();
    void OnTray(int64_t mouseMessage);
    void ShowTrayMenu();
    void SetTrayIcon(int iconId);
    void ShutdownSequence();
    void Detached();
    void ApplyLanguage();
    void StartBusy();
    void StopBusy();
    void OpenWeb(int id);
    skin::CPngButton* Button(int id) const;
    QString LangText(const char* key) const;

    Services m_services;
    std::unique_ptr<device::DeviceLink> m_link;
    std::unique_ptr<ConnectionMonitor> m_monitor;
    std::unique_ptr<uikit::CTrayIcon> m_tray;
    std::unique_ptr<platform::InstanceServer> m_instanceServer;
    std::unique_ptr<platform::NamedEventSet> m_namedEvents;
    QPointer<CAboutDlg> m_about;

    skin::FaceSurfaces m_faces;
    skin::Surface m_arrowSprite;
    skin::Surface m_colour0;
    skin::Surface m_colour1;
    std::future<void> m_facesDrawn; // waited for when the window goes
    std::vector<QPixmap> m_busyFrames;
    int m_busyFrame = 0;
    int m_busyTimer = 0;
    int m_deviceChangedTimer = 0;
    std::string m_linkAddress;

    bool m_changesPending = false;
    std::atomic<bool> m_initDone{false};
    std::atomic<int> m_connectionIcon{kIconNoKeyboard};
    std::atomic<bool> m_indicatorSwitching{false};
    int m_nonClientPaints = 0;
    bool m_shuttingDown = false;
    bool m_applying = false;
};

} // namespace tarvelon::ui
