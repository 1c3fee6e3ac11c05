// The lock that keeps processes sharing a keyboard apart: two handles on one
// lock file stand for two processes (flock excludes separate opens of a file
// even within one process); a forked child shows what its death does.
#include "device/KeyboardLock.h"

#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::device {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Take = KeyboardLock::Take;
using Report = std::vector<std::uint8_t>;

constexpr auto kShortWait = 100ms;
// Only catches a hang: a lock that is free is had at once.
constexpr auto kGenerous = 10000ms;

class KeyboardLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_file = fs::path(runtime ? runtime : fs::temp_directory_path().c_str()) /
                 ("lock-test-" + std::to_string(::getpid()) + ".lock");
        fs::remove(m_file);
    }
    void TearDown() override { fs::remove(m_file); }

    fs::path m_file;
};

TEST_F(KeyboardLockTest, OneHolderAtATimeAndNestedHoldsKeepIt)
{
    KeyboardLock first(m_file);
    KeyboardLock second(m_file);
    ASSERT_EQ(first.Hold(kShortWait), Take::Taken);
    EXPECT_EQ(first.Hold(kShortWait), Take::Nested);
    EXPECT_EQ(second.Hold(kShortWait), Take::TimedOut);
    first.Release();
    EXPECT_TRUE(first.HeldByThisProcess()) << "a nested hold is still open";
    EXPECT_EQ(second.Hold(kShortWait), Take::TimedOut);
    first.Release();
    EXPECT_FALSE(first.HeldByThisProcess());
    EXPECT_EQ(second.Hold(kGenerous), Take::Taken);
    second.Release();
}

TEST_F(KeyboardLockTest, WaitIsBoundedAndEndsWhenTheHolderLetsGo)
{
    KeyboardLock holder(m_file);
    KeyboardLock waiter(m_file);
    ASSERT_EQ(holder.Hold(kShortWait), Take::Taken);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.Hold(kShortWait), Take::TimedOut);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, kShortWait);
    EXPECT_LT(waited, kGenerous);

    std::thread release([&] {
        std::this_thread::sleep_for(50ms);
        holder.Release();
    });
    EXPECT_EQ(waiter.Hold(kGenerous), Take::Taken);
    release.join();
    waiter.Release();
}

TEST_F(KeyboardLockTest, AHolderThatDiesLetsGo)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    testing::ChildProcess child = testing::ChildProcess::Fork([&] {
        KeyboardLock lock(m_file);
        if (lock.Hold(kShortWait) != Take::Taken)
            return 1;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &byte, 1);
        ::pause(); // holds until killed
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    KeyboardLock lock(m_file);
    EXPECT_EQ(lock.Hold(kShortWait), Take::TimedOut);
    child.Kill();
    EXPECT_EQ(lock.Hold(kGenerous), Take::Taken);
    lock.Release();
}

TEST_F(KeyboardLockTest, AWriteGroupKeepsTheLockUntilItsEnd)
{
    KeyboardLock writer(m_file);
    KeyboardLock other(m_file);
    KeyboardLock::Group group;
    ASSERT_EQ(writer.BeginGroup(kShortWait, group), Take::Taken);
    for (int exchange = 0; exchange < 3; ++exchange) {
        ASSERT_EQ(writer.Hold(kShortWait), Take::Nested);
        writer.Release();
        EXPECT_EQ(other.Hold(kShortWait), Take::TimedOut) << "between the group's exchanges";
    }
    group.End();
    EXPECT_EQ(other.Hold(kGenerous), Take::Taken);
    other.Release();
}

TEST_F(KeyboardLockTest, AGroupLeftOpenLetsGoWhenIdle)
{
    KeyboardLock writer(m_file);
    KeyboardLock other(m_file);
    KeyboardLock::Group group;
    ASSERT_EQ(writer.BeginGroup(kShortWait, group), Take::Taken);
    // No end ever comes: the group stops keeping others out after its idle time.
    EXPECT_EQ(other.Hold(kGenerous), Take::Taken);
    EXPECT_FALSE(writer.HeldByThisProcess());
    other.Release();
}

// Groups of one process that overlap (an upload on one thread, a lighting
// write on another), each ended by its owner, on whatever thread: the lock
// goes only with the last of them, and an end never ends another's group.
TEST_F(KeyboardLockTest, EachGroupEndsOnlyItselfAndTheLastEndLetsGo)
{
    KeyboardLock writer(m_file);
    KeyboardLock other(m_file);
    KeyboardLock::Group upload;
    KeyboardLock::Group lighting;
    ASSERT_EQ(writer.BeginGroup(kShortWait, upload), Take::Taken);
    ASSERT_EQ(writer.BeginGroup(kShortWait, lighting), Take::Nested);

    // Handed over and ended on another thread; ending it twice is nothing more.
    std::thread([group = std::move(lighting)]() mutable {
        group.End();
        group.End();
    }).join();
    EXPECT_EQ(other.Hold(kShortWait), Take::TimedOut) << "the upload is still open";
    upload.End();
    EXPECT_EQ(other.Hold(kGenerous), Take::Taken);
    other.Release();

    // A group let go by Abandon ends nothing of the group begun after it.
    ASSERT_EQ(writer.BeginGroup(kShortWait, upload), Take::Taken);
    writer.Abandon();
    KeyboardLock::Group later;
    ASSERT_EQ(writer.BeginGroup(kShortWait, later), Take::Taken);
    upload.End();
    EXPECT_EQ(other.Hold(kShortWait), Take::TimedOut);
    {
        const KeyboardLock::Group destroyed = std::move(later);
    }
    EXPECT_EQ(other.Hold(kGenerous), Take::Taken) << "a destroyed group ends";
    other.Release();
}

TEST_F(KeyboardLockTest, TheNextHolderLearnsTheLastReportOfAnother)
{
    KeyboardLock first(m_file);
    KeyboardLock second(m_file);
    Report seenBySecond{0xEE};
    second.SetHooks([&](const Report& last) { seenBySecond = last; }, [] { return std::optional<Report>(); });
    Report leftByFirst{4, 0, 0, 7};
    first.SetHooks([](const Report&) {}, [&] { return std::optional<Report>(leftByFirst); });
    ASSERT_TRUE(second.Synchronise(kShortWait).has_value());

    ASSERT_EQ(first.Hold(kShortWait), Take::Taken);
    first.Release();
    ASSERT_EQ(second.Hold(kShortWait), Take::Taken);
    second.Release();
    EXPECT_EQ(seenBySecond, leftByFirst);

    // Nobody else held it since: nothing to drop.
    ASSERT_EQ(second.Hold(kShortWait), Take::Taken);
    second.Release();
    EXPECT_TRUE(seenBySecond.empty());

    // A hold that saw no report leaves the record as it was: the last report is still the first's.
    first.SetHooks([](const Report&) {}, [] { return std::optional<Report>(); });
    ASSERT_EQ(first.Hold(kShortWait), Take::Taken);
    first.Release();
    ASSERT_EQ(second.Hold(kShortWait), Take::Taken);
    second.Release();
    EXPECT_TRUE(seenBySecond.empty());
}

TEST_F(KeyboardLockTest, AProcessThatStartsAfterwardsDropsNothingFromBefore)
{
    {
        KeyboardLock earlier(m_file);
        earlier.SetHooks([](const Report&) {}, [] { return std::optional<Report>(Report{4, 1}); });
        ASSERT_EQ(earlier.Hold(kShortWait), Take::Taken);
        earlier.Release();
    }
    KeyboardLock later(m_file);
    const auto handover = later.Synchronise(kShortWait);
    ASSERT_TRUE(handover.has_value());
    EXPECT_EQ(handover->lastReport, (Report{4, 1}));
    EXPECT_LT(handover->sinceRelease, kGenerous);
    Report told{0xEE};
    later.SetHooks([&](const Report& last) { told = last; }, [] { return std::optional<Report>(); });
    ASSERT_EQ(later.Hold(kShortWait), Take::Taken);
    later.Release();
    EXPECT_TRUE(told.empty());
}

// A hand-over record that could not be written (a full runtime folder): the
// next hold of the same process, with nobody else between, has nothing to drop.
TEST_F(KeyboardLockTest, ARecordThatCouldNotBeWrittenLeavesNothingToDrop)
{
    testing::ChildProcess child = testing::ChildProcess::Fork([&] {
        KeyboardLock lock(m_file);
        Report told{0xEE};
        Report left{4, 0, 0, 1};
        lock.SetHooks([&](const Report& last) { told = last; }, [&] { return std::optional<Report>(left); });
        if (lock.Hold(kShortWait) != Take::Taken)
            return 10;
        lock.Release(); // writes the record with report 1
        // From now on no write to a file succeeds.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
            return 11;
        left = Report{4, 0, 0, 2};
        if (lock.Hold(kShortWait) != Take::Taken)
            return 12;
        lock.Release(); // its record stays as it was
        if (lock.Hold(kShortWait) != Take::Taken)
            return 13;
        lock.Release();
        return told.empty() ? 0 : 1;
    });
    const testing::ExitStatus status = child.Wait();
    EXPECT_EQ(status.code, 0) << "1: told to drop up to a report of its own";
}

// The runtime folder cleaned while a process runs: a later process makes a new
// lock file at the same path, and the first must lock that one, not the old.
TEST_F(KeyboardLockTest, ALockFileRemovedAndMadeAgainIsTheOneTaken)
{
    KeyboardLock first(m_file);
    ASSERT_EQ(first.Hold(kShortWait), Take::Taken);
    first.Release();
    fs::remove(m_file);
    KeyboardLock second(m_file);
    ASSERT_EQ(second.Hold(kShortWait), Take::Taken);
    EXPECT_EQ(first.Hold(kShortWait), Take::TimedOut) << "both held the keyboard at once";
    second.Release();
    EXPECT_EQ(first.Hold(kGenerous), Take::Taken);
    first.Release();
}

TEST(KeyboardLockFile, NamedAfterTheKeyboardTheLibraryTalksTo)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    ::setenv("USBBRIDGE_BACKEND", "virtual", 1);
    ::setenv("TARVELON_VKBD_SOCKET", "/run/user/1/keyboard.sock", 1);
    EXPECT_EQ(KeyboardLock::FileForTransportLibrary(), fs::path("/run/user/1/keyboard.sock.lock"));
    ::unsetenv("USBBRIDGE_BACKEND");
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1", 1);
    EXPECT_EQ(KeyboardLock::FileForTransportLibrary(), fs::path("/run/user/1/tarvelon-0c45-672e.lock"));
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_TRUE(KeyboardLock::FileForTransportLibrary().empty());
    ::unsetenv("TARVELON_VKBD_SOCKET");
    ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

} // namespace
} // namespace tarvelon::device
