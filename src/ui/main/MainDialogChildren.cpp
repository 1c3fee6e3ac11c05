// The main window's child dialogs and the button menu that leads to them:
// backup and restore, the profile manager, the firmware update and the
// version check after Open. The behaviour is in the models beside the session.
#include "language/Language.h"
#include "platform/Clock.h"
#include "platform/QtPrompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "session/BackupFlow.h"
#include "session/CompositeEditor.h"
#include "session/FirmwareUpdate.h"
#include "session/MacroEditor.h"
#include "session/ProfileManager.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialog.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/profile/ProfileDialog.h"
#include "ui/update/UpdateDialog.h"

#include <QMenu>
#include <QTimer>

namespace tarvelon::ui {

namespace {

// The application profile's registry key name and application name.
constexpr const char* kAppProfileKey = "Tarvelon_Morvane";
constexpr const char* kAppProfileName = "Tarvelon";

// A closed dialog is forgotten at once, so that the next command opens a new
// one, and deleted once its signal has returned.
template <typename Dialog>
void ForgetWhenFinished(QPointer<Dialog>& pointer)
{
    Dialog* dialog = pointer.data();
    QObject::connect(dialog, &QDialog::finished, dialog, [&pointer, dialog] {
        if (pointer == dialog)
            pointer.clear();
        dialog->deleteLater();
    });
}

} // namespace

void CTarvelonDlg::CreateChildModels()
{
    m_fileDialogs = m_services.fileDialogs;
    if (m_fileDialogs == nullptr) {
        m_ownFileDialogs = std::make_unique<platform::QtFileDialogs>(this);
        m_fileDialogs = m_ownFileDialogs.get();
    }
    platform::FileDialogs* dialogs = m_fileDialogs;
    platform::AppProfile* appProfile = m_services.appProfile;
    if (appProfile == nullptr) {
        m_ownRegistry = std::make_unique<platform::RegistryStore>(platform::RegistryStore::DefaultFile());
        m_ownAppProfile =
            std::make_unique<platform::AppProfile>(*m_ownRegistry, kAppProfileKey, kAppProfileName);
        appProfile = m_ownAppProfile.get();
    }
    m_appProfile = appProfile;
    m_profileManager = std::make_unique<session::ProfileManagerModel>(session::ProfileManagerModel::Services{
        .session = m_session,
        .dialogs = *dialogs,
        .registry = *appProfile,
        .userPaths = m_session.UserPaths(),
        .texts = m_services.language,
    });
    m_profileManager->InstallHooks(m_session.Hooks());
    m_update = std::make_unique<session::UpdateModel>(session::UpdateModel::Services{
        .session = m_session,
        .dialogs = *dialogs,
        .prompt = m_services.prompt,
        .shell = m_services.shell,
        .texts = m_services.language,
        .packageFolder = m_services.programFolder / "Package",
    });
    m_inputClock = std::make_unique<platform::ManualClock>();
    m_macroEditor = std::make_unique<session::MacroEditor>(session::MacroEditor::Services{
        .store = m_session,
        .prompt = m_services.prompt,
        .settings = *appProfile,
        .texts = m_services.language,
        .clock = *m_inputClock,
    });
    m_compositeModel = std::make_unique<session::CompositeEditor>(session::CompositeEditor::Services{
        .store = m_session,
        .macroPage = *m_macroEditor,
        .texts = m_services.language,
        .activeSlot = [this] { return m_session.ReadActiveSlot(); },
    });
    m_session.Hooks().editorOpen = [this] { return m_compositeModel && m_compositeModel->IsOpen(); };
}

void CTarvelonDlg::CloseChildDialogs()
{
    if (m_compositeDlg)
        m_compositeDlg->CancelIfOpen();
    // Deleted now, while the models they show still exist.
    delete m_profileDlg.data();
    delete m_updateDlg.data();
}

void CTarvelonDlg::ShowButtonMenu()
{
    // Relabelled at every showing: the language may have changed.
    // The menu takes the skin's popup colours like every other popup of the program.
    QMenu menu(this);
    for (const session::ButtonMenuItem& item : session::ButtonMenuItems(m_services.language)) {
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(item.command);
    }
    // The profile menu that also carries it is not on screen by default: offer it here too.
    if (m_services.autoSwitch) {
        menu.addSeparator();
        menu.addAction(LangText("AUTOSWITCH_MENU"))->setData(static_cast<int>(ID_AUTOSWITCH_DIALOG));
    }
    if (QAction* chosen = menu.exec(QCursor::pos()))
        OnCommand(chosen->data().toInt());
}

void CTarvelonDlg::RunButtonMenuCommand(int command)
{
    platform::FileDialogs& dialogs = *m_fileDialogs;
    switch (command) {
    case session::kCommandRestore:
        session::RestoreWithDialog(m_session, dialogs);
        break;
    case session::kCommandBackup:
        // The window's backup reports nothing; the update dialog's does.
        session::BackupWithDialog(m_session, dialogs);
        break;
    case session::kCommandUpdateDialog:
        OpenUpdateDialog();
        break;
    default:
        break;
    }
}

void CTarvelonDlg::OpenProfileManager()
{
    if (m_profileDlg) {
        m_profileDlg->raise();
        return;
    }
    m_profileDlg = new CTarvelon_DlgProfile(
        *m_profileManager, m_services.language, m_services.programFolder, [this] { RunHelp(); }, this);
    ForgetWhenFinished(m_profileDlg);
    // Automatic switching may have waited for the manager to close.
    connect(m_profileDlg, &QDialog::finished, this, [this] { m_session.OnSwitchBlockerClosed(); });
    m_profileDlg->setWindowModality(Qt::ApplicationModal);
    m_profileDlg->show();
}

void CTarvelonDlg::OpenUpdateDialog()
{
    if (m_updateDlg) {
        m_updateDlg->raise();
        return;
    }
    m_updateDlg = new CTarvelon_DlgUpdate(*m_update, m_services.programFolder, this);
    ForgetWhenFinished(m_updateDlg);
    m_updateDlg->setWindowModality(Qt::ApplicationModal);
    m_updateDlg->show();
}

CTarvelon_DlgComposite* CTarvelonDlg::KeyEditor() const
{
    return m_compositeDlg.data();
}

CTarvelon_DlgProfile* CTarvelonDlg::ProfileDialog() const
{
    return m_profileDlg.data();
}

CTarvelon_DlgUpdate* CTarvelonDlg::UpdateDialog() const
{
    return m_updateDlg.data();
}

void CTarvelonDlg::CheckFirmwareVersion()
{
    if (m_session.Busy()) {
        // After the upload, like the Open action: one command at a time.
        QTimer::singleShot(50, this, [this] { CheckFirmwareVersion(); });
        return;
    }
    const session::VersionOffer offer = session::CheckFirmwareVersion({
        .link = m_session.Link(),
        .prompt = m_services.prompt,
        .shell = m_services.shell,
        .texts = m_services.language,
        .helpFolder = m_services.helpFolder,
        .languageIndex = m_services.language.CurrentLanguageIndex(),
    });
    // Declining the newer firmware ends the program; the ordered shutdown
    // still removes the tray icon and the instance's named objects.
    if (offer == session::VersionOffer::Declined)
        ExitCommand();
}

} // namespace tarvelon::ui
