/*
 * Checks how program, XDG and private folders are found, plus the clocks. Tests change environment
 * variables through a scope guard, so each change is undone before the next test. A table drives
 * the XDG lookups, while separate tests look at the folders on disk, their modes and when they are
 * created.
 */
#include "platform/Paths.h"

#include "IsolatedHome.h"
#include "platform/Clock.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv
{
public:
    // A null value unsets the variable. Only the pointer to the name is kept, so the name must
    // outlive this object.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            // Copied, because the pointer from getenv may become invalid once the variable is
            // changed.
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is removed again, not left as an empty string.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(Paths, ProgramFolderIsTheExecutablesFolderWhateverTheCurrentDirectory)
{
    const auto before = std::filesystem::current_path();
    // From here a relative executable path would resolve wrongly, so the checks below need an
    // absolute one.
    std::filesystem::current_path("/");
    EXPECT_EQ(ExecutablePath().filename(), "platform_paths_test");
    EXPECT_EQ(ProgramFolder(), ExecutablePath().parent_path());
    EXPECT_TRUE(ProgramFolder().is_absolute());
    EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "platform_paths_test"));
    std::filesystem::current_path(before);
}

struct XdgCase
{
    const char* name;
    const char* variable;
    const char* value; // nullptr: unset
    // A function pointer lets one test body serve all four folder functions.
    std::filesystem::path (*read)();
    std::filesystem::path expected; // relative: under HOME
};

class XdgFolderTest : public ::testing::TestWithParam<XdgCase>
{};

TEST_P(XdgFolderTest, FollowsTheEnvironment)
{
    const XdgCase& c = GetParam();
    ScopedEnv env(c.variable, c.value);
    // The temporary root is known only at run time, so the table holds relative paths: ".config"
    // becomes home/.config under that root.
    const auto expected =
        c.expected.is_absolute() ? c.expected : tarvelon::testing::IsolatedRoot() / "home" / c.expected;
    EXPECT_EQ(c.read(), expected);
}

// An absolute value is used as it stands, while an unset or relative one gives the default under
// HOME. The runtime folder must also exist: "/" is accepted, but a missing folder leads to the
// per-user one in /tmp.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgFolderTest,
    ::testing::Values(XdgCase{"DataSet", "XDG_DATA_HOME", "/srv/data", XdgDataHome, "/srv/data"},
                      XdgCase{"DataUnset", "XDG_DATA_HOME", nullptr, XdgDataHome, ".local/share"},
                      XdgCase{"DataRelativeIgnored", "XDG_DATA_HOME", "rel/data", XdgDataHome,
                              ".local/share"},
                      XdgCase{"ConfigSet", "XDG_CONFIG_HOME", "/srv/cfg", XdgConfigHome, "/srv/cfg"},
                      XdgCase{"ConfigUnset", "XDG_CONFIG_HOME", nullptr, XdgConfigHome, ".config"},
                      XdgCase{"StateSet", "XDG_STATE_HOME", "/srv/state", XdgStateHome, "/srv/state"},
                      XdgCase{"StateUnset", "XDG_STATE_HOME", nullptr, XdgStateHome, ".local/state"},
                      XdgCase{"RuntimeSet", "XDG_RUNTIME_DIR", "/", XdgRuntimeDir, "/"},
                      XdgCase{"RuntimeMissingFolderIgnored", "XDG_RUNTIME_DIR", "/nonexistent/run/user/77",
                              XdgRuntimeDir, "/tmp/tarvelon-runtime-" + std::to_string(::getuid())}),
    [](const ::testing::TestParamInfo<XdgCase>& row) { return std::string(row.param.name); });

TEST(Paths, RuntimeFallbackIsAPrivateFolderOfOurs)
{
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    const auto folder = XdgRuntimeDir();
    ASSERT_FALSE(folder.empty());
    struct stat st
    {};
    // lstat examines the path itself, so a symbolic link to a directory would fail the next check.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, PrivateFolderRefusesSymlinksAndTightensModes)
{
    const auto base = tarvelon::testing::FreshFolder("paths");
    std::filesystem::create_directory(base / "target");
    std::filesystem::create_directory_symlink(base / "target", base / "link");
    // Refused even though the link leads to a real directory.
    EXPECT_FALSE(EnsurePrivateFolder(base / "link"));

    // The mode is set by chmod afterwards, because the umask would trim the one given at creation.
    std::filesystem::create_directory(base / "open");
    ::chmod((base / "open").c_str(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(base / "open"));
    EXPECT_EQ(std::filesystem::status(base / "open").permissions(), std::filesystem::perms::owner_all);
}

TEST(Paths, LocalAppDataIsCreatedOnlyWhenAsked)
{
    // FreshFolder creates only the parent; "data" must be missing at first for this test to mean
    // anything.
    const auto data = tarvelon::testing::FreshFolder("paths") / "data";
    ScopedEnv env("XDG_DATA_HOME", data.c_str());
    EXPECT_EQ(LocalAppData(false), data);
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_EQ(LocalAppData(true), data);
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    ManualClock clock(100);
    // Reading through the base class shows that callers holding a Clock see the manual time.
    Clock& asClock = clock;
    EXPECT_EQ(asClock.NowMs(), 100u);
    clock.Advance(25);
    EXPECT_EQ(asClock.NowMs(), 125u);
    // Set may also move time backwards, here from 125 to 7.
    clock.Set(7);
    EXPECT_EQ(asClock.NowMs(), 7u);

    const uint64_t a = SystemClock().NowMs();
    // Two readings may fall in the same millisecond, so equal values are allowed.
    EXPECT_LE(a, SystemClock().NowMs());
}

} // namespace
} // namespace tarvelon::platform
