// The main window's actions: tray, Open, Apply, Exit and the ordered shutdown,
// and what other threads tell it.
#include "platform/NamedEvents.h"
#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "skin/Language.h"
#include "skin/PngButton.h"
#include "ui/main/AboutDialog.h"
#include "ui/main/GridButtons.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDataPort.h"
#include "ui/main/MainDialog.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "uikit/TrayIcon.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

namespace tarvelon::ui {

using namespace main_dialog;

void CTarvelonDlg::OnTray(int64_t mouseMessage)
{
    constexpr int64_t kRightButtonUp = 0x0205;
    constexpr int64_t kLeftButtonDoubleClick = 0x0203;
    if (mouseMessage == kRightButtonUp)
        ShowTrayMenu();
    else if (mouseMessage == kLeftButtonDoubleClick)
        OnCommand(ID_TRAY_OPEN);
}

void CTarvelonDlg::ShowTrayMenu()
{
    QMenu menu;
    QAction* open = menu.addAction(LangText("MENU_11"));
    QAction* about = menu.addAction(LangText("MENU_22"));
    menu.addSeparator();
    QAction* exit = menu.addAction(LangText("MENU_33"));
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold); // the default item
    menu.setDefaultAction(open);
    activateWindow();
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == open)
        OnCommand(ID_TRAY_OPEN);
    else if (chosen == about)
        OnCommand(ID_TRAY_ABOUT);
    else if (chosen == exit)
        OnCommand(ID_TRAY_EXIT);
}

void CTarvelonDlg::SetTrayIcon(int iconId)
{
    if (!m_tray)
        return;
    const char* file = iconId == kIconConnected   ? "icon141.png"
                       : iconId == kIconIndicator ? "icon142.png"
                                                  : "icon128.png";
    m_tray->SetIcon(iconId,
                    QIcon(QString::fromStdString((m_services.programFolder / "Skins" / file).string())));
}

int CTarvelonDlg::TrayIconId() const
{
    return m_tray ? m_tray->IconId() : 0;
}

bool CTarvelonDlg::InitDone() const
{
    return m_initDone.load();
}

bool CTarvelonDlg::AboutOpen() const
{
    return !m_about.isNull();
}

bool CTarvelonDlg::BusyShown() const
{
    QWidget* busy = Control(ID_BUSY);
    return busy && !busy->isHidden();
}

void CTarvelonDlg::SetChangesPending(bool pending)
{
    m_changesPending = pending;
    if (QWidget* apply = Control(ID_APPLY))
        apply->setEnabled(pending);
}

void CTarvelonDlg::OpenAction()
{
    if (m_monitor && m_monitor->DeviceCount() > 0) {
        // The taskbar entry comes back with the window.
        setWindowFlag(Qt::Tool, false);
        setWindowFlag(Qt::Window, true);
        showNormal();
        raise();
        activateWindow();
        return;
    }
    m_services.prompt.Show(LangText("MAIN_NO_DEVICE_PROMPT").toStdString(), "", platform::PromptButtons::Ok);
}

void CTarvelonDlg::StartBusy()
{
    auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY));
    if (!busy)
        return;
    m_busyFrame = 0;
    if (!m_busyFrames.empty())
        busy->setPixmap(m_busyFrames.front());
    busy->show();
    busy->raise();
    if (m_busyTimer == 0)
        m_busyTimer = startTimer(kTimerBusyPeriodMs);
}

void CTarvelonDlg::StopBusy()
{
    if (m_busyTimer != 0) {
        killTimer(m_busyTimer);
        m_busyTimer = 0;
    }
    if (QWidget* busy = Control(ID_BUSY))
        busy->hide();
}

void CTarvelonDlg::Apply()
{
    if (m_applying)
        return;
    m_applying = true;
    StartBusy();
    if (m_changesPending) {
        // The upload runs beside the window so that the busy frames keep turning;
        // commands wait until it is done.
        bool committed = false;
        QEventLoop loop;
        std::thread worker([this, &committed, &loop] {
            committed = m_services.data.Commit();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker.join();
        if (committed)
            SetChangesPending(false);
    }
    // The indicator stays a moment so that it is seen even when nothing was sent.
    QTimer::singleShot(100, this, [this] {
        StopBusy();
        m_applying = false;
    });
}

void CTarvelonDlg::OnOK()
{
    Apply();
    hide();
}

void CTarvelonDlg::OnCancel()
{
    hide();
}

void CTarvelonDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window hides it; only the Exit command ends the program.
    event->ignore();
    hide();
}

#ifdef TARVELON_TEST_HOOKS
void CTarvelonDlg::paintEvent(QPaintEvent* event)
{
    skin::CBaseDialog::paintEvent(event);
    // The start-up benchmark waits for this line: the window is on screen once the
    // first paint of it and its controls is done, so it is printed right after that pass.
    static bool announced = false;
    if (!announced && std::getenv("TARVELON_ANNOUNCE_SHOWN")) {
        announced = true;
        QTimer::singleShot(0, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
    }
}
#endif

void CTarvelonDlg::ExitCommand()
{
    if (m_shuttingDown)
        return;
    if (m_applying) {
        QTimer::singleShot(50, this, [this] { ExitCommand(); });
        return;
    }
    hide();
    ShutdownSequence();
    QApplication::quit();
}

void CTarvelonDlg::ShutdownSequence()
{
    // 1: open dialogs first.
    if (m_about)
        m_about->close();
    // 2-3: the instance mutex and the named events.
    if (m_services.closeMutex)
        m_services.closeMutex();
    if (m_namedEvents)
        m_namedEvents->Close();
    // 4: the icon; nothing left to apply.
    if (m_tray)
        m_tray->Remove();
    SetChangesPending(false);
    m_shuttingDown = true;
    if (m_instanceServer)
        m_instanceServer->Close();
    // The connection runs and the link stop before the stores go, so no worker touches them.
    if (m_monitor) {
        m_monitor->Stop();
    }
    if (m_link)
        m_link->Stop();
    // 5-6: the stores, each under its lock.
    m_services.data.ReleaseStores();
}

void CTarvelonDlg::Detached()
{
    if (m_about)
        m_about->close();
    if (QWidget* modes = Control(ID_MODE_LIST))
        modes->setFocus();
    if (QWidget* first = Control(ID_PROFILE_1))
        first->setFocus();
}

void CTarvelonDlg::ApplyLanguage()
{
    const std::pair<int, const char*> tips[] = {{ID_MINIMIZE, "MAIN_MINIMIZE_PROMPT"},
                                                {ID_BUTTON_MENU, "MAIN_MENU_PROMPT"},
                                                {ID_CLOSE, "MAIN_CLOSE_PROMPT"}};
    for (const auto& [id, key] : tips)
        if (skin::CPngButton* b = Button(id))
            b->SetToolTipText(LangText(key));
    const std::pair<int, const char*> labels[] = {{ID_PROFILE_1, "PROFILE_1"},
                                                  {ID_PROFILE_2, "PROFILE_2"},
                                                  {ID_PROFILE_3, "PROFILE_3"},
                                                  {ID_MACRO_EDIT, "PROFILE_MACRO"},
                                                  {ID_PROFILE_DEFAULT, "PROFILE_DEFAULT"},
                                                  {IDOK, "PROFILE_OK"},
                                                  {IDCANCEL, "PROFILE_CANCLE"},
                                                  {ID_APPLY, "PROFILE_APPLY"}};
    for (const auto& [id, key] : labels)
        if (skin::CPngButton* b = Button(id))
            b->setText(LangText(key));
}

void CTarvelonDlg::RunHelp()
{
    m_services.shell.Open("index.html", "", m_services.helpFolder.string(), true);
}

void CTarvelonDlg::ShowAbout()
{
    if (m_about) {
        m_about->raise();
        return; // one at a time
    }
    m_about = new CAboutDlg(
        m_linkAddress, m_services.language, m_services.shell, [this] { RunHelp(); }, this);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->show();
    m_about->Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());
}

bool CTarvelonDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter and Escape never close the window.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
                return true;
            // The arrows would walk the mode list and change the lighting.
            const bool arrow =
                key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
            QWidget* modes = Control(ID_MODE_LIST);
            if (arrow && modes && modes->hasFocus())
                return true;
        }
    }
    return skin::CBaseDialog::eventFilter(watched, event);
}

void CTarvelonDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The window menu of a frameless window: its one item is the about box.
    const QString about = QStringLiteral("&About...");
    QMenu menu(this);
    QAction* item = menu.addAction(about);
    if (menu.exec(event->globalPos()) == item)
        OnCommand(ID_SYSTEM_ABOUT);
}

void CTarvelonDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_busyTimer) {
        if (auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY)); busy && !m_busyFrames.empty()) {
            m_busyFrame = (m_busyFrame + 1) % static_cast<int>(m_busyFrames.size());
            busy->setPixmap(m_busyFrames[static_cast<std::size_t>(m_busyFrame)]);
        }
        return;
    }
    if (event->timerId() == m_deviceChangedTimer) {
        killTimer(m_deviceChangedTimer);
        m_deviceChangedTimer = 0;
        if (m_services.deviceSettingsChanged)
            m_services.deviceSettingsChanged();
        return;
    }
    skin::CBaseDialog::timerEvent(event);
}

// --- the transport's thread ---

void CTarvelonDlg::OnBankToggle()
{
    // Posted: the transport's thread must not wait for the window, which may
    // itself be waiting for a reply on that thread.
    PostWindowMessage(UM_BANK, TAG_DEL, 0);
}

void CTarvelonDlg::OnSettingsChanged()
{
    // TIMER_DEVICE_CHANGED, due at once, on the window's thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_deviceChangedTimer == 0)
                m_deviceChangedTimer = startTimer(0);
        },
        Qt::QueuedConnection);
}

void CTarvelonDlg::OnIndicator(bool on)
{
    QPointer<CTarvelonDlg> self(this);
    std::atomic<bool>* switching = &m_indicatorSwitching;
    const int connection = m_connectionIcon.load();
    std::thread([self, switching, on, connection] {
        using namespace std::chrono_literals;
        bool expected = false;
        while (!switching->compare_exchange_weak(expected, true)) {
            expected = false;
            std::this_thread::sleep_for(1ms);
        }
        if (self)
            QMetaObject::invokeMethod(self.data(), [self, on, connection] {
                if (self)
                    self->SetTrayIcon(on ? kIconIndicator : connection);
            });
        std::this_thread::sleep_for(1ms);
        switching->store(false);
    }).detach();
}

void CTarvelonDlg::OnKeyboardCountChanged(int count)
{
    if (m_monitor)
        m_monitor->OnKeyboardCount(count);
}

// --- the connection monitor's thread ---

void CTarvelonDlg::SendDetached()
{
    SendWindowMessage(UM_DETACHED, 0, 0);
}

void CTarvelonDlg::SendProfile()
{
    SendWindowMessage(UM_PROFILE, TAG_PROF, 0);
}

void CTarvelonDlg::PostOpen()
{
    PostWindowMessage(UM_OPEN, TAG_OPEN, 0);
}

void CTarvelonDlg::HideWindow()
{
    QMetaObject::invokeMethod(
        this, [this] { hide(); }, Qt::QueuedConnection);
}

void CTarvelonDlg::SetConnectionIcon(int iconId)
{
    m_connectionIcon.store(iconId);
    QMetaObject::invokeMethod(
        this, [this, iconId] { SetTrayIcon(iconId); }, Qt::QueuedConnection);
}

} // namespace tarvelon::ui
