// The main window's start, its controls and the routing of messages and commands.
#include "ui/main/MainDialog.h"

#include "language/Language.h"
#include "platform/Clock.h"
#include "platform/InstanceChannel.h"
#include "platform/NamedEvents.h"
#include "platform/QtPrompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "session/CompositeEditor.h"
#include "session/FirmwareUpdate.h"
#include "session/KeyGrid.h"
#include "session/MacroEditor.h"
#include "session/ProfileManager.h"
#include "skin/DialogFaces.h"
#include "skin/PngButton.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/AboutDialog.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "ui/profile/ProfileDialog.h"
#include "ui/update/UpdateDialog.h"
#include "uikit/BitmapSlider.h"
#include "uikit/ColorComboBox.h"
#include "uikit/HyperLink.h"
#include "uikit/SkinColorButton.h"
#include "uikit/TrayIcon.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QThread>
#include <QTimer>
#include <QToolButton>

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

// The lighting panel's own widgets on the dark panel: one palette, no style
// sheet, so that fifty more widgets cost the start next to nothing.
QPalette PanelPalette(const QPalette& base)
{
    QPalette palette = base;
    const QColor text(0xd8, 0xdd, 0xe6);
    const QColor field(0x15, 0x18, 0x1d);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::Button, field);
    palette.setColor(QPalette::Window, field);
    return palette;
}

} // namespace

CTarvelonDlg::CTarvelonDlg(Services services, QWidget* parent)
    : skin::CBaseDialog(kMainDialogId, services.skinFile.string(), parent), m_services(std::move(services)),
      m_session(m_services.session)
{
    // A tool window has no taskbar button while it is hidden.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvelon"));
    m_session.SetView(this);
    CreateChildModels();
}

CTarvelonDlg::~CTarvelonDlg()
{
    CloseChildDialogs();
    // The session outlives the window: it must not reach the profile manager's model.
    session::SessionHooks& hooks = m_session.Hooks();
    hooks.managerOpen = nullptr;
    hooks.managerHasEdits = nullptr;
    hooks.managerFollowSlot = nullptr;
    hooks.editorOpen = nullptr;
    m_session.SetView(nullptr);
    m_session.Stop();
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
    // The skin first: without its background and mask there is no window.
    if (!skin::CBaseDialog::OnInitDialog())
        return false;
    setWindowIcon(
        QIcon(QString::fromStdString((m_services.programFolder / "Skins" / "tarvelon.png").string())));
    m_initDone = false;

    // The keyboard: the transport, the link and the first count. The first
    // connection run waits until the tray icon it switches exists.
    if (std::string error; !m_session.Start(error))
        EndStart("cannot use the transport library: " + error);

    if (!ShapedWindowsOffered())
        EndStart("this display offers no shaped windows");

    // Nothing to apply until the keyboard has been read.
    m_session.CreateEmptyStore();
    ApplyEnabledChanged(false);

    // The button faces, read once for the run.
    const QSize client = Background().size();
    const std::string skins = (m_services.programFolder / "Skins").string() + "/";
    auto& cache = skin::SurfaceCache::Instance();
    m_faces = skin::LoadDialogFaces(kMainDialogId, m_services.programFolder / "Skins", "main", client);
    m_arrowSprite = cache.Get(kMainDialogId, skins + "Arrow.jpg", client);
    m_colour0 = cache.Get(kMainDialogId, skins + "main_color0.jpg", client);
    m_colour1 = cache.Get(kMainDialogId, skins + "main_color1.jpg", client);
    // The faces of the first paint are drawn on another core while the controls are
    // built and the keyboard is read; the others wait for their first use.
    m_facesDrawn = skin::PrefetchSurfaces({m_faces.normal, m_faces.disabled, m_faces.pressed});
    for (int frame = 1; frame <= 10; ++frame)
        m_busyFrames.emplace_back(QString::fromStdString(skins + "jdt" + std::to_string(frame) + ".bmp"));

    // The skin file is outside input and the shell also starts programs: only a
    // web address is taken.
    m_linkAddress = WebAddressOr(Skin().Link(kDefaultLink), kDefaultLink);

    m_colorDialogs = std::make_unique<platform::QtColorDialogs>(this);
    CreateControls();
    SkinControls();
    SetupGridCaptions();
    ApplyFlip();
    m_markMode = true;
    ToggleMarkMode(); // off, with its caption
    m_lighting = new LightingPanelView(*this, m_session, m_services.language, m_session.UserPaths());
    m_lighting->Bind();

    // No taskbar button while hidden; the instance socket makes the window
    // reachable by a second start.
    m_instanceServer = std::make_unique<platform::InstanceServer>(
        [this](const platform::WindowMessage& m) { return Dispatch(m.message, m.wParam, m.lParam); });
    m_instanceServer->Listen();
    setWindowTitle(LangText("MAIN_CAPTION"));

    m_namedEvents = std::make_unique<platform::NamedEventSet>();
    m_namedEvents->Create(std::string(kNamedEventPrefix) + "Main_", kNamedEventCount);

    // Mark mode starts off: the Switch button offers the key-function caption.
    if (skin::CPngButton* sw = Button(ID_SWITCH))
        sw->setText(LangText("MAIN_SWITCH_FUNCTION_TEXT"));

    // The tray icon once the event loop runs; the texts now.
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
    const QPalette panel = PanelPalette(palette());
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
        case ControlKind::Busy:
        case ControlKind::Label: {
            auto* label = new QLabel(this);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            widget = label;
            break;
        }
        case ControlKind::Picture: {
            auto* picture = new QToolButton(this);
            picture->setAutoRaise(true);
            // Registering the control routes its clicks to OnCommand.
            widget = picture;
            break;
        }
        case ControlKind::ComboBox:
            widget = new QComboBox(this);
            break;
        case ControlKind::ColourList:
            widget = new uikit::CColorComboBox(this);
            break;
        case ControlKind::Slider: {
            auto* slider = new uikit::CBitmapSlider(c.id, this);
            slider->SetOwner([this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
                PostWindowMessage(message, wParam, lParam);
            });
            widget = slider;
            break;
        }
        case ControlKind::ColourButton:
            widget = new uikit::CSkinColorButton(m_colorDialogs.get(), this);
            break;
        }
        widget->setObjectName(QStringLiteral("control_%1").arg(c.id));
        if (c.kind >= ControlKind::Label)
            widget->setPalette(panel);
        widget->setEnabled(c.enabled);
        widget->setVisible(c.shown);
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
            button->Bind(ini, skin::kButtonSection, c.skinKey, m_faces);
            if (!c.enabled)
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
        default: {
            const skin::SkinRect r = ini.Rect(skin::kButtonSection, c.skinKey);
            widget->setGeometry(r.left, r.top, r.width, r.height);
            break;
        }
        }
        if (c.font == ControlFont::None || c.kind != ControlKind::Button)
            continue;
        auto* button = static_cast<skin::CPngButton*>(widget);
        switch (c.font) {
        case ControlFont::Caption:
            button->SetFontAndColours(true, 9, QStringLiteral("Arial Unicode MS"), kCaptionColours);
            break;
        case ControlFont::ProfileManager:
            button->SetFontAndColours(true, 10, QStringLiteral("Arial Unicode MS"), kLabelColours,
                                      kProfileButtonFormat);
            button->SetBoldAndEscapement(268, true);
            break;
        case ControlFont::Version:
            button->setText(QString());
            button->SetFontAndColours(true, 8, QStringLiteral("Verdana Unicode MS"), kLabelColours,
                                      kVersionFormat);
            break;
        case ControlFont::None:
            break;
        }
    }
    if (auto* busy = qobject_cast<QLabel*>(Control(ID_BUSY));
        busy && busy->width() <= 1 && !m_busyFrames.empty()) {
        // A skin without a place for it: centre the indicator over the window.
        const QSize size = m_busyFrames.front().size();
        busy->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                          size.height());
    }
    if (skin::CPngButton* bank = Button(ID_LOCK_BANK))
        bank->SetPairMode(true, m_colour0, m_colour1);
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
        // Answer the sender first: a no-keyboard box must not keep a second start waiting.
        QTimer::singleShot(0, this, [this] {
            OpenAction();
            CheckFirmwareVersion();
        });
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
        m_session.OnAttached();
        return 1;
    case UM_BANK:
        if (wParam != TAG_DEL)
            return 0;
        m_session.OnBankMessage();
        return 1;
    case UM_LANGUAGE:
        if (wParam != TAG_LANG)
            return 0;
        if (m_about)
            m_about->Dispatch(message, wParam, lParam);
        ApplyLanguage();
        if (m_lighting)
            m_lighting->Reload();
        return 1;
    case UM_SLIDER:
        if (m_lighting)
            m_lighting->OnSlider(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case UM_DETACHED:
        m_session.OnDetached();
        return 1;
    case UM_TRAY:
        if (wParam != kTrayIconId)
            return 0;
        OnTray(lParam);
        return 1;
    case UM_KEYBOARD_CHANGED:
        if (wParam != TAG_CHNG)
            return 0;
        // Answered at once: the sender must not wait for the keyboard to be read.
        FollowOutsideChanges(static_cast<unsigned>(lParam) & session::kAllOutsideChanges);
        return 1;
    case kTestQueryMessage:
#ifdef TARVELON_TEST_HOOKS
        if (wParam != kTestQueryTag)
            return 0;
        return TestQuery(lParam);
#else
        return 0;
#endif
    default:
        return 0;
    }
}

void CTarvelonDlg::FollowOutsideChanges(unsigned changes)
{
    constexpr int kBusyRetryMs = 50;
    m_outsideChanges |= changes;
    if (m_outsideQueued || m_outsideChanges == 0)
        return;
    m_outsideQueued = true;
    QTimer::singleShot(m_session.Busy() ? kBusyRetryMs : 0, this, [this] {
        m_outsideQueued = false;
        if (m_shuttingDown)
            return;
        if (m_session.Busy()) {
            FollowOutsideChanges(0);
            return;
        }
        m_session.OnChangedElsewhere(std::exchange(m_outsideChanges, 0u));
    });
}

int64_t CTarvelonDlg::TestQuery(int64_t what)
{
    switch (what) {
    case kQueryShown:
        return isVisible() ? 1 : 0;
    case kQueryTrayIcon:
        return TrayIconId();
    case kQueryKeyboardCount:
        return m_session.DeviceCount();
    case kQueryAboutOpen:
        return AboutOpen() ? 1 : 0;
    case kQueryCachedSlot:
        return m_session.ActiveSlot();
    case kQueryTaskbarEntry:
        return (windowFlags() & Qt::Tool) == Qt::Tool ? 0 : 1;
    case kQueryApplyEnabled:
        return m_session.ChangesPending() ? 1 : 0;
    case kQueryProfileManagerOpen:
        return ProfileDialog() ? 1 : 0;
    case kQueryUpdateDialogOpen:
        return UpdateDialog() ? 1 : 0;
    case kQueryPopupOpen:
        return QApplication::activePopupWidget() ? 1 : 0;
    case kQueryFileDialogOpen:
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? 1 : 0;
    case kQueryKeyEditorOpen:
        return m_compositeDlg && m_compositeDlg->isVisible() ? 1 : 0;
    case kQueryMessageBox:
        return OpenMessageBoxKind();
    case kQueryBusy:
        return m_session.Busy() ? 1 : 0;
    case kQueryFrontControlCount:
        return static_cast<int64_t>(FrontControls().size());
    case kQueryFront:
        if (const QWidget* front = FrontWindow())
            return front == this ? 1 : 2;
        return 0;
    case kQuerySelectedSlot:
        return m_session.SelectedSlot();
    default:
        break;
    }
    const auto centreOf = [](const QWidget* control) {
        const QPoint centre = control->mapToGlobal(control->rect().center());
        return (static_cast<int64_t>(centre.x()) << 16) | centre.y();
    };
    if (what >= kQueryFrontControlId && what < kQueryFrontControlCentre + 100000) {
        const bool centre = what >= kQueryFrontControlCentre;
        const auto n =
            static_cast<std::size_t>(what - (centre ? kQueryFrontControlCentre : kQueryFrontControlId));
        const std::vector<std::pair<int, QWidget*>> controls = FrontControls();
        if (n >= controls.size())
            return -1;
        return centre ? centreOf(controls[n].second) : controls[n].first;
    }
    // The centre of a control on the screen, for a real pointer click: x << 16 | y;
    // -1 when the control does not exist or is not shown.
    const std::pair<int64_t, const skin::CBaseDialog*> ranges[] = {
        {kQueryControlCentre, this},
        {kQueryProfileControlCentre, ProfileDialog()},
        {kQueryUpdateControlCentre, UpdateDialog()},
        {kQueryKeyEditorControlCentre, KeyEditor()},
    };
    for (const auto& [first, dialog] : ranges) {
        if (what < first || what >= first + 100000)
            continue;
        QWidget* control = dialog ? dialog->Control(static_cast<int>(what - first)) : nullptr;
        if (!control || !control->isVisible())
            return -1;
        return centreOf(control);
    }
    return 0;
}

int64_t CTarvelonDlg::OpenMessageBoxKind() const
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!box && window->isVisible())
            box = qobject_cast<QMessageBox*>(window);
    if (!box)
        return 0;
    return (box->standardButtons() & QMessageBox::Yes) ? 2 : 1;
}

QWidget* CTarvelonDlg::FrontWindow() const
{
    if (QApplication::activePopupWidget())
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return isVisible() && !isMinimized() ? const_cast<CTarvelonDlg*>(this) : nullptr;
}

std::vector<std::pair<int, QWidget*>> CTarvelonDlg::FrontControls() const
{
    std::vector<std::pair<int, QWidget*>> controls;
    QWidget* front = FrontWindow();
    const auto usable = [](const QWidget* control) { return control->isVisible() && control->isEnabled(); };
    if (auto* dialog = qobject_cast<skin::CBaseDialog*>(front)) {
        for (int id : dialog->ControlIds())
            if (QWidget* control = dialog->Control(id); control && usable(control))
                controls.emplace_back(id, control);
    } else if (front) {
        auto* box = qobject_cast<QMessageBox*>(front);
        for (QAbstractButton* button : front->findChildren<QAbstractButton*>())
            if (usable(button))
                controls.emplace_back(box ? static_cast<int>(box->standardButton(button)) : 0, button);
    }
    return controls;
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
    case ID_BUTTON_MENU:
        ShowButtonMenu();
        break;
    case ID_PROFILE_MANAGER:
        OpenProfileManager();
        break;
    case ID_MENU_RESTORE:
    case ID_MENU_BACKUP:
    case ID_UPDATE_DIALOG:
        RunButtonMenuCommand(id);
        break;
    case ID_TRAY_OPEN:
        OpenAction();
        break;
    case ID_SYSTEM_ABOUT:
    case ID_TRAY_ABOUT:
        ShowAbout();
        break;
    case ID_AUTOSWITCH_DIALOG:
        ShowAutoSwitch();
        break;
    case ID_SWITCH:
        ToggleMarkMode();
        break;
    case ID_FLIP_1:
    case ID_FLIP_2:
        ToggleFlipSetting();
        break;
    case ID_MACRO_EDIT:
        if (const std::optional<session::GridTarget> target = session::GridTargetOf(id, m_session.Bank()))
            OpenKeyEditor(*target);
        break;
    case ID_LANGUAGE_REFRESH:
        // The lighting is read again and the mode list takes the language's names.
        if (m_lighting)
            m_lighting->Reload();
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
        if (id >= session::kMenuDefault && id <= session::kMenuLastCommand)
            m_session.OnProfileMenuCommand(id);
        else if (!RouteGridCommand(id) && m_lighting)
            m_lighting->OnCommand(id);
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
    TrayIconChanged(m_session.TrayIcon());
    m_tray->SetMenuCallback([this] { Dispatch(UM_TRAY, kTrayIconId, kTrayRightButtonUp); });
    m_tray->SetDoubleClickCallback([this] { Dispatch(UM_TRAY, kTrayIconId, kTrayLeftButtonDoubleClick); });
    m_session.RebuildProfileMenu();
    m_initDone = true;
    m_session.SetInitDone();
    hide();
}

} // namespace tarvelon::ui
