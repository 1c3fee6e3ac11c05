// Runs the real program as a process in a private copy of the program folder,
// with its own HOME and XDG folders, message boxes logged to a file, and the
// virtual keyboard as its keyboard.
#pragma once

#include "WaitFor.h"
#include "app/TestQueries.h"
#include "platform/InstanceChannel.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace tarvelon::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string ReadWholeFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What Query() asks the running program (test builds only).
using app::kTestQueryMessage;
using app::kTestQueryTag;
using enum app::TestQueryKind;

class ProgramFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device rd;
        const std::string suffix = std::to_string(rd() % 1000000);
        m_root = fs::temp_directory_path() / ("tarvelon-e2e-" + suffix);
        m_program = m_root / "program";
        fs::create_directories(m_program);
        const fs::path source = TARVELON_PROGRAM_DIR;
        for (const char* item : {"Skins", "Help", "Lang0409.ini", "Lang0804.ini", "libUsbBridge.so"})
            if (fs::exists(source / item))
                fs::copy(source / item, m_program / item, fs::copy_options::recursive);
        // An executable name of its own: other runs of the program on this
        // machine never meet this test's.
        m_exeName = "TarvelonE2E" + suffix;
        fs::copy_file(source / "Tarvelon", m_program / m_exeName);
        fs::permissions(m_program / m_exeName, fs::perms::owner_all);
        for (const char* dir : {"home", "config", "data", "runtime"})
            fs::create_directories(m_root / dir);
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        m_promptLog = m_root / "prompts.log";
        m_vkbdSocket = m_root / "runtime" / "vkbd.sock";

        m_env = QProcessEnvironment::systemEnvironment();
        Set("HOME", m_root / "home");
        Set("XDG_CONFIG_HOME", m_root / "config");
        Set("XDG_DATA_HOME", m_root / "data");
        Set("XDG_STATE_HOME", m_root / "state");
        Set("XDG_RUNTIME_DIR", m_root / "runtime");
        Set("TARVELON_PROMPT_LOG", m_promptLog);
        Set("TARVELON_VKBD_SOCKET", m_vkbdSocket);
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("USBBRIDGE_BACKEND", "virtual");
        // English texts whatever the machine's locale.
        m_env.insert("LANG", "en_US.UTF-8");
        m_env.insert("LC_ALL", "en_US.UTF-8");
        // This test talks to the program's instance socket, which lives in its runtime folder.
        m_savedRuntime = std::getenv("XDG_RUNTIME_DIR")
                             ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR"))
                             : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
        // Without a bus address libdbus autolaunches one through the X display,
        // which can hang the program's first bus call when several tests start
        // at once: every program test gets a session bus of its own instead.
        if (fs::exists("/usr/bin/dbus-daemon")) {
            ASSERT_TRUE(StartSessionBus());
        }
    }

    void TearDown() override
    {
        for (QProcess* p : m_running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    void Set(const char* name, const fs::path& value)
    {
        m_env.insert(name, QString::fromStdString(value.string()));
    }

    QProcess* Launch(const fs::path& program, const QStringList& arguments, const fs::path& cwd = {})
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(m_env);
        p->setProgram(QString::fromStdString(program.string()));
        p->setArguments(arguments);
        p->setWorkingDirectory(QString::fromStdString((cwd.empty() ? m_root : cwd).string()));
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start();
        EXPECT_TRUE(p->waitForStarted(10000)) << program;
        m_running.push_back(p);
        return p;
    }

    // A session bus of this test's own, as dbus-run-session gives one: the
    // programs started afterwards use it, and it starts the services they ask for.
    bool StartSessionBus()
    {
        const fs::path socket = m_root / "runtime" / "bus";
        if (m_env.contains("DBUS_SESSION_BUS_ADDRESS") && fs::exists(socket))
            return true; // started already
        Launch("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nosyslog",
                                        QString::fromStdString("--address=unix:path=" + socket.string())});
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + socket.string()));
        return WaitFor([&] { return fs::exists(socket); });
    }

    // The program from the private program folder.
    QProcess* Start(const QStringList& arguments, const fs::path& cwd = {})
    {
        return Launch(m_program / m_exeName, arguments, cwd);
    }

    // The virtual keyboard; true once it listens.
    bool StartKeyboard(const QStringList& extra = {})
    {
        QStringList arguments{"serve", "--socket", QString::fromStdString(m_vkbdSocket.string())};
        arguments += extra;
        m_keyboard = Launch(m_tools / "tarvelon-vkbd", arguments);
        return WaitFor([&] { return fs::exists(m_vkbdSocket); });
    }

    // Runs "tarvelon-vkbd ctl ..." against this test's keyboard; its output.
    std::string KeyboardCtl(const QStringList& command)
    {
        QStringList arguments{"ctl", "--socket", QString::fromStdString(m_vkbdSocket.string())};
        arguments += command;
        return Run(QString::fromStdString((m_tools / "tarvelon-vkbd").string()), arguments);
    }

    // Runs a program to its end in the test's environment (its display, its bus); its output.
    std::string Run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, arguments);
        p.waitForFinished(15000);
        return p.readAllStandardOutput().toStdString();
    }

    void StopKeyboard()
    {
        if (m_keyboard) {
            m_keyboard->terminate();
            m_keyboard->waitForFinished(5000);
        }
    }

    // A virtual X display of this test's own (Xvfb names it once it is ready);
    // the programs started afterwards run on it with the xcb platform.
    bool StartVirtualDisplay()
    {
        QProcess* display =
            Launch("/usr/bin/Xvfb", {"-displayfd", "1", "-screen", "0", "1600x900x24", "-nolisten", "tcp"});
        std::string name;
        const bool ready = WaitFor([&] {
            display->waitForReadyRead(100);
            name += display->readAllStandardOutput().trimmed().toStdString();
            return !name.empty();
        });
        m_env.insert("DISPLAY", QString::fromStdString(":" + name));
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        return ready;
    }

    // The first instance is ready once its marked window listens.
    bool Listening(QProcess* p) const
    {
        return fs::exists(m_root / "runtime" / "tarvelon-instance" /
                          (std::to_string(p->processId()) + ".sock"));
    }

    // Asks the running program about its state: one of its test queries.
    std::optional<int64_t> Query(QProcess* p, int64_t what, int timeoutMs = 3000)
    {
        return platform::SendToProcessWindow(static_cast<uint32_t>(p->processId()),
                                             platform::WindowMessage{kTestQueryMessage, kTestQueryTag, what},
                                             timeoutMs);
    }

    // One test query through the program's event loop and back: every call the
    // program had posted to that loop before the query was sent has run.
    bool RoundTrip(QProcess* p) { return Query(p, kQueryShown).has_value(); }

    // The keyboard is connected and the program has finished taking it in: its
    // count is stored right before the run decides whether the window comes up,
    // and the round trip runs whatever that decision posted.
    bool ConnectionSettled(QProcess* p)
    {
        return WaitFor([&] { return Query(p, kQueryKeyboardCount) == 1; }) && RoundTrip(p);
    }

    static int Finish(QProcess* p, int ms = 20000)
    {
        if (!p->waitForFinished(ms))
            return -1000;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
    }

    std::string Prompts() const { return ReadWholeFile(m_promptLog); }

    fs::path m_root, m_program, m_promptLog, m_vkbdSocket;
    // Where the virtual keyboard's executable is taken from.
    fs::path m_tools = TARVELON_PROGRAM_DIR;
    std::string m_exeName;
    QProcessEnvironment m_env;
    std::vector<QProcess*> m_running;
    QProcess* m_keyboard = nullptr;
    std::optional<std::string> m_savedRuntime;
};

} // namespace tarvelon::testing
