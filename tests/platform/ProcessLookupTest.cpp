#include "platform/ProcessLookup.h"

#include "IsolatedHome.h"

#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

TEST(ProcessLookup, FindsThisTestByItsOwnNameInAnyCase)
{
    const auto self = static_cast<uint32_t>(::getpid());
    for (const char* name : {"platform_process_test", "PLATFORM_PROCESS_TEST", "Platform_Process_Test"}) {
        const uint32_t found = FindProcessByImageName(name);
        // Another, older copy of this test may run; it is then found instead.
        ASSERT_NE(found, 0u) << name;
        if (found != self) {
            EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(found) + "/exe").filename(),
                      std::filesystem::read_symlink("/proc/self/exe").filename())
                << name;
        }
    }
    EXPECT_EQ(FindProcessByImageName("no-such-program-ever.exe"), 0u);
    EXPECT_EQ(FindProcessByImageName(""), 0u);
}

// A /proc-like tree: each process by pid with an exe link, a command line or only a comm.
class FakeProc : public ::testing::Test
{
protected:
    void AddExe(uint32_t pid, const std::string& target)
    {
        const auto dir = Dir(pid);
        std::filesystem::create_symlink(target, dir / "exe");
    }
    void AddCmdline(uint32_t pid, const std::string& cmdline)
    {
        std::ofstream(Dir(pid) / "cmdline") << cmdline;
    }
    void AddComm(uint32_t pid, const std::string& comm) { std::ofstream(Dir(pid) / "comm") << comm << "\n"; }
    // A stat line as the kernel writes it, started `ticks` after boot.
    void AddStat(uint32_t pid, const std::string& comm, uint64_t ticks)
    {
        std::ofstream(Dir(pid) / "stat") << pid << " (" << comm << ") S 1 " << pid << " " << pid
                                         << " 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 3 0 " << ticks
                                         << " 123456 789 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 1\n";
    }
    std::filesystem::path Dir(uint32_t pid)
    {
        const auto dir = m_root / std::to_string(pid);
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::filesystem::path m_root = tarvelon::testing::FreshFolder("proc");
};

TEST_F(FakeProc, WalksInAscendingNumericOrder)
{
    AddExe(10, "/opt/a/Tarvelon");
    AddExe(9, "/opt/b/tarvelon");
    AddExe(100, "/opt/c/TARVELON");
    std::filesystem::create_directories(m_root / "self");
    std::filesystem::create_directories(m_root / "12abc");
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 9u);
}

// After pids wrap around, a new start has a lower pid than the running instance:
// the oldest process is the one found, whatever its pid.
TEST_F(FakeProc, FindsTheOldestProcessNotTheLowestPid)
{
    struct Case
    {
        const char* what;
        uint64_t instanceTicks, newcomerTicks;
        uint32_t expected;
    };
    for (const Case& c :
         {Case{"instance older", 5000, 9000, 32700u}, Case{"same tick: lower pid", 5000, 5000, 310u},
          Case{"newcomer older", 9000, 5000, 310u}}) {
        std::filesystem::remove_all(m_root);
        AddExe(32700, "/opt/Tarvelon");
        AddStat(32700, "Tarvelon", c.instanceTicks);
        AddExe(310, "/opt/Tarvelon");
        AddStat(310, "Tarvelon", c.newcomerTicks);
        EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), c.expected) << c.what;
    }
}

TEST_F(FakeProc, AnUnreadableStartTimeCountsAsYoungest)
{
    AddExe(40, "/opt/Tarvelon");
    AddStat(40, "Tarvelon", 7000);
    AddExe(20, "/opt/Tarvelon"); // no stat at all
    AddExe(30, "/opt/Tarvelon");
    std::ofstream(Dir(30) / "stat") << "30 (Tarvelon S 1"; // cut short
    // A name with spaces and parentheses does not shift the fields.
    AddExe(50, "/opt/Tarvelon");
    AddStat(50, "Tar (v) elon) x", 6000);
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 50u);
    std::filesystem::remove_all(m_root / "50");
    std::filesystem::remove_all(m_root / "40");
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 20u);
}

TEST_F(FakeProc, SkipsOtherUsersProcesses)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder another owner";
    }
    AddExe(3, "/opt/other/Tarvelon");
    AddExe(4, "/opt/mine/Tarvelon");
    ASSERT_EQ(::chown(Dir(3).c_str(), 65534, 65534), 0);
    // Another user's earlier instance is not ours to tell.
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 4u);
}

TEST_F(FakeProc, FallsBackToCommandLineThenComm)
{
    AddCmdline(5, std::string("/usr/lib/tarvelon/Tarvelon\0/Start\0", 35));
    AddComm(5, "Tarvelon");
    AddComm(7, "KeyWarden");
    AddExe(8, "/usr/bin/Tarvelon (deleted)");
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 5u);
    EXPECT_EQ(FindProcessByImageName("keywarden", m_root), 7u);
    EXPECT_EQ(FindProcessByImageName("Start", m_root), 0u);
    std::filesystem::remove_all(m_root / "5");
    EXPECT_EQ(FindProcessByImageName("tarvelon", m_root), 8u);
}

TEST_F(FakeProc, MatchesTheWholeFileNameOnly)
{
    AddExe(3, "/usr/bin/Tarvelon2");
    AddExe(4, "/usr/bin/xTarvelon");
    AddExe(6, "/usr/bin/Tarvelon.exe");
    EXPECT_EQ(FindProcessByImageName("Tarvelon", m_root), 0u);
    EXPECT_EQ(FindProcessByImageName("tarvelon.EXE", m_root), 6u);
    EXPECT_EQ(FindProcessByImageName("x", m_root / "missing"), 0u);
}

} // namespace
} // namespace tarvelon::platform
