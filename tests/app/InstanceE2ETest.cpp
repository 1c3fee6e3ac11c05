// Two real processes of the program: handover, "/Kill", switches, program
// folder independence and first-run provisioning of the user folder.
#include "ProgramFixture.h"
#include "platform/IniFile.h"
#include "ui/main/WindowMessages.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>

namespace fs = std::filesystem;
using namespace tarvelon::testing;

namespace {

namespace ui = tarvelon::ui;
using InstanceE2E = ProgramFixture;

// Puts a link to target in the folder's place in one step, as someone racing the program would.
bool SwapInLink(const fs::path& folder, const fs::path& target)
{
    const fs::path link = folder.string() + ".link";
    fs::create_directory_symlink(target, link);
    return ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0;
}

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

TEST_F(InstanceE2E, OtherProcessesReachOnlyTheMessagesMeantForThem)
{
    QProcess* first = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));
    const auto pid = static_cast<uint32_t>(first->processId());
    // The window's own messages, with the tags it gives them: from another process
    // each would run past the held keyboard events (an attach that reloads the store,
    // a removal, lighting writes, a second deferred start, a tray click).
    const tarvelon::platform::WindowMessage internal[] = {
        {ui::UM_PROFILE, ui::TAG_PROF, 0}, {ui::UM_DETACHED, 0, 0},        {ui::UM_SLIDER, 0, 50},
        {ui::UM_INIT, ui::TAG_INIT, 0},    {ui::UM_BANK, ui::TAG_DEL, 0},  {ui::UM_LANGUAGE, ui::TAG_LANG, 0},
        {ui::UM_TRAY, 140, 0x0203},        {ui::UM_OPEN, ui::TAG_KILL, 0},
    };
    for (const auto& message : internal) {
        EXPECT_EQ(tarvelon::platform::SendToProcessWindow(pid, message), std::optional<int64_t>(0))
            << "message 0x" << std::hex << message.message << " was taken";
    }
    // What a second start and tarvelonctl send still arrives.
    EXPECT_EQ(tarvelon::platform::SendToProcessWindow(
                  pid, tarvelon::platform::WindowMessage{ui::UM_KEYBOARD_CHANGED, ui::TAG_CHNG, 0}),
              std::optional<int64_t>(1));
    EXPECT_EQ(Finish(Start({"/kill"})), 0);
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

// Sets the pid the kernel hands out next (minus one); false without the right to.
bool SetLastPid(long pid)
{
    std::ofstream out("/proc/sys/kernel/ns_last_pid");
    out << pid << std::flush;
    return static_cast<bool>(out);
}

long PidMax()
{
    long value = 32768;
    std::ifstream("/proc/sys/kernel/pid_max") >> value;
    return value;
}

// Once pids wrap around, a new start has a lower pid than the running instance;
// it must still find the instance, not itself.
TEST_F(InstanceE2E, HandoverSurvivesPidsWrappingAround)
{
    if (!SetLastPid(PidMax() - 500))
        GTEST_SKIP() << "needs the right to set the next pid";
    QProcess* first = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));

    ASSERT_TRUE(SetLastPid(300));
    QProcess* second = Start({});
    ASSERT_LT(second->processId(), first->processId()) << "the pids did not wrap";
    EXPECT_EQ(Finish(second), 0);
    EXPECT_TRUE(WaitFor([&] { return !Prompts().empty(); })) << "the running instance was never told";

    ASSERT_TRUE(SetLastPid(300));
    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(first), 0);
}

// A cleaned runtime folder takes the instance socket (and the mutex's lock file) with it; the
// running program makes its socket again, so that a second start still opens it rather than
// starting beside it, and "/Kill" still ends it.
TEST_F(InstanceE2E, InstanceStaysReachableWhenItsRuntimeFolderIsCleaned)
{
    struct Cleaning
    {
        const char* what;
        void (*clean)(const fs::path& runtime);
    };
    const Cleaning cleanings[] = {
        {"instance folder removed",
         [](const fs::path& runtime) { fs::remove_all(runtime / "tarvelon-instance"); }},
        {"runtime folder emptied",
         [](const fs::path& runtime) {
             // What was there, not what the program makes again meanwhile.
             const std::vector<fs::directory_entry> entries(fs::directory_iterator(runtime), {});
             for (const auto& entry : entries)
                 fs::remove_all(entry.path());
         }},
    };
    const fs::path runtime = m_root / "runtime";
    for (const Cleaning& c : cleanings) {
        SCOPED_TRACE(c.what);
        QProcess* first = Start({"/Start"});
        ASSERT_TRUE(WaitFor([&] { return Listening(first); }));
        c.clean(runtime);
        ASSERT_TRUE(WaitFor([&] { return Listening(first); }))
            << "the socket never came back; program state " << first->state();

        const std::size_t told = Prompts().size();
        QProcess* second = Start({});
        EXPECT_EQ(Finish(second), 0) << "a second start ran beside the first";
        EXPECT_TRUE(WaitFor([&] { return Prompts().size() > told; }))
            << "the running instance was never told";

        c.clean(runtime);
        EXPECT_EQ(Finish(Start({"/Kill"})), 0);
        EXPECT_EQ(Finish(first), 0);
    }
}

// Where the socket cannot be made again (a link planted in its folder's place), a second start
// says which process and socket it could not reach, and what to do.
TEST_F(InstanceE2E, UnreachableInstanceIsReportedOnStandardError)
{
    QProcess* first = Start({"/Start"});
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));
    const fs::path folder = m_root / "runtime" / "tarvelon-instance";
    fs::create_directories(m_root / "elsewhere");
    ASSERT_TRUE(SwapInLink(folder, m_root / "elsewhere"));

    QProcess second;
    second.setProcessEnvironment(m_env);
    second.start(QString::fromStdString((m_program / m_exeName).string()), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    const std::string error = second.readAllStandardError().toStdString();
    const std::string pid = std::to_string(first->processId());
    EXPECT_NE(error.find("process " + pid), std::string::npos) << error;
    EXPECT_NE(error.find((folder / (pid + ".sock")).string()), std::string::npos) << error;
    EXPECT_NE(error.find("kill " + pid), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(m_root / "elsewhere")) << "the planted link was followed";
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(InstanceE2E, KillWithoutRunningInstanceEndsItself)
{
    QProcess* killer = Start({"/Kill"});
    EXPECT_EQ(Finish(killer), 0);
}

TEST_F(InstanceE2E, StartFromAnotherFolderProvisionsUserFolderOnce)
{
    const fs::path userFolder = m_root / "data" / "Nivora-X1";
    const std::string templ = ReadWholeFile(m_program / "Skins" / "UserDengColor_3.userd");
    ASSERT_FALSE(templ.empty());

    QProcess* first = Start({"/Start"}, "/");
    ASSERT_TRUE(WaitFor([&] { return Listening(first); }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(ReadWholeFile(userFolder / ("UserDengColor_" + std::to_string(slot) + ".userd")), templ)
            << slot;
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
        EXPECT_EQ(ReadWholeFile(userFolder / ("UserDengColor_" + std::to_string(slot) + ".userd")), templ)
            << slot;
    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(third), 0);
}

} // namespace
