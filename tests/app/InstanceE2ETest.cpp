// Two real processes of the program: handover, "/Kill", switches, program
// folder independence and first-run provisioning of the user folder.
#include "platform/IniFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 15s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

// A private copy of the program folder with an executable name of its own,
// so that other runs of the program on this machine never meet this test's.
class InstanceE2E : public ::testing::Test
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
        for (const char* item : {"Skins", "Help", "Lang0409.ini", "Lang0804.ini"})
            if (fs::exists(source / item))
                fs::copy(source / item, m_program / item, fs::copy_options::recursive);
        m_exeName = "TarvelonE2E" + suffix;
        fs::copy_file(source / "Tarvelon", m_program / m_exeName);
        fs::permissions(m_program / m_exeName, fs::perms::owner_all);
        for (const char* dir : {"home", "config", "data", "runtime"})
            fs::create_directories(m_root / dir);
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
        m_promptLog = m_root / "prompts.log";

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", QString::fromStdString((m_root / "home").string()));
        m_env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_root / "config").string()));
        m_env.insert("XDG_DATA_HOME", QString::fromStdString((m_root / "data").string()));
        m_env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_root / "runtime").string()));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("TARVELON_PROMPT_LOG", QString::fromStdString(m_promptLog.string()));
        m_env.insert("USBBRIDGE_BACKEND", "virtual");
        m_env.insert("TARVELON_VKBD_SOCKET", QString::fromStdString((m_root / "runtime/none.sock").string()));
        // English texts whatever the machine's locale.
        m_env.insert("LANG", "en_US.UTF-8");
        m_env.insert("LC_ALL", "en_US.UTF-8");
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
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    QProcess* Start(const QStringList& arguments, const fs::path& cwd = {})
    {
        auto* p = new QProcess;
        p->setProcessEnvironment(m_env);
        p->setProgram(QString::fromStdString((m_program / m_exeName).string()));
        p->setArguments(arguments);
        p->setWorkingDirectory(QString::fromStdString((cwd.empty() ? m_root : cwd).string()));
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start();
        EXPECT_TRUE(p->waitForStarted(10000));
        m_running.push_back(p);
        return p;
    }

    // The first instance is ready once its marked window listens.
    bool Listening(QProcess* p) const
    {
        return fs::exists(m_root / "runtime" / "tarvelon-instance" /
                          (std::to_string(p->processId()) + ".sock"));
    }

    static int Finish(QProcess* p, int ms = 20000)
    {
        if (!p->waitForFinished(ms))
            return -1000;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2000;
    }

    std::string Prompts() const { return ReadFile(m_promptLog); }

    fs::path m_root, m_program, m_promptLog;
    std::string m_exeName;
    QProcessEnvironment m_env;
    std::vector<QProcess*> m_running;
};

TEST_F(InstanceE2E, SecondStartHandsOverAndKillEndsBoth)
{
    QProcess* first = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(first); })) << "first instance never listened";

    // No keyboard is known: the running instance shows its no-device box.
    QProcess* second = Start({});
    EXPECT_EQ(Finish(second), 0);
    ASSERT_TRUE(WaitFor([&] { return !Prompts().empty(); }));
    const std::string expected = tarvelon::platform::ReadProfileString(m_program / "Lang0409.ini", "TEXT",
                                                                       "MAIN_NO_DEVICE_PROMPT", "", 260);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Prompts(), expected + "\n");
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* killer = Start({"/kill"});
    EXPECT_EQ(Finish(killer), 0);
    EXPECT_EQ(Finish(first), 0);
}

TEST_F(InstanceE2E, SwitchesAreWholeArgumentsInAnyCase)
{
    QProcess* first = Start({"/START"});
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));

    // Not switches: this is just a second start, which hands over and ends.
    QProcess* second = Start({"/Startx", "x/Start"});
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    QProcess* killer = Start({"/KILL"});
    EXPECT_EQ(Finish(killer), 0);
    EXPECT_EQ(Finish(first), 0);
}

TEST_F(InstanceE2E, KillWithoutRunningInstanceEndsItself)
{
    QProcess* killer = Start({"/Kill"});
    EXPECT_EQ(Finish(killer), 0);
}

TEST_F(InstanceE2E, StartFromAnotherFolderProvisionsUserFolderOnce)
{
    const fs::path userFolder = m_root / "data" / "Nivora-X1";
    const std::string templ = ReadFile(m_program / "Skins" / "UserDengColor_3.userd");
    ASSERT_FALSE(templ.empty());

    QProcess* first = Start({"/Start"}, "/");
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(ReadFile(userFolder / ("UserDengColor_" + std::to_string(slot) + ".userd")), templ) << slot;
    EXPECT_EQ(Finish(Start({"/Kill"}, "/")), 0);
    EXPECT_EQ(Finish(first), 0);

    // An existing folder is never refilled, even with files missing.
    fs::remove(userFolder / "UserDengColor_1.userd");
    QProcess* again = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(again); }));
    EXPECT_FALSE(fs::exists(userFolder / "UserDengColor_1.userd"));
    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(again), 0);

    // A deleted folder comes back whole.
    fs::remove_all(userFolder);
    QProcess* third = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(third); }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(ReadFile(userFolder / ("UserDengColor_" + std::to_string(slot) + ".userd")), templ) << slot;
    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(third), 0);
}

} // namespace
