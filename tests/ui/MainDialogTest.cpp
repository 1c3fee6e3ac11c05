// The real main window, offscreen, against a whole virtual keyboard in the
// process: keys, Cancel, Exit, the about box, Apply and message tags.
#include "ui/main/MainDialog.h"

#include "device/VirtualKeyboard.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "skin/Language.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDataPort.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/WindowMessages.h"
#include "uikit/TrayIcon.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "ui_main_dialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

template <typename Pred>
bool PumpUntil(Pred pred, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return pred();
}

// Counts what the window asked of the profile store.
class RecordingData : public MainDataPort
{
public:
    std::function<void()> onRelease;
    std::atomic<int> commits{0};
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};
    void CreateEmptyStore() override {}
    bool Commit() override
    {
        ++commits;
        return true;
    }
    void LoadFromKeyboard() override { ++loads; }
    void ReleaseStores() override
    {
        if (onRelease)
            onRelease();
        ++releases;
    }
};

class MainDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const fs::path home = fs::temp_directory_path() / ("tarvelon-ui-" + std::to_string(::getpid()));
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        TestApp();
    }

    MainDialogTest()
        : registry(fs::path(std::getenv("XDG_CONFIG_HOME")) / "registry.reg"),
          language(TARVELON_PROGRAM_DIR, registry, [] { return uint16_t{0x0409}; })
    {
        window = std::make_unique<CTarvelonDlg>(CTarvelonDlg::Services{
            TARVELON_PROGRAM_DIR,
            fs::path(TARVELON_PROGRAM_DIR) / "Help",
            fs::path(TARVELON_PROGRAM_DIR) / "Skins" / "Main.ini",
            language,
            prompt,
            shell,
            data,
            [] {},
            startHidden,
            {},
            [this] {
                device::BindResult bound;
                bound.transport = keyboard.Functions();
                bound.transport.Init(0);
                bound.ok = true;
                return bound;
            },
        });
        window->InitDialog();
        // The keyboard is found and the deferred initialisation runs.
        EXPECT_TRUE(PumpUntil([&] {
            return window->InitDone() && window->Monitor()->Idle() && window->TrayIconId() == kIconConnected;
        }));
        EXPECT_EQ(window->Monitor()->DeviceCount(), 1);
    }

    ~MainDialogTest() override
    {
        window->ExitCommand();
        window.reset();
    }

    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        QApplication::sendEvent(window.get(), &release);
    }

    int AboutBoxes() const
    {
        return static_cast<int>(window->findChildren<QDialog*>(QStringLiteral("about")).size());
    }

    device::VirtualKeyboard keyboard;
    platform::RegistryStore registry;
    skin::Language language;
    platform::ScriptedPrompt prompt;
    platform::RecordingShell shell;
    RecordingData data;
    std::atomic<bool> startHidden{true};
    std::unique_ptr<CTarvelonDlg> window;
};

TEST_F(MainDialogTest, StartsHiddenWithTheTrayIconOfAConnectedKeyboard)
{
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->TrayIconId(), kIconConnected);
    EXPECT_EQ(data.loads.load(), 1);
    EXPECT_FALSE(window->ChangesPending());
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
}

TEST_F(MainDialogTest, EnterAndEscapeDoNothing)
{
    window->OpenAction();
    ASSERT_TRUE(window->isVisible());
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        Key(key);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(data.releases.load(), 0);
}

TEST_F(MainDialogTest, CancelHidesAndTheProgramKeepsRunning)
{
    window->OpenAction();
    window->OnCommand(IDCANCEL);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->Tray()->IsShown());
    EXPECT_EQ(data.releases.load(), 0);
    // It still answers.
    EXPECT_EQ(window->Dispatch(UM_OPEN, TAG_OPEN, 0), 1);
    EXPECT_TRUE(PumpUntil([&] { return window->isVisible(); }));
}

TEST_F(MainDialogTest, ExitWithTheAboutBoxOpenClosesItFirst)
{
    window->OnCommand(ID_TRAY_ABOUT);
    ASSERT_TRUE(window->AboutOpen());
    bool aboutOpenAtRelease = true;
    data.onRelease = [&] {
        aboutOpenAtRelease = window->AboutOpen() && window->findChild<QDialog*>("about")->isVisible();
    };
    window->OnCommand(ID_CLOSE);
    EXPECT_FALSE(aboutOpenAtRelease);
    EXPECT_EQ(data.releases.load(), 1);
    EXPECT_FALSE(window->Tray()->IsShown());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainDialogTest, TheAboutBoxOpenedTwiceIsOneBox)
{
    window->OnCommand(ID_TRAY_ABOUT);
    window->OnCommand(ID_SYSTEM_ABOUT);
    EXPECT_EQ(AboutBoxes(), 1);
    EXPECT_EQ(window->findChild<QDialog*>("about")->windowTitle().toStdString(),
              language.Text("LANG_ABOUT_TITLE"));
}

TEST_F(MainDialogTest, ApplyWithNothingPendingShowsTheBusyIndicatorAndSendsNothing)
{
    keyboard.Model().ClearLog();
    window->OnCommand(ID_APPLY); // disabled button, but the command still arrives by id
    EXPECT_TRUE(window->BusyShown());
    EXPECT_TRUE(PumpUntil([&] { return !window->BusyShown(); }));
    EXPECT_EQ(data.commits.load(), 0);
    keyboard.Cable().Drain();
    EXPECT_TRUE(keyboard.Model().Log().empty());
}

TEST_F(MainDialogTest, ApplyWithPendingChangesCommitsAndDisablesApply)
{
    window->SetChangesPending(true);
    EXPECT_TRUE(window->Control(ID_APPLY)->isEnabled());
    window->Dispatch(0x001E, 0, 0); // this message runs Apply first
    EXPECT_EQ(data.commits.load(), 1);
    EXPECT_FALSE(window->ChangesPending());
    EXPECT_FALSE(window->Control(ID_APPLY)->isEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !window->BusyShown(); }));
}

TEST_F(MainDialogTest, AMessageWithAWrongTagDoesNothing)
{
    struct Case
    {
        uint32_t message;
        uint64_t wrongTag;
    };
    for (const Case& c :
         {Case{UM_OPEN, TAG_KILL}, Case{UM_KILL, TAG_OPEN}, Case{UM_INIT, 0}, Case{UM_PROFILE, TAG_INIT},
          Case{UM_BANK, TAG_LANG}, Case{UM_LANGUAGE, TAG_DEL}, Case{UM_TRAY, 141}})
        EXPECT_EQ(window->Dispatch(c.message, c.wrongTag, 0), 0) << std::hex << c.message;
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompt.ShownTexts().empty());
    EXPECT_EQ(data.releases.load(), 0);
    EXPECT_EQ(data.loads.load(), 1);
}

TEST_F(MainDialogTest, UnplugClosesTheAboutBoxAndHidesTheWindow)
{
    window->OpenAction();
    window->OnCommand(ID_TRAY_ABOUT);
    keyboard.Cable().Unplug();
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconNoKeyboard; }));
    EXPECT_TRUE(PumpUntil(
        [&] { return !window->AboutOpen() || !window->findChild<QDialog*>("about")->isVisible(); }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Link()->CachedActiveProfile(), -1);

    // Opening now shows the no-device box and leaves the window hidden.
    window->OnCommand(ID_TRAY_OPEN);
    ASSERT_EQ(prompt.ShownTexts().size(), 1u);
    EXPECT_EQ(prompt.ShownTexts()[0], language.Text("MAIN_NO_DEVICE_PROMPT"));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainDialogTest, HelpAndTheWebButtonGoThroughTheShell)
{
    window->OnCommand(ID_HELP);
    window->OnCommand(ID_WEB_HIDDEN);
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, "index.html");
    EXPECT_EQ(fs::path(calls[0].workingFolder), fs::path(TARVELON_PROGRAM_DIR) / "Help");
    EXPECT_EQ(calls[1].file.rfind("https://", 0), 0u) << calls[1].file;
}

TEST_F(MainDialogTest, IndicatorEventsSwitchTheTrayIcon)
{
    keyboard.Cable().RaiseEvent(0x1811);
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconIndicator; }));
    keyboard.Cable().RaiseEvent(0x1810);
    EXPECT_TRUE(PumpUntil([&] { return window->TrayIconId() == kIconConnected; }));
}

} // namespace
} // namespace tarvelon::ui

namespace tarvelon::ui {
namespace {

TEST(MainDialogLink, OnlyWebAddressesFromTheSkinReachTheShell)
{
    struct Case
    {
        const char* link;
        const char* opened;
    };
    const Case cases[] = {
        {"https://nivora.example/x1", "https://nivora.example/x1"},
        {"http://example.org/a?b=c", "http://example.org/a?b=c"},
        {"/usr/bin/xterm", "fallback"},
        {"file:///etc/passwd", "fallback"},
        {"xterm -e sh", "fallback"},
        {"", "fallback"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(main_dialog::WebAddressOr(c.link, "fallback"), c.opened) << c.link;
}

} // namespace
} // namespace tarvelon::ui
