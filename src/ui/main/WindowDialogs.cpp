/*
 * Builds the main window's menus, runs the commands chosen from them and owns the dialogs those
 * commands open. A menu only returns the number stored in its chosen item; OnCommand() is where
 * that number takes effect. The dialogs are held by QPointer, which turns null when a dialog is
 * deleted, so a non-null pointer means raise the open one instead of making another. The texts are
 * read from the language service each time a menu is built.
 */
#include "ui/main/WindowDialogs.h"

#include "language/Language.h"
#include "language/TextFormat.h"
#include "openrgb/ServerControl.h"
#include "platform/ShellOpen.h"
#include "session/BackupFlow.h"
#include "session/FirmwareUpdate.h"
#include "session/KeyboardSession.h"
#include "session/SessionModels.h"
#include "ui/DialogNames.h"
#include "ui/main/AboutDialog.h"
#include "ui/main/AutoSwitchDialog.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "ui/profile/ProfileDialog.h"
#include "ui/update/UpdateDialog.h"

#include <tuple>

#include <QCursor>
#include <QMenu>

namespace tarvelon::ui {

namespace {

// A closed dialog is forgotten at once, so that the next command opens a new
// one, and deleted once its signal has returned.
template <typename Dialog>
void ForgetWhenFinished(QPointer<Dialog>& pointer)
{
    // The connection keeps a reference to the QPointer itself, so this must be given a member that
    // outlives the dialog, not a local copy. The comparison inside leaves the pointer alone if it
    // already holds a newer dialog.
    Dialog* dialog = pointer.data();
    QObject::connect(dialog, &QDialog::finished, dialog, [&pointer, dialog] {
        if (pointer == dialog)
            pointer.clear();
        dialog->deleteLater();
    });
}

int Chosen(QMenu& menu)
{
    // exec() waits until the menu closes and gives null when nothing was picked. An item without a
    // number also yields 0, so 0 can't serve as a command.
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

} // namespace

// The window becomes the Qt parent and deletes this object with itself. The base class is
// initialised first, so services is still whole when its window is read.
WindowDialogs::WindowDialogs(Services services) : QObject(&services.window), m_services(std::move(services))
{}

QString WindowDialogs::Text(const char* key) const
{
    return QString::fromStdString(m_services.language.Text(key));
}

int WindowDialogs::TrayMenu()
{
    QMenu menu;
    QAction* open = menu.addAction(Text("MENU_11"));
    open->setData(static_cast<int>(ID_TRAY_OPEN));
    menu.addAction(Text("MENU_22"))->setData(static_cast<int>(ID_TRAY_ABOUT));
    AddOpenRgbItem(menu);
    menu.addSeparator();
    menu.addAction(Text("MENU_33"))->setData(static_cast<int>(ID_TRAY_EXIT));
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold); // the default item
    menu.setDefaultAction(open);
    return Chosen(menu);
}

void WindowDialogs::AddOpenRgbItem(QMenu& menu)
{
    if (!m_services.openRgb)
        return;
    // Read at each showing, so the port in the text and the tick match the server's present
    // setting.
    const openrgb::ServerSetting setting = m_services.openRgb->Setting();
    QAction* serve = menu.addAction(QString::fromStdString(language::FormatText(
        m_services.language.Text("OPENRGB_MENU"), static_cast<long long>(setting.port))));
    serve->setData(static_cast<int>(ID_OPENRGB_SERVE));
    serve->setCheckable(true);
    serve->setChecked(setting.serve);
}

int WindowDialogs::ButtonMenu()
{
    // Relabelled at every showing: the language may have changed.
    // The menu takes the skin's popup colours like every other popup of the program.
    QMenu menu(&m_services.window);
    for (const session::ButtonMenuItem& item : session::ButtonMenuItems(m_services.language))
        menu.addAction(QString::fromStdString(item.text))->setData(item.command);
    // The profile menu that also carries it is not on screen by default: offer it here too.
    if (m_services.models.SwitchingAvailable()) {
        menu.addSeparator();
        menu.addAction(Text("AUTOSWITCH_MENU"))->setData(static_cast<int>(ID_AUTOSWITCH_DIALOG));
    }
    // What the screen lock does to the lighting, the setting checked.
    QMenu* lock = menu.addMenu(Text("LOCK_LIGHTING_MENU"));
    const lighting::LockLighting setting = m_services.models.LockLightingSetting();
    for (const auto& [id, key, choice] :
         {std::tuple{ID_LOCK_LIGHTING_DIM, "LOCK_LIGHTING_DIM", lighting::LockLighting::Dim},
          std::tuple{ID_LOCK_LIGHTING_OFF, "LOCK_LIGHTING_OFF", lighting::LockLighting::Off},
          std::tuple{ID_LOCK_LIGHTING_LEAVE, "LOCK_LIGHTING_LEAVE", lighting::LockLighting::Leave}}) {
        QAction* action = lock->addAction(Text(key));
        action->setData(static_cast<int>(id));
        action->setCheckable(true);
        // Only the item equal to the setting is ticked: with Off set, the second one. The tick is
        // just for show, as the menu is thrown away after use; the setting changes when
        // OnCommand() gets the chosen id.
        action->setChecked(choice == setting);
    }
    AddOpenRgbItem(menu);
    return Chosen(menu);
}

std::unique_ptr<QMenu> WindowDialogs::ProfileMenu()
{
    // Handed to the caller without being run, so the caller owns it and decides whether to show
    // it.
    auto menu = std::make_unique<QMenu>(&m_services.window);
    for (const session::ProfileMenuItem& item : m_services.session.Menu().Items()) {
        // Command 0 marks a separator in the session's list.
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setData(item.command);
        action->setCheckable(true);
        action->setChecked(item.checked);
    }
    if (m_services.models.SwitchingAvailable()) {
        menu->addSeparator();
        menu->addAction(Text("AUTOSWITCH_MENU"))->setData(static_cast<int>(ID_AUTOSWITCH_DIALOG));
    }
    return menu;
}

bool WindowDialogs::OnCommand(int id)
{
    switch (id) {
    case ID_HELP:
        RunHelp();
        return true;
    case ID_BUTTON_MENU:
        // The choice goes through this same switch, so an item does the same as its command sent
        // directly. 0, for no choice, is not passed on.
        if (const int chosen = ButtonMenu())
            OnCommand(chosen);
        return true;
    case ID_PROFILE_MANAGER:
        OpenProfileManager();
        return true;
    case ID_MENU_RESTORE:
        m_services.models.Restore();
        return true;
    case ID_MENU_BACKUP:
        // The window's backup reports nothing; the update dialog's does.
        m_services.models.Backup();
        return true;
    case ID_UPDATE_DIALOG:
        OpenUpdateDialog();
        return true;
    case ID_SYSTEM_ABOUT:
    case ID_TRAY_ABOUT:
        ShowAbout();
        return true;
    case ID_AUTOSWITCH_DIALOG:
        ShowAutoSwitch();
        return true;
    case ID_OPENRGB_SERVE:
        // Turns round the setting as it is now rather than relying on a menu's tick, so the
        // command also works without a menu.
        if (m_services.openRgb)
            m_services.openRgb->SetServing(!m_services.openRgb->Setting().serve);
        return true;
    case ID_LOCK_LIGHTING_DIM:
        m_services.models.SetLockLighting(lighting::LockLighting::Dim);
        return true;
    case ID_LOCK_LIGHTING_OFF:
        m_services.models.SetLockLighting(lighting::LockLighting::Off);
        return true;
    case ID_LOCK_LIGHTING_LEAVE:
        m_services.models.SetLockLighting(lighting::LockLighting::Leave);
        return true;
    case ID_WEB_HIDDEN:
        m_services.shell.Open(m_services.link, "", "", true);
        return true;
    case ID_WEB_1:
    case ID_WEB_2:
    case ID_WEB_3:
        // The id picks the address by its distance from ID_WEB_1: ID_WEB_1 gives entry 0. The
        // three ids must stay consecutive and in the order of the table.
        m_services.shell.Open(main_dialog::kWebAddresses[id - ID_WEB_1], "", "", true);
        return true;
    default:
        return false;
    }
}

void WindowDialogs::ShowAbout()
{
    if (m_about) {
        m_about->raise();
        return; // one at a time
    }
    m_about = new CAboutDlg(
        m_services.link, m_services.language, m_services.shell, [this] { RunHelp(); }, &m_services.window);
    // Closing deletes the box, and that clears m_about; no finished handler is needed.
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->show();
    // Sends the new box the same message that a language change sends.
    Relabel();
}

void WindowDialogs::OpenProfileManager()
{
    if (m_profile) {
        m_profile->raise();
        return;
    }
    m_profile = new CTarvelon_DlgProfile(
        m_services.models.ProfileManager(), m_services.language, m_services.programFolder,
        [this] { RunHelp(); }, &m_services.window);
    // Connected before the dialog is shown, so that no closing can be missed.
    ForgetWhenFinished(m_profile);
    m_profile->setWindowModality(Qt::ApplicationModal);
    m_profile->show();
    NameProfileDialog(*m_profile, m_services.language);
}

void WindowDialogs::OpenUpdateDialog()
{
    if (m_update) {
        m_update->raise();
        return;
    }
    m_update =
        new CTarvelon_DlgUpdate(m_services.models.Update(), m_services.programFolder, &m_services.window);
    ForgetWhenFinished(m_update);
    m_update->setWindowModality(Qt::ApplicationModal);
    m_update->show();
    NameUpdateDialog(*m_update, m_services.language);
}

void WindowDialogs::ShowAutoSwitch()
{
    // The menus leave the item out in this case, but the command itself can still arrive here.
    if (!m_services.models.SwitchingAvailable())
        return;
    if (m_autoSwitch) {
        m_autoSwitch->raise();
        return; // one at a time
    }
    m_autoSwitch = new CAutoSwitchDlg(m_services.models.Switching(), m_services.language,
                                      m_services.programFolder / "Skins", &m_services.window);
    m_autoSwitch->setAttribute(Qt::WA_DeleteOnClose);
    m_autoSwitch->show();
}

void WindowDialogs::RunHelp()
{
    m_services.shell.Open("index.html", "", m_services.helpFolder.string(), true);
}

bool WindowDialogs::FirmwareDeclined()
{
    const session::VersionOffer offer = session::CheckFirmwareVersion({
        .link = m_services.session.Link(),
        .prompt = m_services.prompt,
        .shell = m_services.shell,
        .texts = m_services.language,
        .helpFolder = m_services.helpFolder,
        .languageIndex = m_services.language.CurrentLanguageIndex(),
    });
    // Any other outcome of the check counts as not declined, and the program goes on.
    return offer == session::VersionOffer::Declined;
}

void WindowDialogs::Relabel()
{
    if (m_about)
        m_about->Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());
}

void WindowDialogs::OnDetached()
{
    if (m_about)
        m_about->close();
    // reject() finishes the dialog, which lets ForgetWhenFinished() clear the pointer. The update
    // dialog and automatic switching are left open here.
    if (m_profile)
        m_profile->reject();
}

CTarvelon_DlgProfile* WindowDialogs::ProfileDialog() const
{
    return m_profile.data();
}

CTarvelon_DlgUpdate* WindowDialogs::UpdateDialog() const
{
    return m_update.data();
}

// The models must still exist during this call: a profile dialog deleted without OK or Cancel
// calls its model's Cancel() from its destructor. Dialogs that aren't open are null, which delete
// accepts, and the pointers clear themselves, so a second call finds nothing to delete.
void WindowDialogs::CloseAll()
{
    if (m_about)
        m_about->close();
    // Deleted now, while the models they show still exist.
    delete m_profile.data();
    delete m_update.data();
    delete m_autoSwitch.data();
}

} // namespace tarvelon::ui
