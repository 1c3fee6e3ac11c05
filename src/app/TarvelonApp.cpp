#include "app/TarvelonApp.h"

#include "app/PlatformInstanceOps.h"
#include "app/ProfileDataPort.h"
#include "app/TestHooks.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/Prompts.h"
#include "platform/QtPrompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "platform/SystemLanguage.h"
#include "profiles/UserFolder.h"
#include "skin/Language.h"
#include "ui/main/MainDialog.h"
#include "uikit/PopupTheme.h"

#include <atomic>

#include <QApplication>

namespace tarvelon::app {

CTarvelonApp::CTarvelonApp(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}

CTarvelonApp::~CTarvelonApp() = default;

int CTarvelonApp::Run(int& argc, char** argv)
{
    ProcessState& s = m_state;

    // 1-3: the registry names, the install paths and the settings key.
    s.registry = std::make_unique<platform::RegistryStore>(platform::RegistryStore::DefaultFile());
    s.appProfile = std::make_unique<platform::AppProfile>(*s.registry, kRegistryKeyName, kApplicationTitle);
    s.paths = ResolveInstallPaths(platform::ExecutablePath());
    // A key that can neither be opened nor created is ignored: later writes fail silently.
    s.settingsKeyOpen = s.registry->OpenOrCreateKey(kSettingsKey);

    // 4: the two data locks exist before any worker starts.
    s.workingDataLock.emplace();
    s.appliedDataLock.emplace();

    // 5: the command line and the single-instance handover, before any window
    // exists, so that a second start can leave without ever showing one.
    std::unique_ptr<platform::Shell> shell = platform::MakeDesktopShell();
    PlatformInstanceOps ops(s, *shell);
    const StartDecision decision = RunStartSteps(m_arguments, s.paths.ownFileName, ops);
    if (decision.leave)
        return 0;
    s.startHidden = decision.startHidden;

    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    application.setApplicationName(QString::fromUtf8(kApplicationTitle));
    uikit::ApplyPopupTheme(application, s.paths.mainSkinFile);

    skin::Language language(s.paths.programFolder, *s.registry,
                            [] { return platform::SystemDefaultLanguageId(); });

    // Per-user paths and the first-run provisioning of the user folder.
    const profiles::UserPaths userPaths =
        profiles::UserPaths::Under(platform::XdgDataHome(), s.paths.programFolder);
    profiles::FirstRunInitialisation(userPaths);

    std::unique_ptr<platform::Prompt> prompt = MakePromptForThisRun();
    ProfileDataPort data(s, language, *prompt, userPaths);
    std::atomic<bool> startHidden{s.startHidden};

    auto window = std::make_unique<ui::CTarvelonDlg>(ui::CTarvelonDlg::Services{
        s.paths.programFolder,
        s.paths.helpFolder,
        s.paths.mainSkinFile,
        language,
        *prompt,
        *shell,
        data,
        [&s] { s.instanceMutex.reset(); },
        startHidden,
        {},
        {},
    });
    // Conditions the program cannot live without end the process inside.
    window->InitDialog();
    data.SetKeyboard(window->Link(), [w = window.get()] { return w->Monitor()->DefaultKeyMap(); });

    // 6: the modal run is the life of the process; the window stays hidden
    // until the Open action.
    const int result = application.exec();

    // 7: the locks go first, then the window.
    s.appliedDataLock.reset();
    s.workingDataLock.reset();
    window.reset();
    return result;
}

} // namespace tarvelon::app
