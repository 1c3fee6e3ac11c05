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
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "uikit/HyperLink.h"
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

std::string main_dialog::WebAddressOr(const std::string& address, const std::string& fallback)
{
    return uikit::CHyperLink::IsWebAddress(QString::fromStdString(address)) ? address : fallback;
}

namespace {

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

    // 9: the button faces, read once for the run.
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
    // The faces of the first paint are drawn on another core while the controls are
    // built and the keyboard is read; the others wait for their first use.
    m_facesDrawn = skin::PrefetchSurfaces({m_faces.normal, m_faces.disabled, m_faces.pressed});
    for (int frame = 1; frame <= 10; ++frame)
        m_busyFrames.emplace_back(QString::fromStdString(skins + "jdt" + std::to_string(frame) + ".bmp"));

    // 10: the web address of the hidden web button and the about box.
    // The skin file is outside input and the shell also starts programs: only a
    // web address is taken.
    m_linkAddress = WebAddressOr(Skin().Link(kDefaultLink), kDefaultLink);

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
        m_services.shell.Open(m_linkAddress, "", "", true);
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

} // namespace tarvelon::ui
