#include "app/TarvelonApp.h"

#include "app/PlatformInstanceOps.h"
#include "app/TestHooks.h"
#include "app/WindowHost.h"
#include "ids/MainWindowIds.h"
#include "language/Language.h"
#include "openrgb/ProgramServer.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "platform/RegistryStore.h"
#include "platform/ScreenLockWatch.h"
#include "platform/ShellOpen.h"
#include "platform/SystemLanguage.h"
#include "platform/X11FocusSource.h"
#include "profiles/UserFolder.h"
#include "session/AutoSwitch.h"
#include "session/KeyboardSession.h"
#include "session/ScreenLighting.h"
#include "session/SessionModels.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "ui/main/MainDialog.h"
#include "uikit/AccessibleControls.h"
#include "uikit/PopupTheme.h"
#include "uikit/WarmUp.h"

#include <iostream>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace tarvelon::app {

namespace {

// Conditions the program cannot live without end it quietly: one line, exit code 0.
int EndQuietly(const std::string& why)
{
    std::cerr << "Tarvelon: " << why << std::endl;
    return 0;
}

bool ShapedWindowsOffered()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
           platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

CTarvelonApp::CTarvelonApp(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

CTarvelonApp::~CTarvelonApp() = default;

int CTarvelonApp::Run(int& argc, char** argv)
{
    ProcessState& s = m_state;

    s.registry = std::make_unique<platform::RegistryStore>(platform::RegistryStore::DefaultFile());
    s.paths = ResolveInstallPaths(platform::ExecutablePath());
    // A key that can neither be opened nor created is ignored: later writes fail silently.
    s.registry->OpenOrCreateKey(kSettingsKey);

    // The command line and the single-instance handover come before any window
    // exists, so that a second start can leave without ever showing one.
    std::unique_ptr<platform::Shell> shell = platform::MakeDesktopShell();
    PlatformInstanceOps ops(s, *shell);
    const StartDecision decision = RunStartSteps(m_arguments, s.paths.ownFileName, ops);
    if (decision.leave)
        return decision.exitCode;

    QApplication application(argc, argv);
    // The font configuration loads on the other core while this thread reads the skin.
    const std::future<void> fonts =
        uikit::WarmUpFonts({QApplication::font().family(), QString::fromLatin1(skin::kSkinFont),
                            QString::fromLatin1(skin::kVersionFont)});
    // So does the session bus, which the accessibility bridge and the tray icon wait for.
    const std::future<void> bus = uikit::WarmUpSessionBus();
    // The main window's background and mask decode on another core too, before the window needs them.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        skin::CBaseDialog::PrefetchPictures(s.paths.mainSkinFile.string(), screen->devicePixelRatio());
    application.setQuitOnLastWindowClosed(false);
    application.setApplicationName(QString::fromUtf8(kApplicationTitle));
    // Lets the desktop tie the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVELON_APP_ID));
    uikit::ApplyPopupTheme(application, s.paths.mainSkinFile);
    uikit::InstallAccessibleControls();

    language::Language language(s.paths.programFolder, *s.registry,
                                [] { return platform::SystemDefaultLanguageId(); });

    // The user folder is provisioned before the first store use.
    const profiles::UserPaths userPaths =
        profiles::UserPaths::Under(platform::XdgDataHome(), s.paths.programFolder);
    profiles::FirstRunInitialisation(userPaths);

    std::unique_ptr<platform::Prompt> prompt = MakePromptForThisRun();
    session::KeyboardSession keyboard(session::SessionServices{
        .programFolder = s.paths.programFolder,
        .userPaths = userPaths,
        .texts = language,
        .prompt = *prompt,
        .startHidden = decision.startHidden,
        .writeBehind = true,
        .lockLighting = session::ReadLockLighting(*s.registry),
    });
    // The keyboard: the transport, the link and the first count. The first
    // connection run waits until the tray icon it switches exists.
    if (std::string error; !keyboard.Start(error))
        return EndQuietly("cannot use the transport library: " + error);
    if (!ShapedWindowsOffered())
        return EndQuietly("this display offers no shaped windows");
    // The keyboard's lighting sleeps with the screen: logind and the screensavers tell when.
    const std::unique_ptr<platform::ScreenLockWatch> lockWatch =
        platform::WatchScreenLock([&keyboard](platform::LockEvent event, platform::LockSource) {
            switch (event) {
            case platform::LockEvent::Locked:
            case platform::LockEvent::Unlocked:
                keyboard.ScreenLocked(event == platform::LockEvent::Locked);
                break;
            case platform::LockEvent::PreparingForSleep:
            case platform::LockEvent::Resumed:
                keyboard.Sleeping(event == platform::LockEvent::PreparingForSleep);
                break;
            }
        });

    platform::AppProfile appProfile(*s.registry, kRegistryKeyName, kApplicationTitle);
    // The keyboard follows the application in front, where the desktop says which one that is.
    platform::FocusSourceResult focus =
        platform::MakeDesktopFocusSource(QGuiApplication::platformName().toStdString());
    if (!focus.source && session::AutoSwitchRules(*s.registry).Read().enabled)
        std::cerr << "Tarvelon: automatic slot switching is not available: " << focus.unavailable << "\n";
    platform::QtFileDialogs fileDialogs;
    platform::QtColorDialogs colourDialogs;
    session::SessionModels models({
        .session = keyboard,
        .texts = language,
        .prompt = *prompt,
        .shell = *shell,
        .dialogs = fileDialogs,
        .appProfile = appProfile,
        .registry = *s.registry,
        .packageFolder = s.paths.programFolder / "Package",
        .focus = focus.source.get(),
    });

    // The OpenRGB SDK server, when the user turned it on; it follows the setting from now on.
    openrgb::ProgramServer openRgb({
        .session = keyboard,
        .registry = *s.registry,
        .statusFile = openrgb::StatusFile(),
        .pid = static_cast<uint32_t>(::getpid()),
    });

    auto window = std::make_unique<ui::CTarvelonDlg>(ui::CTarvelonDlg::Services{
        .programFolder = s.paths.programFolder,
        .helpFolder = s.paths.helpFolder,
        .skinFile = s.paths.mainSkinFile,
        .language = language,
        .prompt = *prompt,
        .shell = *shell,
        .colours = colourDialogs,
        .session = keyboard,
        .models = models,
        .openRgb = &openRgb,
    });
    // The desktop's dialogs open over the window.
    fileDialogs.SetParent(window.get());
    colourDialogs.SetParent(window.get());
    // A skin the program cannot live without ends the process inside.
    window->InitDialog();
    WindowHost host({
        .window = *window,
        .session = keyboard,
        .closeMutex = [&s] { s.instanceMutex.reset(); },
        .stopFaces = [&openRgb] { openRgb.Stop(); },
    });
    // No taskbar button while hidden; the instance socket makes the window
    // reachable by a second start.
    host.Listen();
    openRgb.Start();
    if (OpenAtStartForThisRun())
        QTimer::singleShot(0, window.get(), [&window] { window->OnCommand(ids::ID_TRAY_OPEN); });

    // The event loop is the life of the process; the window stays hidden until the Open action.
    const int result = application.exec();
    host.Shutdown();
    window.reset();
    return result;
}

} // namespace tarvelon::app
