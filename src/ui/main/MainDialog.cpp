// The main window's start, the routing of messages and commands, and how it
// draws what the session reports.
#include "ui/main/MainDialog.h"

#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "platform/ShellOpen.h"
#include "session/BackupFlow.h"
#include "session/KeyGrid.h"
#include "session/SessionModels.h"
#include "skin/Language.h"
#include "skin/PngButton.h"
#include "ui/main/KeyGridView.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowDialogs.h"
#include "ui/main/WindowMessages.h"
#include "uikit/BusyIndicator.h"
#include "uikit/HyperLink.h"
#include "uikit/TrayIcon.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace tarvelon::ui {

using namespace main_dialog;

std::string main_dialog::WebAddressOr(const std::string& address, const std::string& fallback)
{
    return uikit::CHyperLink::IsWebAddress(QString::fromStdString(address)) ? address : fallback;
}

namespace {

constexpr int kProfileButtons[] = {ID_PROFILE_1, ID_PROFILE_2, ID_PROFILE_3};
constexpr int kReportRateButtons[] = {ID_REPORT_1, ID_REPORT_2, ID_REPORT_3, ID_REPORT_4};

} // namespace

CTarvelonDlg::CTarvelonDlg(Services services, QWidget* parent)
    : skin::CBaseDialog(kMainDialogId, services.skinFile.string(), parent), m_services(std::move(services)),
      m_session(m_services.session)
{
    // A tool window has no taskbar button while it is hidden.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvelon"));
    m_session.SetView(this);
}

CTarvelonDlg::~CTarvelonDlg()
{
    CloseForShutdown();
    m_session.SetView(nullptr);
}

QString CTarvelonDlg::LangText(const char* key) const
{
    return QString::fromStdString(m_services.language.Text(key));
}

skin::CPngButton* CTarvelonDlg::Button(int id) const
{
    return qobject_cast<skin::CPngButton*>(Control(id));
}

bool CTarvelonDlg::OnInitDialog()
{
    // The skin first: without its background and mask there is no window.
    if (!skin::CBaseDialog::OnInitDialog())
        return false;
    const std::filesystem::path skins = m_services.programFolder / "Skins";
    setWindowIcon(QIcon(QString::fromStdString((skins / "tarvelon.png").string())));
    m_initDone = false;

    // Nothing to apply until the keyboard has been read.
    m_session.CreateEmptyStore();
    ApplyEnabledChanged(false);

    m_pictures = LoadMainSkinPictures(skins, Background().size());
    // The skin file is outside input and the shell also starts programs: only a
    // web address is taken.
    m_linkAddress = WebAddressOr(Skin().Link(kDefaultLink), kDefaultLink);

    m_colorDialogs = std::make_unique<platform::QtColorDialogs>(this);
    CreateMainControls(*this, m_colorDialogs.get(),
                       [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
                           PostWindowMessage(message, wParam, lParam);
                       });
    SkinMainControls(*this, m_pictures);
    if (auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY)))
        m_busy = new uikit::BusyIndicator(*busy, m_pictures.busyFrames, kTimerBusyPeriodMs);
    m_lighting = new LightingPanelView(*this, m_session, m_services.language, m_session.UserPaths());
    m_dialogs = new WindowDialogs({
        .window = *this,
        .session = m_session,
        .models = m_services.models,
        .language = m_services.language,
        .prompt = m_services.prompt,
        .shell = m_services.shell,
        .programFolder = m_services.programFolder,
        .helpFolder = m_services.helpFolder,
    });
    m_grid = new KeyGridView({
        .dialog = *this,
        .session = m_session,
        .models = m_services.models,
        .lighting = *m_lighting,
        .texts = m_services.language,
        .programFolder = m_services.programFolder,
        .arrowSprite = m_pictures.arrowSprite,
        .runHelp = [this] { m_dialogs->RunHelp(); },
        .openOnScreenKeyboard = [this] { m_services.shell.Open("osk.exe", "", "", true); },
    });
    m_grid->Bind();
    m_lighting->Bind();
    setWindowTitle(LangText("MAIN_CAPTION"));

    // The tray icon once the event loop runs; the texts now.
    PostWindowMessage(UM_INIT, TAG_INIT, 0);
    Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());

    qApp->installEventFilter(this);
    return true;
}

void CTarvelonDlg::PostWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Dispatch(message, wParam, lParam); }, Qt::QueuedConnection);
}

int64_t CTarvelonDlg::Dispatch(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (m_shuttingDown)
        return 0;
    // The tag each message must carry; the tray's is its icon id.
    const std::pair<uint32_t, uint64_t> tags[] = {
        {UM_OPEN, TAG_OPEN}, {UM_KILL, TAG_KILL},     {UM_INIT, TAG_INIT},    {UM_PROFILE, TAG_PROF},
        {UM_BANK, TAG_DEL},  {UM_LANGUAGE, TAG_LANG}, {UM_TRAY, kTrayIconId}, {UM_KEYBOARD_CHANGED, TAG_CHNG},
    };
    for (const auto& [tagged, tag] : tags)
        if (message == tagged && wParam != tag)
            return 0;
    switch (message) {
    case UM_OPEN:
        // Answer the sender first: a no-keyboard box must not keep a second start waiting.
        QTimer::singleShot(0, this, [this] {
            OpenAction();
            WhenIdle([this] {
                // Declining the newer firmware ends the program.
                if (m_dialogs->FirmwareDeclined())
                    ExitCommand();
            });
        });
        return 1;
    case UM_KILL:
        QTimer::singleShot(0, this, [this] { ExitCommand(); });
        return 1;
    case UM_INIT:
        DeferredInit();
        return 1;
    case UM_PROFILE:
        m_session.OnAttached();
        return 1;
    case UM_BANK:
        m_session.OnBankMessage();
        return 1;
    case UM_LANGUAGE:
        m_dialogs->Relabel();
        ApplyLanguage();
        m_session.ReloadLighting();
        return 1;
    case UM_SLIDER:
        m_lighting->OnSlider(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case UM_DETACHED:
        m_session.OnDetached();
        return 1;
    case UM_TRAY:
        OnTray(lParam);
        return 1;
    case UM_KEYBOARD_CHANGED:
        // Answered at once: the sender must not wait for the keyboard to be read.
        m_session.NoteChangedElsewhere(static_cast<unsigned>(lParam));
        return 1;
    default:
        return 0;
    }
}

void CTarvelonDlg::OnCommand(int id)
{
    if (m_session.Busy() || m_shuttingDown)
        return;
    switch (id) {
    case IDOK:
        OnOK();
        break;
    case IDCANCEL:
        OnCancel();
        break;
    case ID_APPLY:
        Apply();
        break;
    case ID_TEST:
        m_session.SendTestCommand();
        break;
    case ID_DYNAMIC_MENU:
        ShowProfileMenu();
        break;
    case ID_PROFILE_1:
    case ID_PROFILE_2:
    case ID_PROFILE_3:
        m_session.SelectProfile(id - ID_PROFILE_1);
        break;
    case ID_PROFILE_DEFAULT:
        m_session.RestoreDefault();
        break;
    case ID_WEB_HIDDEN:
        m_services.shell.Open(m_linkAddress, "", "", true);
        break;
    case ID_HELP:
        m_dialogs->RunHelp();
        break;
    case ID_MINIMIZE:
        showMinimized();
        break;
    case ID_CLOSE:
    case ID_TRAY_EXIT:
    case ID_EXIT_NO_MENU:
        ExitCommand();
        break;
    case ID_BUTTON_MENU:
        RunMenuCommand(m_dialogs->ButtonMenu());
        break;
    case ID_PROFILE_MANAGER:
        m_dialogs->OpenProfileManager();
        break;
    case ID_MENU_RESTORE:
    case ID_MENU_BACKUP:
    case ID_UPDATE_DIALOG:
        RunMenuCommand(id);
        break;
    case ID_TRAY_OPEN:
        OpenAction();
        break;
    case ID_SYSTEM_ABOUT:
    case ID_TRAY_ABOUT:
        m_dialogs->ShowAbout(m_linkAddress);
        break;
    case ID_AUTOSWITCH_DIALOG:
        m_dialogs->ShowAutoSwitch();
        break;
    case ID_SWITCH:
        m_grid->ToggleMarkMode();
        break;
    case ID_FLIP_1:
    case ID_FLIP_2:
        m_grid->ToggleFlip();
        break;
    case ID_MACRO_EDIT:
        if (const std::optional<session::GridTarget> target = session::GridTargetOf(id, m_session.Bank()))
            m_grid->OpenKeyEditor(*target);
        break;
    case ID_LANGUAGE_REFRESH:
        // The lighting is read again and the mode list takes the language's names.
        m_session.ReloadLighting();
        if (m_tray)
            m_tray->SetToolTip(LangText("KEYBOARD_TRAY_DESC"));
        update();
        break;
    case ID_WEB_1:
    case ID_WEB_2:
    case ID_WEB_3:
        m_services.shell.Open(kWebAddresses[id - ID_WEB_1], "", "", true);
        break;
    default:
        if (id >= session::kMenuDefault && id <= session::kMenuLastCommand)
            m_session.OnProfileMenuCommand(id);
        else if (!m_grid->OnCommand(id))
            m_lighting->OnCommand(id);
        break;
    }
}

void CTarvelonDlg::RunMenuCommand(int command)
{
    switch (command) {
    case session::kCommandRestore:
        m_services.models.Restore();
        break;
    case session::kCommandBackup:
        m_services.models.Backup();
        break;
    case session::kCommandUpdateDialog:
        m_dialogs->OpenUpdateDialog();
        break;
    case 0:
        break;
    default:
        OnCommand(command);
        break;
    }
}

void CTarvelonDlg::DeferredInit()
{
    // The notification-area icon: Open is the default item of its menu.
    m_tray = std::make_unique<uikit::CTrayIcon>();
    m_tray->Create(kTrayIconId, windowIcon(), LangText("KEYBOARD_TRAY_DESC"));
    TrayIconChanged(m_session.TrayIcon());
    m_tray->SetMenuCallback([this] { Dispatch(UM_TRAY, kTrayIconId, kTrayRightButtonUp); });
    m_tray->SetDoubleClickCallback([this] { Dispatch(UM_TRAY, kTrayIconId, kTrayLeftButtonDoubleClick); });
    m_session.RebuildProfileMenu();
    m_initDone = true;
    m_session.SetInitDone();
    hide();
}

void CTarvelonDlg::OnTray(int64_t mouseMessage)
{
    if (mouseMessage == kTrayRightButtonUp) {
        activateWindow();
        if (const int command = m_dialogs->TrayMenu())
            OnCommand(command);
    } else if (mouseMessage == kTrayLeftButtonDoubleClick) {
        OnCommand(ID_TRAY_OPEN);
    }
}

std::unique_ptr<QMenu> CTarvelonDlg::BuildProfileMenu()
{
    return m_dialogs->ProfileMenu();
}

void CTarvelonDlg::ShowProfileMenu()
{
    raise();
    activateWindow();
    std::unique_ptr<QMenu> menu = BuildProfileMenu();
    if (QAction* chosen = menu->exec(QCursor::pos()))
        OnCommand(chosen->data().toInt());
}

int CTarvelonDlg::TrayIconId() const
{
    return m_tray ? m_tray->IconId() : 0;
}

bool CTarvelonDlg::BusyShown() const
{
    QWidget* busy = Control(ID_BUSY);
    return busy && !busy->isHidden();
}

CTarvelon_DlgComposite* CTarvelonDlg::KeyEditor() const
{
    return m_grid ? m_grid->KeyEditor() : nullptr;
}

bool CTarvelonDlg::MarkMode() const
{
    return m_services.models.Grid().MarkMode();
}

void CTarvelonDlg::WhenIdle(std::function<void()> action)
{
    if (m_session.Busy())
        m_afterBusy.push_back(std::move(action));
    else
        action();
}

void CTarvelonDlg::OpenAction()
{
    // After an upload: the window must not come up in the middle of it.
    WhenIdle([this] {
        if (m_session.DeviceCount() > 0) {
            // The taskbar entry comes back with the window.
            setWindowFlag(Qt::Tool, false);
            setWindowFlag(Qt::Window, true);
            showNormal();
            raise();
            activateWindow();
            return;
        }
        m_services.prompt.Show(LangText("MAIN_NO_DEVICE_PROMPT").toStdString(), "",
                               platform::PromptButtons::Ok);
    });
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

void CTarvelonDlg::ExitCommand()
{
    if (m_shuttingDown)
        return;
    WhenIdle([this] {
        if (m_shuttingDown)
            return;
        hide();
        emit exitRequested();
    });
}

void CTarvelonDlg::CloseForShutdown()
{
    if (m_shuttingDown)
        return;
    // Open dialogs go first, while everything they use still exists.
    if (m_grid)
        m_grid->CancelKeyEditor();
    if (m_dialogs)
        m_dialogs->CloseAll();
    if (m_tray)
        m_tray->Remove();
    m_shuttingDown = true;
}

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
    if (!announced && std::getenv("TARVELON_ANNOUNCE_SHOWN")) {
        announced = true;
        QTimer::singleShot(0, [] {
            std::printf("shown\n");
            std::fflush(stdout);
        });
    }
#endif
}

void CTarvelonDlg::ApplyLanguage()
{
    LabelMainControls(*this, m_services.language);
    ProfileMenuChanged();
}

bool CTarvelonDlg::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!(press || event->type() == QEvent::KeyRelease) || !widget || widget->window() != this)
        return skin::CBaseDialog::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // Undo and redo of the key edits win over a number box's own undo;
    // both redo keys people know are taken.
    if (press && keyEvent->matches(QKeySequence::Undo)) {
        m_session.Undo();
        return true;
    }
    if (press && (keyEvent->matches(QKeySequence::Redo) ||
                  keyEvent->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y))) {
        m_session.Redo();
        return true;
    }
    // Enter and Escape never close the window.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return true;
    // The arrows would walk the mode list and change the lighting.
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    QWidget* modes = Control(ID_MODE_LIST);
    if (arrow && modes && modes->hasFocus())
        return true;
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

// --- what the session reports ---

void CTarvelonDlg::GridChanged()
{
    if (m_grid)
        m_grid->Refresh();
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
    for (int i = 0; i < 3; ++i)
        if (skin::CPngButton* b = Button(kProfileButtons[i]))
            b->SetOnState(i == slot);
}

void CTarvelonDlg::BankChanged(int bank)
{
    if (skin::CPngButton* indicator = Button(ID_LOCK_BANK))
        indicator->SetPairSelected(bank != 0);
    // The G keys now show the other bank's records and captions.
    GridChanged();
}

void CTarvelonDlg::TrayIconChanged(int iconId)
{
    if (!m_tray)
        return;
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

void CTarvelonDlg::Detached()
{
    if (m_dialogs)
        m_dialogs->OnDetached();
    if (m_grid)
        m_grid->CancelKeyEditor();
    if (QWidget* modes = Control(ID_MODE_LIST))
        modes->setFocus();
    if (QWidget* first = Control(ID_PROFILE_1))
        first->setFocus();
}

void CTarvelonDlg::BusyChanged(bool busy)
{
    if (m_busy)
        m_busy->SetBusy(busy);
    // What waited for the upload: posted, so that the session has finished its own steps.
    if (!busy && !m_afterBusy.empty())
        QTimer::singleShot(0, this, [this] {
            for (std::function<void()>& action : std::exchange(m_afterBusy, {}))
                WhenIdle(std::move(action));
        });
}

void CTarvelonDlg::ReportRateFacesReset()
{
    for (int id : kReportRateButtons)
        if (skin::CPngButton* b = Button(id))
            b->SetOnState(id == ID_REPORT_1);
}

void CTarvelonDlg::LightingChanged()
{
    if (m_lighting)
        m_lighting->Render();
}

} // namespace tarvelon::ui
