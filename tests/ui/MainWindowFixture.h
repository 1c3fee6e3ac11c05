// The real main window, offscreen, on a keyboard session against a whole
// virtual keyboard in the process, with scripted message boxes, file dialogs
// and shell, and its own registry file.
#pragma once

#include "QtWaitFor.h"
#include "TestApp.h"
#include "app/WindowHost.h"
#include "device/testing/VirtualKeyboard.h"
#include "language/Language.h"
#include "openrgb/ServerControl.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "platform/ShellOpen.h"
#include "session/KeyboardSession.h"
#include "session/SessionModels.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/MainDialog.h"
#include "ui/main/WindowDialogs.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvelon::ui {

using testing::TestApp;

// Members are built in the order they are declared, and later ones hold on to earlier ones: the
// registry comes before the language, both the language and the prompt before the session, and the
// session before the models. Moving a member up can hand out a reference to something not yet
// built.
class MainWindowFixture : public ::testing::Test
{
protected:
    // Runs once before the first fixture of a suite, since no widget may be created without a
    // QApplication.
    static void SetUpTestSuite() { TestApp(); }

    // XDG_CONFIG_HOME and XDG_DATA_HOME must be set by now, because getenv gives null for a
    // missing variable and no path can be made from that.
    MainWindowFixture()
        : registry(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "registry.reg"),
          language(TARVELON_PROGRAM_DIR, registry, [] { return uint16_t{0x0409}; }),
          keyboardSession(session::SessionServices{
              .programFolder = TARVELON_PROGRAM_DIR,
              .userPaths = profiles::UserPaths::Under(std::getenv("XDG_DATA_HOME"), TARVELON_PROGRAM_DIR),
              .texts = language,
              .prompt = prompt,
              .bindTransport =
                  [this] {
                      // Stands in for loading a real transport: it hands out the virtual
                      // keyboard's functions and reports success only if Init returns more than 0.
                      device::BindResult bound;
                      bound.transport = keyboard.Functions();
                      bound.ok = bound.transport.Init(0) > 0;
                      return bound;
                  },
              .startHidden = true,
          }),
          models({
              .session = keyboardSession,
              .texts = language,
              .prompt = prompt,
              .shell = shell,
              .dialogs = fileDialogs,
              .appProfile = appProfile,
              .registry = registry,
              .packageFolder = std::filesystem::path(TARVELON_PROGRAM_DIR) / "Package",
          })
    {
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns from the function and GoogleTest does not
        // allow that in a constructor. After a failure here the test body still runs.
        EXPECT_TRUE(keyboardSession.Start(error)) << error;
        window = std::make_unique<CTarvelonDlg>(CTarvelonDlg::Services{
            .programFolder = TARVELON_PROGRAM_DIR,
            .helpFolder = std::filesystem::path(TARVELON_PROGRAM_DIR) / "Help",
            .skinFile = std::filesystem::path(TARVELON_PROGRAM_DIR) / "Skins" / "Main.ini",
            .language = language,
            .prompt = prompt,
            .shell = shell,
            .colours = colourDialogs,
            .session = keyboardSession,
            .models = models,
            .openRgb = &openRgb,
        });
        window->InitDialog();
        // The host keeps the window and the session in its services, so it is made after both and
        // listens only once the window is initialised.
        host = std::make_unique<app::WindowHost>(app::WindowHost::Services{
            .window = *window,
            .session = keyboardSession,
            .closeMutex = {},
        });
        host->Listen();
        // The keyboard is found and the deferred initialisation runs.
        EXPECT_TRUE(testing::PumpUntil([&] {
            return window->InitDone() && keyboardSession.DeviceCount() == 1 &&
                   window->TrayIconId() == session::kIconConnected;
        }));
    }

    // Exits while the window and its host are both alive, then drops the host before the window it
    // was given. The session and the models outlive both, as members declared earlier.
    ~MainWindowFixture() override
    {
        window->ExitCommand();
        host.reset();
        window.reset();
    }

    // sendEvent delivers at once and straight to the window, so the keys need no focus and arrive
    // before the call returns.
    void Key(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &press);
        QApplication::sendEvent(window.get(), &release);
    }

    // Clicks a grid button and runs steps inside the key editor it opens (the
    // editor is modal: the steps run from its event loop and must close it);
    // false when no editor opened.
    bool ClickAndEdit(int button, const std::function<void(CTarvelon_DlgComposite&)>& steps)
    {
        bool opened = false;
        // Armed before OnCommand, which does not return while the modal editor is open. The
        // captured locals stay valid because the timer fires before this function ends, either in
        // the editor's loop or in processEvents below.
        QTimer::singleShot(0, window.get(), [&] {
            CTarvelon_DlgComposite* editor = window->KeyEditor();
            if (!editor || !editor->isVisible())
                return;
            opened = true;
            steps(*editor);
        });
        window->OnCommand(button);
        // Nothing opened: the timer still has to go.
        QApplication::processEvents();
        return opened;
    }

    // Counts by object name at any depth below the window, whether the box is visible or not.
    int AboutBoxes() const
    {
        return static_cast<int>(window->findChildren<QDialog*>(QStringLiteral("about")).size());
    }

    // The profile store has an image while the program runs and none after exit, so the tests use
    // this to tell whether the program has ended.
    bool StoresHeld() { return keyboardSession.Stores().profileStore.HasImage(); }

    device::VirtualKeyboard keyboard;
    platform::RegistryStore registry;
    platform::AppProfile appProfile{registry, "Tarvelon_Morvane", "Tarvelon"};
    platform::ScriptedFileDialogs fileDialogs;
    platform::ScriptedColorDialogs colourDialogs;
    language::Language language;
    platform::ScriptedPrompt prompt;
    platform::RecordingShell shell;
    session::KeyboardSession keyboardSession;
    session::SessionModels models;
    // The OpenRGB server as the window sees it: its switch and its state.
    struct ScriptedServer : openrgb::ServerControl
    {
        openrgb::ServerSetting Setting() const override { return setting; }
        void SetServing(bool on) override
        {
            // Keeps each request in order, repeats included, so a test can tell a second request
            // from a setting that was already on.
            asked.push_back(on);
            setting.serve = on;
        }
        openrgb::ServerStatus Status() const override { return status; }
        void SetChanged(std::function<void()> call) override { changed = std::move(call); }
        // Changes the state and tells the window, as the server does.
        void Report(const openrgb::ServerStatus& now)
        {
            // Stored before the call, so that a window asking for Status inside the callback reads
            // the new state. The callback is tested first because calling an empty std::function
            // throws.
            status = now;
            if (changed)
                changed();
        }
        openrgb::ServerSetting setting;
        openrgb::ServerStatus status;
        std::function<void()> changed;
        std::vector<bool> asked;
    } openRgb;
    // The window and its host come last, after everything they were given.
    std::unique_ptr<CTarvelonDlg> window;
    std::unique_ptr<app::WindowHost> host;
};

} // namespace tarvelon::ui
