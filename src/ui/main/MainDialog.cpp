#include "ui/main/MainDialog.h"

#include "platform/NamedEvents.h"
#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "skin/Language.h"
#include "skin/PngButton.h"
#include "ui/main/AboutDialog.h"
#include "ui/main/GridButtons.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDataPort.h"
#include "ui/main/WindowMessages.h"
#include "uikit/TrayIcon.h"

#include <chrono>
#include <cstdio>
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

namespace {

constexpr int kMainDialogId = 102;
constexpr int kTrayIconId = 140;
constexpr int kTimerBusyPeriodMs = 50;     // TIMER_BUSY
constexpr uint32_t kApplyMessage = 0x001E; // a message that runs Apply first
constexpr int kNamedEventCount = 208;
constexpr const char* kNamedEventPrefix = "Tarvelon_Event_";
constexpr const char* kDefaultLink = "https://nivora.example/x1";
// The three web buttons open one fixed address each.
constexpr const char* kWebAddresses[] = {"https://nivora.example/x1/support",
                                         "https://nivora.example/x1/drivers",
                                         "https://nivora.example/community"};
// Answers test queries over the instance socket (test builds only).
constexpr uint32_t kTestQueryMessage = 0x7E57;
constexpr uint32_t kTestQueryTag = 0x54455354; // "TEST"

// Text colours of the profile manager button and the version label (0x00BBGGRR).
constexpr skin::FaceColours kLabelColours{0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
constexpr uint32_t kProfileButtonFormat = 40;
constexpr uint32_t kVersionFormat = 36;
// Captions of the buttons that carry language texts.
constexpr skin::FaceColours kCaptionColours{0xF2F2F2, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF};

bool ShapedWindowsOffered()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
           platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

CTarvelonDlg::CTarvelonDlg(Services services, QWidget* parent)
    : skin::CBaseDialog(kMainDialogId, services.skinFile.string(), parent), m_services(std::move(services))
{
    // A tool window has no taskbar button while it is hidden.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvelon"));
}

CTarvelonDlg::~CTarvelonDlg()
{
    if (m_monitor)
        m_monitor->Stop();
    if (m_link)
        m_link->Stop();
}

void CTarvelonDlg::EndStart(const std::string& why)
{
    // Conditions the program cannot live without end it quietly: one line, exit code 0.
    std::fprintf(stderr, "Tarvelon: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

QString CTarvelonDlg::LangText(const char* key) const
{
    return QString::fromStdString(m_services.language.Text(key));
}

bool CTarvelonDlg::OnInitDialog()
{
    // 1: the skin.
    if (!skin::CBaseDialog::OnInitDialog())
        return false;

    // 2: icon; the deferred initialisation has not run; the cached slot is unknown.
    const QIcon appIcon(
        QString::fromStdString((m_services.programFolder / "Skins" / "tarvelon.png").string()));
    setWindowIcon(appIcon);
    m_initDone.store(false);

    // 3: the transport library from the program folder.
    device::BindResult bound = m_services.bindTransport ? m_services.bindTransport()
                                                        : device::LoadTransport(m_services.programFolder);
    if (!bound.ok)
        EndStart("cannot use the transport library: " + bound.error);
    m_link = std::make_unique<device::DeviceLink>(bound.transport);
    m_link->ForgetActiveProfile();

    // 5: bank status, the "CONS" and "CTRL" channels, the reply slot.
    m_link->SetEvents(this);
    m_link->Start();

    // 6: the first keyboard count and its run.
    m_monitor = std::make_unique<ConnectionMonitor>(*m_link, m_services.prompt, m_services.language, *this);
    if (m_services.startHidden.load())
        m_monitor->SetStartHidden();
    const int count = m_link->GetKeyboardCount();
    if (count <= 0) {
        // A keyboard plugged in later must not bring the window up by itself.
        m_services.startHidden.store(true);
        m_monitor->SetStartHidden();
    }
    m_monitor->OnKeyboardCount(count);

    // 7: the window's shape needs shaped-window support.
    if (!ShapedWindowsOffered())
        EndStart("this display offers no shaped windows");

    // 8: the empty profile store; nothing to apply.
    m_services.data.CreateEmptyStore();
    SetChangesPending(false);

    // 9: the button faces, drawn once for the run.
    const QSize client = Background().size();
    const std::string skins = (m_services.programFolder / "Skins").string() + "/";
    auto& cache = skin::SurfaceCache::Instance();
    m_faces.normal = cache.Get(kMainDialogId, skins + "main_normal.jpg", client);
    m_faces.hover = cache.Get(kMainDialogId, skins + "main_over.jpg", client);
    m_faces.pressed = cache.Get(kMainDialogId, skins + "main_down.jpg", client);
    m_faces.disabled = cache.Get(kMainDialogId, skins + "main_disable.jpg", client);
    m_faces.on = m_faces.pressed;
    m_arrowSprite = cache.Get(kMainDialogId, skins + "Arrow.jpg", client);
    m_colour0 = cache.Get(kMainDialogId, skins + "main_color0.jpg", client);
    m_colour1 = cache.Get(kMainDialogId, skins + "main_color1.jpg", client);
    for (int frame = 1; frame <= 10; ++frame)
        m_busyFrames.emplace_back(QString::fromStdString(skins + "jdt" + std::to_string(frame) + ".bmp"));

    // 10: the web address of the hidden web button and the about box.
    m_link_address = Skin().Link(kDefaultLink);

    // 11: controls from the skin, tooltips, version label.
    CreateControls();
    SkinControls();

    // 13: no taskbar button while hidden; the marker makes the window reachable.
    m_instanceServer = std::make_unique<platform::InstanceServer>(
        [this](const platform::WindowMessage& m) { return Dispatch(m.message, m.wParam, m.lParam); });
    m_instanceServer->Listen();
    setWindowTitle(LangText("MAIN_CAPTION"));

    // 14: the named events.
    m_namedEvents = std::make_unique<platform::NamedEventSet>();
    m_namedEvents->Create(std::string(kNamedEventPrefix) + "Main_", kNamedEventCount);

    // 15: the Switch button's caption for the key-function view.
    if (skin::CPngButton* sw = Button(ID_SWITCH))
        sw->setText(LangText("MAIN_SWITCH_FUNCTION_TEXT"));

    // 16: deferred initialisation once the loop runs; the texts now.
    PostWindowMessage(UM_INIT, TAG_INIT, 0);
    Dispatch(UM_LANGUAGE, TAG_LANG, m_services.language.CurrentLanguageIndex());

    qApp->installEventFilter(this);
    return true;
}

skin::CPngButton* CTarvelonDlg::Button(int id) const
{
    return qobject_cast<skin::CPngButton*>(Control(id));
}

void CTarvelonDlg::CreateControls()
{
    for (const MainControl& c : MainControls()) {
        QWidget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::Button:
        case ControlKind::Sprite:
            widget = new skin::CPngButton(this);
            break;
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(3);
            edit->setAlignment(Qt::AlignCenter);
            edit->setStyleSheet(QStringLiteral("QLineEdit { background: #15181d; color: #e6e6e6; "
                                               "border: 1px solid #2f3540; border-radius: 3px; }"));
            widget = edit;
            break;
        }
        case ControlKind::Busy: {
            auto* label = new QLabel(this);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        }
        widget->setObjectName(QStringLiteral("control_%1").arg(c.id));
        widget->setEnabled(!c.disabled);
        widget->setVisible(!c.hidden);
        AddControl(c.id, widget);
    }
}

void CTarvelonDlg::SkinControls()
{
    const skin::SkinIni& ini = Skin();
    for (const MainControl& c : MainControls()) {
        QWidget* widget = Control(c.id);
        if (!widget || !c.skinKey)
            continue;
        switch (c.kind) {
        case ControlKind::Button: {
            auto* button = static_cast<skin::CPngButton*>(widget);
            const bool keepDisabled = c.disabled;
            button->Bind(ini, skin::kButtonSection, c.skinKey, m_faces);
            if (keepDisabled)
                button->setEnabled(false);
            break;
        }
        case ControlKind::Sprite: {
            // The frame store starts at the first frame and nothing advances it.
            auto* button = static_cast<skin::CPngButton*>(widget);
            const bool left = c.id == ID_LEFT_ARROW;
            const std::string frame = std::string(left ? "DOWN_ARROW_LEFT" : "DOWN_ARROW_RIGHT") + "1";
            button->BindSprite(ini, skin::kButtonSection, c.skinKey, skin::kFrameSection, frame,
                               m_arrowSprite);
            break;
        }
        case ControlKind::Edit:
        case ControlKind::Busy: {
            const skin::SkinRect r = ini.Rect(skin::kButtonSection, c.skinKey);
            widget->setGeometry(r.left, r.top, r.width, r.height);
            break;
        }
        }
    }
    if (auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY));
        busy && busy->width() <= 1 && !m_busyFrames.empty()) {
        // A skin without a place for it: centre the indicator over the window.
        const QSize size = m_busyFrames.front().size();
        busy->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                          size.height());
    }

    if (skin::CPngButton* profiles = Button(ID_PROFILE_MANAGER)) {
        profiles->SetFontAndColours(true, 10, QStringLiteral("Arial Unicode MS"), kLabelColours,
                                    kProfileButtonFormat);
        profiles->SetBoldAndEscapement(268, true);
    }
    if (skin::CPngButton* version = Button(ID_VERSION)) {
        version->setText(QString());
        version->setEnabled(false);
        version->SetFontAndColours(true, 8, QStringLiteral("Verdana Unicode MS"), kLabelColours,
                                   kVersionFormat);
    }
    for (int id : {ID_PROFILE_1, ID_PROFILE_2, ID_PROFILE_3, ID_PROFILE_DEFAULT, ID_MACRO_EDIT, IDOK,
                   IDCANCEL, ID_APPLY, ID_SWITCH}) {
        if (skin::CPngButton* b = Button(id))
            b->SetFontAndColours(true, 9, QStringLiteral("Arial Unicode MS"), kCaptionColours);
    }
    if (skin::CPngButton* bank = Button(ID_LOCK_BANK))
        bank->SetPairMode(true, m_colour0, m_colour1);

    // Tooltips of the window buttons.
    const std::pair<int, const char*> tips[] = {{ID_HELP, "MAIN_HELP_PROMPT"},
                                                {ID_CLOSE, "MAIN_CLOSE_PROMPT"},
                                                {ID_MINIMIZE, "MAIN_MINIMIZE_PROMPT"},
                                                {ID_BUTTON_MENU, "MAIN_MENU_PROMPT"}};
    for (const auto& [id, key] : tips)
        if (skin::CPngButton* b = Button(id))
            b->SetToolTipText(LangText(key));
}

int64_t CTarvelonDlg::SendWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (QThread::currentThread() == thread())
        return Dispatch(message, wParam, lParam);
    int64_t result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = Dispatch(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}

void CTarvelonDlg::PostWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Dispatch(message, wParam, lParam); }, Qt::QueuedConnection);
}

int64_t CTarvelonDlg::Dispatch(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (m_shuttingDown && message != kTestQueryMessage)
        return 0;
    switch (message) {
    case UM_OPEN:
        if (wParam != TAG_OPEN)
            return 0;
        if (m_applying) {
            PostWindowMessage(message, wParam, lParam);
            return 1;
        }
        // Answer the sender first: a no-keyboard box must not keep a second start waiting.
        QTimer::singleShot(0, this, [this] { OpenAction(); });
        return 1;
    case UM_KILL:
        if (wParam != TAG_KILL)
            return 0;
        QTimer::singleShot(0, this, [this] { ExitCommand(); });
        return 1;
    case UM_INIT:
        if (wParam != TAG_INIT)
            return 0;
        DeferredInit();
        return 1;
    case UM_PROFILE:
        if (wParam != TAG_PROF)
            return 0;
        m_services.data.LoadFromKeyboard();
        SetChangesPending(false);
        if (int slot = m_link ? m_link->CachedActiveProfile() : -1; slot >= 0 && slot <= 2) {
            const int ids[] = {ID_PROFILE_1, ID_PROFILE_2, ID_PROFILE_3};
            for (int i = 0; i < 3; ++i)
                if (skin::CPngButton* b = Button(ids[i]))
                    b->SetOnState(i == slot);
        }
        return 1;
    case UM_BANK:
        if (wParam != TAG_DEL)
            return 0;
        if (skin::CPngButton* bank = Button(ID_LOCK_BANK); bank && m_link)
            bank->SetPairSelected((m_link->BankStatus()[1] & 1) != 0);
        return 1;
    case UM_LANGUAGE:
        if (wParam != TAG_LANG)
            return 0;
        if (m_about)
            m_about->Dispatch(message, wParam, lParam);
        ApplyLanguage();
        return 1;
    case UM_SLIDER:
        // The brightness and speed sliders belong to the lighting panel.
        return 0;
    case UM_DETACHED:
        Detached();
        return 1;
    case UM_TRAY:
        if (wParam != kTrayIconId)
            return 0;
        OnTray(lParam);
        return 1;
    case kApplyMessage:
        Apply();
        return 1;
    case kTestQueryMessage:
#ifdef TARVELON_TEST_HOOKS
        if (wParam != kTestQueryTag)
            return 0;
        switch (lParam) {
        case 0:
            return isVisible() ? 1 : 0;
        case 1:
            return TrayIconId();
        case 2:
            return m_monitor ? m_monitor->DeviceCount() : 0;
        case 3:
            return AboutOpen() ? 1 : 0;
        case 4:
            return m_link ? m_link->CachedActiveProfile() : -1;
        case 5:
            return (windowFlags() & Qt::Tool) == Qt::Tool ? 0 : 1; // taskbar entry shown
        default:
            return 0;
        }
#else
        return 0;
#endif
    default:
        return 0;
    }
}

void CTarvelonDlg::OnCommand(int id)
{
    if (m_applying || m_shuttingDown)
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
        if (m_link)
            m_link->CmdTest();
        break;
    case ID_WEB_HIDDEN:
        m_services.shell.Open(m_link_address, "", "", true);
        break;
    case ID_HELP:
        RunHelp();
        break;
    case ID_MINIMIZE:
        showMinimized();
        break;
    case ID_CLOSE:
    case ID_TRAY_EXIT:
    case ID_EXIT_NO_MENU:
        ExitCommand();
        break;
    case ID_BUTTON_MENU: {
        // The button menu's items (restore, backup) belong to the backup feature.
        QMenu menu(this);
        QAction* restore = menu.addAction(LangText("MENU_1"));
        QAction* backup = menu.addAction(LangText("MENU_2"));
        restore->setData(ID_MENU_RESTORE);
        backup->setData(ID_MENU_BACKUP);
        restore->setEnabled(false);
        backup->setEnabled(false);
        menu.exec(QCursor::pos());
        break;
    }
    case ID_TRAY_OPEN:
        OpenAction();
        break;
    case ID_SYSTEM_ABOUT:
    case ID_TRAY_ABOUT:
        ShowAbout();
        break;
    case ID_LANGUAGE_REFRESH:
        if (m_tray)
            m_tray->SetToolTip(LangText("KEYBOARD_TRAY_DESC"));
        update();
        break;
    case ID_WEB_1:
    case ID_WEB_2:
    case ID_WEB_3:
        OpenWeb(id);
        break;
    default:
        break;
    }
}

void CTarvelonDlg::OpenWeb(int id)
{
    m_services.shell.Open(kWebAddresses[id - ID_WEB_1], "", "", true);
}

void CTarvelonDlg::DeferredInit()
{
    // The notification-area icon: Open is the default item of its menu.
    m_tray = std::make_unique<uikit::CTrayIcon>();
    m_tray->Create(kTrayIconId, windowIcon(), LangText("KEYBOARD_TRAY_DESC"));
    m_tray->SetIcon(kIconNoKeyboard, windowIcon());
    m_tray->SetMenuCallback([this] { ShowTrayMenu(); });
    m_tray->SetDoubleClickCallback([this] { OnCommand(ID_TRAY_OPEN); });
    m_initDone.store(true);
    if (m_monitor)
        m_monitor->SetInitDone();
    hide();
}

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
        m_link_address, m_services.language, m_services.shell, [this] { RunHelp(); }, this);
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
