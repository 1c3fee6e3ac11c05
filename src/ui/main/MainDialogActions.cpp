// The main window's actions (tray, menus, Open, Apply, Exit and the ordered
// shutdown) and how it draws what the session reports.
#include "language/Language.h"
#include "platform/InstanceChannel.h"
#include "platform/NamedEvents.h"
#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "skin/PngButton.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/AboutDialog.h"
#include "ui/main/AutoSwitchDialog.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialog.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "ui/profile/ProfileDialog.h"
#include "uikit/TrayIcon.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTimerEvent>

namespace tarvelon::ui {

using namespace main_dialog;

namespace {

// Index in this table is the slot number: SelectedSlotChanged compares it with the slot, so the
// entries must stay in slot order (ID_PROFILE_2 at index 1 is slot 1).
constexpr int kProfileButtons[] = {ID_PROFILE_1, ID_PROFILE_2, ID_PROFILE_3};
constexpr int kReportRateButtons[] = {ID_REPORT_1, ID_REPORT_2, ID_REPORT_3, ID_REPORT_4};

} // namespace

// Both reactions end in OnCommand rather than in the actions themselves, so its checks for a
// running upload and for shutdown also hold for the tray. Other mouse messages are ignored.
void CTarvelonDlg::OnTray(int64_t mouseMessage)
{
    if (mouseMessage == kTrayRightButtonUp)
        ShowTrayMenu();
    else if (mouseMessage == kTrayLeftButtonDoubleClick)
        OnCommand(ID_TRAY_OPEN);
}

void CTarvelonDlg::ShowTrayMenu()
{
    // The menu lives on the stack until the chosen command has returned, so the action pointers
    // compared below stay valid.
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
    // exec() blocks until the menu closes and returns null when it is dismissed; null equals none
    // of the three actions, so nothing runs then.
    QAction* chosen = menu.exec(QCursor::pos());
    if (chosen == open)
        OnCommand(ID_TRAY_OPEN);
    else if (chosen == about)
        OnCommand(ID_TRAY_ABOUT);
    else if (chosen == exit)
        OnCommand(ID_TRAY_EXIT);
}

// Builds a fresh menu from the session's items at each call, so texts and check marks are current.
// The caller owns it; deleting it through the unique_ptr also takes it off the window's list of
// children.
std::unique_ptr<QMenu> CTarvelonDlg::BuildProfileMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    for (const session::ProfileMenuItem& item : m_session.Menu().Items()) {
        // Command 0 marks a separator in the item list, so it can't serve as the command of a real
        // entry.
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        // The command id travels in the action's data; ShowProfileMenu reads it back from there,
        // so an entry added without data would come out as command 0.
        action->setData(item.command);
        action->setCheckable(true);
        action->setChecked(item.checked);
    }
    if (m_services.autoSwitch) {
        menu->addSeparator();
        menu->addAction(LangText("AUTOSWITCH_MENU"))->setData(ID_AUTOSWITCH_DIALOG);
    }
    return menu;
}

void CTarvelonDlg::ShowProfileMenu()
{
    raise();
    activateWindow();
    std::unique_ptr<QMenu> menu = BuildProfileMenu();
    // A dismissed menu gives null and no command. The menu is still alive while OnCommand runs,
    // since it is released only at the end of this method.
    if (QAction* chosen = menu->exec(QCursor::pos()))
        OnCommand(chosen->data().toInt());
}

int CTarvelonDlg::TrayIconId() const
{
    return m_tray ? m_tray->IconId() : 0;
}

bool CTarvelonDlg::AboutOpen() const
{
    // The pointer clears itself when the dialog is destroyed, and the dialog is created with
    // WA_DeleteOnClose, so null means that no about box exists.
    return !m_about.isNull();
}

bool CTarvelonDlg::BusyShown() const
{
    QWidget* busy = Control(ID_BUSY);
    // isHidden() asks whether the indicator itself was hidden. isVisible() would also turn false
    // whenever the main window is hidden, even during an upload.
    return busy && !busy->isHidden();
}

// Shows the window if a keyboard is counted, otherwise a prompt. While the session is busy it
// calls itself again every 50 ms, so the device count is read only after the upload has ended.
void CTarvelonDlg::OpenAction()
{
    if (m_session.Busy()) {
        // After the upload: the window must not come up in the middle of it.
        QTimer::singleShot(50, this, [this] { OpenAction(); });
        return;
    }
    if (m_session.DeviceCount() > 0) {
        // The taskbar entry comes back with the window.
        setWindowFlag(Qt::Tool, false);
        setWindowFlag(Qt::Window, true);
        // Changing window flags hides a Qt window, so the show call must come after both of them.
        // showNormal() also brings back a minimized window.
        showNormal();
        raise();
        activateWindow();
        return;
    }
    m_services.prompt.Show(LangText("MAIN_NO_DEVICE_PROMPT").toStdString(), "", platform::PromptButtons::Ok);
}

void CTarvelonDlg::Apply()
{
    m_session.Commit();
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

// Ignoring the event stops Qt from closing the window, which is why hide() has to be called here
// explicitly.
void CTarvelonDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window hides it; only the Exit command ends the program.
    event->ignore();
    hide();
}

void CTarvelonDlg::paintEvent(QPaintEvent* event)
{
    skin::CBaseDialog::paintEvent(event);
#ifdef TARVELON_TEST_HOOKS
    // The start-up benchmark waits for this line: the window is on screen once the
    // first paint of it and its controls is done, so it is printed right after that pass.
    static bool announced = false;
    // The static flag limits the line to one per process, and the environment is no longer asked
    // once it has been printed.
    if (!announced && std::getenv("TARVELON_ANNOUNCE_SHOWN")) {
        announced = true;
        // A zero timer fires only after control is back in the event loop, thus after the current
        // paint pass, child controls included.
        QTimer::singleShot(0, [] {
            std::printf("shown\n");
            // Output to a pipe is usually buffered, so without the flush a waiting reader could
            // get the line much later.
            std::fflush(stdout);
        });
    }
#endif
}

// Ends the program once the session is idle, retrying every 50 ms until then. Several retries may
// be pending after repeated requests; the m_shuttingDown check lets only the first one through to
// the shutdown.
void CTarvelonDlg::ExitCommand()
{
    if (m_shuttingDown)
        return;
    if (m_session.Busy()) {
        QTimer::singleShot(50, this, [this] { ExitCommand(); });
        return;
    }
    hide();
    ShutdownSequence();
    // quit() only asks the event loop to end, so the shutdown steps have to be complete before it.
    QApplication::quit();
}

// Takes the window's parts down in a fixed order: dialogs, then what other instances can see, the
// tray icon, and last the session with its stores. ExitCommand calls it only while the session is
// idle and no shutdown has run.
void CTarvelonDlg::ShutdownSequence()
{
    // Open dialogs go first, while everything they use still exists.
    if (m_about)
        m_about->close();
    CloseChildDialogs();
    // From here a new start is a first instance again.
    if (m_services.closeMutex)
        m_services.closeMutex();
    if (m_namedEvents)
        m_namedEvents->Close();
    if (m_tray)
        m_tray->Remove();
    m_session.SetChangesPending(false);
    // From here on OnCommand and ExitCommand return at once, so late menu choices or pending exit
    // retries no longer reach the session.
    m_shuttingDown = true;
    if (m_instanceServer)
        m_instanceServer->Close();
    // No connection run or keyboard event may touch the stores once they are released.
    m_session.Stop();
    m_session.ReleaseStores();
}

// Sets the texts that depend on the language. It only overwrites them, so it can be repeated after
// each language change. Controls that don't exist are skipped.
void CTarvelonDlg::ApplyLanguage()
{
    const std::pair<int, const char*> tips[] = {{ID_HELP, "MAIN_HELP_PROMPT"},
                                                {ID_MINIMIZE, "MAIN_MINIMIZE_PROMPT"},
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
    // The lighting panel's labels name their text key in the control table, so a new label needs
    // only a table entry with lightText and no line here.
    for (const MainControl& c : MainControls())
        if (c.lightText)
            if (auto* label = qobject_cast<QLabel*>(Control(c.id)))
                label->setText(QString::fromStdString(m_services.language.Light(c.lightText)));
    // The window title and the profile manager's tip are built by the session, so they are fetched
    // again instead of being listed in the tables above.
    ProfileMenuChanged();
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
    // Closing deletes the dialog and thereby clears m_about; the next call then builds a new one
    // instead of raising a closed one.
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->show();
    m_about->Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());
}

void CTarvelonDlg::ShowAutoSwitch()
{
    // The service is optional and is dereferenced below, so the command does nothing without it.
    if (!m_services.autoSwitch)
        return;
    if (m_autoSwitchDlg) {
        m_autoSwitchDlg->raise();
        return; // one at a time
    }
    m_autoSwitchDlg = new CAutoSwitchDlg(*m_services.autoSwitch, m_services.language,
                                         m_services.programFolder / "Skins", this);
    m_autoSwitchDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_autoSwitchDlg->show();
}

// Sees key events before the watched control does; returning true swallows them. Only controls
// whose window is this one are affected, so dialogs with a window of their own keep Enter, Escape
// and undo.
bool CTarvelonDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            // Undo and redo of the key edits win over a number box's own undo;
            // both redo keys people know are taken.
            if (event->type() == QEvent::KeyPress) {
                // Tested on the press only, otherwise one keystroke would undo twice, once on
                // press and once on release.
                if (keyEvent->matches(QKeySequence::Undo)) {
                    m_session.Undo();
                    return true;
                }
                // The standard redo key differs between platforms, so Ctrl+Y is also compared
                // directly. That comparison is exact: Ctrl+Shift+Y doesn't match it.
                if (keyEvent->matches(QKeySequence::Redo) ||
                    keyEvent->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
                    m_session.Redo();
                    return true;
                }
            }
            // Enter and Escape never close the window.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
                return true;
            // The arrows would walk the mode list and change the lighting.
            const bool arrow =
                key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
            QWidget* modes = Control(ID_MODE_LIST);
            // Arrows are swallowed only while the mode list has the focus, so they go on working
            // in number boxes and other controls.
            if (arrow && modes && modes->hasFocus())
                return true;
        }
    }
    return skin::CBaseDialog::eventFilter(watched, event);
}

void CTarvelonDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The window menu of a frameless window: its one item is the about box.
    QMenu menu(this);
    QAction* item = menu.addAction(QStringLiteral("&About..."));
    if (menu.exec(event->globalPos()) == item)
        OnCommand(ID_SYSTEM_ABOUT);
}

void CTarvelonDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_busyTimer) {
        if (auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY)); busy && !m_busyFrames.empty()) {
            // Wraps to the first picture after the last: with 8 frames, 7 is followed by (7 + 1) %
            // 8 = 0. The check for an empty list above also prevents a division by zero.
            m_busyFrame = (m_busyFrame + 1) % static_cast<int>(m_busyFrames.size());
            busy->setPixmap(m_busyFrames[static_cast<std::size_t>(m_busyFrame)]);
        }
        return;
    }
    skin::CBaseDialog::timerEvent(event);
}

// --- what the session reports ---

void CTarvelonDlg::GridChanged()
{
    RefreshGrid();
}

void CTarvelonDlg::ApplyEnabledChanged(bool enabled)
{
    if (QWidget* apply = Control(ID_APPLY))
        apply->setEnabled(enabled);
}

void CTarvelonDlg::ProfileMenuChanged()
{
    setWindowTitle(QString::fromStdString(m_session.WindowText()));
    if (skin::CPngButton* manager = Button(ID_PROFILE_MANAGER))
        manager->SetToolTipText(QString::fromStdString(m_session.ProfileTip()));
}

void CTarvelonDlg::SelectedSlotChanged(int slot)
{
    // Lights the button of the given slot and turns the others off: slot 1 gives off, on, off. A
    // slot outside 0 to 2 leaves all three off.
    for (int i = 0; i < 3; ++i)
        if (skin::CPngButton* b = Button(kProfileButtons[i]))
            b->SetOnState(i == slot);
}

void CTarvelonDlg::BankChanged(int bank)
{
    if (skin::CPngButton* indicator = Button(ID_LOCK_BANK))
        indicator->SetPairSelected(bank != 0);
    // The G keys now show the other bank's records and captions.
    RefreshGrid();
}

void CTarvelonDlg::TrayIconChanged(int iconId)
{
    if (!m_tray)
        return;
    // Any id other than the two named ones gets icon128.png, so a new icon id needs its own case
    // here.
    const char* file = iconId == session::kIconConnected   ? "icon141.png"
                       : iconId == session::kIconIndicator ? "icon142.png"
                                                           : "icon128.png";
    m_tray->SetIcon(iconId,
                    QIcon(QString::fromStdString((m_services.programFolder / "Skins" / file).string())));
}

void CTarvelonDlg::OpenRequested()
{
    // The first sight of the keyboard is the "OPEN" message of a start.
    Dispatch(UM_OPEN, TAG_OPEN, 0);
}

void CTarvelonDlg::HideRequested()
{
    hide();
}

// Closes the about box, the profile dialog and the key editor, then resets the focus. It ends on
// the first profile button; the mode list holds it only in between.
void CTarvelonDlg::Detached()
{
    if (m_about)
        m_about->close();
    if (m_profileDlg)
        m_profileDlg->reject();
    if (m_compositeDlg)
        m_compositeDlg->CancelIfOpen();
    if (QWidget* modes = Control(ID_MODE_LIST))
        modes->setFocus();
    if (QWidget* first = Control(ID_PROFILE_1))
        first->setFocus();
}

// Starts the animation at once but ends it with a delay. The timer id doubles as the running mark:
// 0 means that no busy timer exists.
void CTarvelonDlg::BusyChanged(bool busy)
{
    auto* indicator = qobject_cast<QLabel*>(Control(ID_BUSY));
    if (!indicator)
        return;
    if (busy) {
        m_busyFrame = 0;
        if (!m_busyFrames.empty())
            indicator->setPixmap(m_busyFrames.front());
        indicator->show();
        indicator->raise();
        // A new upload can begin before the delayed hide has run, with the old timer still
        // ticking. Starting another would overwrite its id, and the old one could no longer be
        // stopped.
        if (m_busyTimer == 0)
            m_busyTimer = startTimer(kTimerBusyPeriodMs);
        return;
    }
    // The indicator stays a moment so that it is seen even when nothing was sent.
    QTimer::singleShot(100, this, [this] {
        // An upload that ends and is followed by another 60 ms later is busy again when this fires
        // at 100 ms, so the indicator must stay; the later end schedules its own hide.
        if (m_session.Busy())
            return;
        if (m_busyTimer != 0) {
            killTimer(m_busyTimer);
            m_busyTimer = 0;
        }
        if (QWidget* shown = Control(ID_BUSY))
            shown->hide();
    });
}

// Shows the first report rate as chosen and the others as off. Only the button faces change;
// nothing is sent to the session.
void CTarvelonDlg::ReportRateFacesReset()
{
    for (int id : kReportRateButtons)
        if (skin::CPngButton* b = Button(id))
            b->SetOnState(id == ID_REPORT_1);
}

} // namespace tarvelon::ui
