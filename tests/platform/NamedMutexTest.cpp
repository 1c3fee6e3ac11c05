/*
 * Tests a mutex shared between processes by letting a forked child hold it while the parent
 * probes. Two pipes keep them in step: the child reports its result on one, then blocks on the
 * other until the parent releases or kills it. Further tests cover a killed owner and names that
 * contain path parts.
 */
#include "platform/NamedMutex.h"

#include "ChildProcess.h"
#include "IsolatedHome.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

constexpr std::string_view kName = "Nivora-X1_QM4127";

// A child process that creates the mutex, reports whether it got it and holds it until told.
class MutexHolder
{
public:
    // Returns only after the child has reported or ended, so the outcome is settled before a test
    // probes. If a pipe cannot be made, nothing is forked and Created() stays false.
    explicit MutexHolder(std::string_view name)
    {
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) {
            return;
        }
        // Each side closes the pipe ends it does not use. If the child kept its copy of
        // toChild[1], its read would not see end of file when the parent ends.
        m_child = tarvelon::testing::ChildProcess::Fork([&] {
            ::close(toParent[0]);
            ::close(toChild[1]);
            // Held by this local until the lambda returns.
            auto mutex = NamedMutex::Create(name);
            const char got = mutex ? '1' : '0';
            (void)!::write(toParent[1], &got, 1);
            char ignored;
            (void)!::read(toChild[0], &ignored, 1); // until the parent writes or ends
            return 0;
        });
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_release = toChild[1];
        char got = '0';
        // A child that ends before writing makes read return 0, which counts as not created.
        m_created = ::read(toParent[0], &got, 1) == 1 && got == '1';
        ::close(toParent[0]);
    }
    ~MutexHolder()
    {
        // After Release or Crash the descriptor is already closed, so End must not run again.
        if (m_child.Running()) {
            Release();
        }
    }
    MutexHolder(const MutexHolder&) = delete;
    MutexHolder& operator=(const MutexHolder&) = delete;

    bool Created() const { return m_created; }
    void Release() { End(false); }
    void Crash() { End(true); }

private:
    // Ends the child by signal or by the byte it waits for. Waiting afterwards ensures that it is
    // gone before the caller probes the mutex.
    void End(bool kill)
    {
        if (kill) {
            m_child.Kill();
        } else {
            (void)!::write(m_release, "x", 1);
        }
        ::close(m_release);
        m_child.Wait();
    }

    tarvelon::testing::ChildProcess m_child;
    int m_release = -1;
    bool m_created = false;
};

TEST(NamedMutex, SecondProcessSeesTheFirstAndCannotCreate)
{
    EXPECT_FALSE(NamedMutex::ExistsElsewhere(kName));
    EXPECT_EQ(NamedMutex::OpenExisting(kName), nullptr);
    {
        MutexHolder first(kName);
        ASSERT_TRUE(first.Created());
        EXPECT_TRUE(NamedMutex::ExistsElsewhere(kName));
        EXPECT_EQ(NamedMutex::Create(kName), nullptr);
        auto opened = NamedMutex::OpenExisting(kName);
        ASSERT_NE(opened, nullptr);
        EXPECT_FALSE(opened->Owns());
        // Probing must not take the mutex away from its owner.
        EXPECT_TRUE(NamedMutex::ExistsElsewhere(kName));
        first.Release();
        EXPECT_FALSE(NamedMutex::ExistsElsewhere(kName));
    }
    auto mine = NamedMutex::Create(kName);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->Owns());
    // Roles are swapped here: the parent owns the mutex and the child must fail.
    MutexHolder second(kName);
    EXPECT_FALSE(second.Created());
}

TEST(NamedMutex, ACrashedOwnerLeavesNoStaleMutex)
{
    const std::string name = "crash-test";
    MutexHolder holder(name);
    ASSERT_TRUE(holder.Created());
    holder.Crash();
    EXPECT_FALSE(NamedMutex::ExistsElsewhere(name));
    EXPECT_NE(NamedMutex::Create(name), nullptr);
}

TEST(NamedMutex, NamesStayInsideTheRuntimeFolder)
{
    const std::string file = NamedMutex::LockFileFor("../../etc/evil/name");
    EXPECT_EQ(std::filesystem::path(file).parent_path(), tarvelon::testing::IsolatedRoot() / "runtime");
    auto mutex = NamedMutex::Create("../../escape");
    ASSERT_NE(mutex, nullptr);
    // Slashes become underscores, so "../../escape" is one file name and cannot climb out of the
    // folder.
    EXPECT_TRUE(std::filesystem::exists(tarvelon::testing::IsolatedRoot() / "runtime" / ".._.._escape.lock"));
}

} // namespace
} // namespace tarvelon::platform
