// The main window's start and the routing of its messages and commands.
#include "ui/main/MainDialog.h"

#include "language/Language.h"
#include "openrgb/ServerControl.h"
#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "session/KeyboardSession.h"
#include "session/SessionModels.h"
#include "ui/main/KeyGridView.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/OpenRgbNoteView.h"
#include "ui/main/SessionPainter.h"
#include "ui/main/TrayView.h"
#include "ui/main/WindowDialogs.h"
#include "ui/main/WindowKeys.h"
#include "ui/main/WindowMessages.h"
#include "uikit/BusyIndicator.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace tarvelon::ui {

using namespace main_dialog;

CTarvelonDlg::CTarvelonDlg(Services services, QWidget* parent)
    : skin::CBaseDialog(kMainDialogId, services.skinFile.string(), parent), m_services(std::move(services)),
      m_session(m_services.session)
{
    // A tool window has no taskbar button while it is hidden.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvelon"));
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

    m_pictures = LoadMainSkinPictures(skins, Skin(), ClientSize(), devicePixelRatioF());
    CreateMainControls(*this, &m_services.colours,
                       [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
                           PostWindowMessage(message, wParam, lParam);
                       });
    SkinMainControls(*this, m_pictures);
    CreateViews();
    OrderTabByReading();
    m_grid->StartKeyboardFocus();
    m_painter->ApplyEnabledChanged(false);
    setWindowTitle(LangText("MAIN_CAPTION"));

    // The tray icon once the event loop runs; the texts now.
    PostWindowMessage(UM_INIT, TAG_INIT, 0);
    Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());
    new WindowKeys(*this, m_session, Control(kModeList));
    return true;
}

int CTarvelonDlg::TabPanel(const QWidget& control) const
{
    // The title bar's buttons, then the keyboard with the profiles and the
    // window's buttons beneath it, then the lighting panel at the side.
    const QWidget* flipRow = Control(ID_FLIP_1);
    const QWidget* lighting = Control(kSwitchLabel);
    if (flipRow && control.geometry().bottom() < flipRow->y())
        return 0;
    if (lighting && control.x() >= lighting->x())
        return 2;
    return 1;
}

void CTarvelonDlg::CreateViews()
{
    m_lighting = new LightingPanelView(*this, m_session, m_services.language, m_services.colours,
                                       m_services.programFolder / "Skins");
    m_dialogs = new WindowDialogs({
        .window = *this,
        .session = m_session,
        .models = m_services.models,
        .language = m_services.language,
        .prompt = m_services.prompt,
        .shell = m_services.shell,
        .programFolder = m_services.programFolder,
        .helpFolder = m_services.helpFolder,
        // The skin file is outside input and the shell also starts programs:
        // only a web address is taken.
        .link = WebAddressOr(Skin().Link(kDefaultLink), kDefaultLink),
        .openRgb = m_services.openRgb,
    });
    if (m_services.openRgb)
        new OpenRgbNoteView(*this, *m_services.openRgb, m_services.language, [this] { return ClientSize(); });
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
    m_tray = std::make_unique<TrayView>(*m_dialogs, m_services.programFolder / "Skins",
                                        [this](int command) { OnCommand(command); });
    auto* busyLabel = qobject_cast<QLabel*>(Control(ID_BUSY));
    m_painter = std::make_unique<SessionPainter>(SessionPainter::Parts{
        .window = *this,
        .session = m_session,
        .grid = *m_grid,
        .lighting = *m_lighting,
        .dialogs = *m_dialogs,
        .tray = *m_tray,
        .busy = busyLabel ? new uikit::BusyIndicator(*busyLabel, m_pictures.busyFrames, kTimerBusyPeriodMs)
                          : nullptr,
        // The first sight of the keyboard is the "OPEN" message of a start.
        .open = [this] { Dispatch(UM_OPEN, TAG_OPEN, 0); },
    });
    m_session.SetView(m_painter.get());
    m_grid->Bind();
    m_lighting->Bind();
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
        m_session.Commit();
        break;
    case ID_TEST:
        m_session.SendTestCommand();
        break;
    case ID_DYNAMIC_MENU: {
        raise();
        activateWindow();
        const std::unique_ptr<QMenu> menu = m_dialogs->ProfileMenu();
        if (QAction* chosen = menu->exec(QCursor::pos()))
            OnCommand(chosen->data().toInt());
        break;
    }
    case ID_PROFILE_1:
    case ID_PROFILE_2:
    case ID_PROFILE_3:
        m_session.SelectProfile(id - ID_PROFILE_1);
        break;
    case ID_PROFILE_DEFAULT:
        m_session.RestoreDefault();
        break;
    case ID_MINIMIZE:
        showMinimized();
        break;
    case ID_CLOSE:
    case ID_TRAY_EXIT:
    case ID_EXIT_NO_MENU:
        ExitCommand();
        break;
    case ID_TRAY_OPEN:
        OpenAction();
        break;
    case ID_LANGUAGE_REFRESH:
        // The lighting is read again and the mode list takes the language's names.
        m_session.ReloadLighting();
        m_tray->SetToolTip(LangText("KEYBOARD_TRAY_DESC"));
        update();
        break;
    case ID_AUTOSWITCH_DIALOG:
        // Carried by the profile menu, but inside its command range: not a slot.
        m_dialogs->OnCommand(id);
        break;
    default:
        if (id >= session::kMenuDefault && id <= session::kMenuLastCommand)
            m_session.OnProfileMenuCommand(id);
        else if (!m_grid->OnCommand(id) && !m_dialogs->OnCommand(id))
            m_lighting->OnCommand(id);
        break;
    }
}

void CTarvelonDlg::DeferredInit()
{
    // The notification-area icon.
    m_tray->Create(windowIcon(), LangText("KEYBOARD_TRAY_DESC"), m_session.TrayIcon());
    m_session.RebuildProfileMenu();
    m_initDone = true;
    m_session.SetInitDone();
    hide();
}

int CTarvelonDlg::TrayIconId() const
{
    return m_tray ? m_tray->IconId() : 0;
}

uikit::CTrayIcon* CTarvelonDlg::Tray() const
{
    return m_tray ? m_tray->Icon() : nullptr;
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

void CTarvelonDlg::OpenAction()
{
    // After an upload: the window must not come up in the middle of it.
    m_painter->WhenIdle([this] {
        // A keyboard on its way in (its maps still being read) is no missing
        // keyboard: the window comes up as soon as it counts. Asked first, so
        // that one counted meanwhile is shown below rather than called missing.
        if (m_session.OpenOnArrival())
            return;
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

void CTarvelonDlg::WhenPainted(std::function<void()> call)
{
    if (isVisible() && !m_paintedSinceShown) {
        m_afterPaint = std::move(call);
        return;
    }
    call();
}

void CTarvelonDlg::RunAfterPaint()
{
    if (m_afterPaint)
        QTimer::singleShot(0, this, std::exchange(m_afterPaint, nullptr));
}

void CTarvelonDlg::showEvent(QShowEvent* event)
{
    m_paintedSinceShown = false;
    skin::CBaseDialog::showEvent(event);
}

void CTarvelonDlg::hideEvent(QHideEvent* event)
{
    skin::CBaseDialog::hideEvent(event);
    // Hidden before it painted: what waited for the paint waits no longer.
    RunAfterPaint();
}

void CTarvelonDlg::paintEvent(QPaintEvent* event)
{
    skin::CBaseDialog::paintEvent(event);
    m_paintedSinceShown = true;
    RunAfterPaint();
}

void CTarvelonDlg::OnOK()
{
    m_session.Commit();
    hide();
}

void CTarvelonDlg::OnCancel()
{
    hide();
}

void CTarvelonDlg::ExitCommand()
{
    if (m_shuttingDown || !m_painter)
        return;
    m_painter->WhenIdle([this] {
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
    if (m_services.openRgb)
        m_services.openRgb->SetChanged({});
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

void CTarvelonDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The window menu of a frameless window: its one item is the about box.
    QMenu menu(this);
    QAction* item = menu.addAction(QStringLiteral("&About..."));
    if (menu.exec(event->globalPos()) == item)
        OnCommand(ID_SYSTEM_ABOUT);
}

} // namespace tarvelon::ui
